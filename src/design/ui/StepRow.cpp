/*
 * Builds one checklist row whose trailing widgets all exist at once; refresh() shows or hides each
 * from the status, the next flag and the optional button title. setStatus also starts the check
 * mark's scale and opacity animations on entering or leaving done, and a frame timer repaints only
 * the mark while they run. Return and Enter shortcuts, enabled by refresh() through
 * returnTriggers(), click the pill from anywhere in the window. Label colours come from the
 * current scheme and are reapplied on property or palette changes and before every paint.
 */
#include "design/ui/StepRow.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/SpinnerFace.h"
#include "design/SymbolIcons.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/PillButton.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace ombrix {

namespace {

// Scale the check mark grows from when it appears and shrinks to when it leaves.
constexpr double kMarkFrom = 0.3;
const QString kDone = QStringLiteral("checkmark.circle.fill");

// A widget that only paints, through the function it is given.
class Painted : public QWidget {
public:
    // Fixed to the given size, so the layout never stretches it; the paint function gets the
    // widget so it can read its rect and scheme.
    Painted(QSize size, std::function<void(QWidget*, QPainter&)> paint, QWidget* parent)
        : QWidget(parent), m_paint(std::move(paint)) {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(this, painter);
    }

private:
    std::function<void(QWidget*, QPainter&)> m_paint;
};

// The small indeterminate circular indicator, turning while it is shown.
class Spinner : public Painted {
public:
    // Draws the current SpinnerFace in the secondary text colour; each timer tick advances the
    // face one step and repaints.
    explicit Spinner(QWidget* parent)
        : Painted(
              QSize(SpinnerFace::kSize, SpinnerFace::kSize),
              [this](QWidget* self, QPainter& painter) {
                  m_face.paint(painter, QRectF(self->rect()).center(),
                               OmbPalette::of(KitEnvironment::scheme(self)).text2.color());
              },
              parent) {
        m_timer.setInterval(SpinnerFace::kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_face = m_face.next();
            update();
        });
    }

protected:
    // The timer runs only while the spinner is shown, so a hidden spinner takes no ticks.
    void showEvent(QShowEvent* event) override {
        Painted::showEvent(event);
        m_timer.start();
    }
    void hideEvent(QHideEvent* event) override {
        Painted::hideEvent(event);
        m_timer.stop();
    }

private:
    QTimer m_timer;
    SpinnerFace m_face;
};

} // namespace

StepRow::StepRow(const QString& symbol, const QString& title, const QString& why, Status status, bool next,
                 std::optional<QString> button, std::function<void()> action, QWidget* parent)
    : QWidget(parent),
      m_symbol(symbol),
      m_status(status),
      m_next(next),
      m_button(std::move(button)),
      m_action(std::move(action)) {
    m_clock.start();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(OmbTokens::Space::s12));

    const int tile = int(OmbTokens::Space::s32);
    // A rounded tile in the raised colour, with the row's symbol centred at reading text size in
    // the secondary text colour.
    m_tile = new Painted(
        QSize(tile, tile),
        [this](QWidget* self, QPainter& painter) {
            const OmbPalette palette = OmbPalette::of(KitEnvironment::scheme(self));
            const qreal radius = OmbTokens::Space::s32 * OmbTokens::Radius::iconRatio;
            QPainterPath shape;
            shape.addRoundedRect(QRectF(self->rect()), radius, radius);
            painter.fillPath(shape, palette.raised.color());
            const qreal glyph = OmbTokens::TextSize::read;
            const QRectF box(QRectF(self->rect()).center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
            SymbolIcons::paint(painter, box, m_symbol, palette.text2.color(), SymbolIcons::Weight::medium);
        },
        this);
    row->addWidget(m_tile, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(Brand::body(OmbTokens::TextSize::step, QFont::DemiBold));
    // A long title (a longer language) wraps instead of being cut off by the button beside it.
    m_title->setWordWrap(true);
    m_why = new QLabel(why, this);
    m_why->setTextFormat(Qt::PlainText);
    m_why->setFont(Brand::body(OmbTokens::TextSize::detail));
    m_why->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_why);
    row->addLayout(texts, 1);
    row->addSpacing(int(OmbTokens::Space::s8));

    m_spinner = new Spinner(this);
    const int mark = int(OmbTokens::TextSize::lead - 2);
    // Scales the mark about its centre by translating there, scaling and translating back, at the
    // opacity markAt gives.
    m_check = new Painted(
        QSize(mark, mark),
        [this](QWidget* self, QPainter& painter) {
            const Mark now = markAt(clock());
            painter.setOpacity(now.opacity);
            const QPointF centre = QRectF(self->rect()).center();
            painter.translate(centre);
            painter.scale(now.scale, now.scale);
            painter.translate(-centre);
            SymbolIcons::paint(painter, QRectF(self->rect()), kDone,
                               OmbPalette::of(KitEnvironment::scheme(self)).calm.color());
        },
        this);
    // The pill calls m_action at click time, so setAction changes what it runs without rebuilding
    // it; its prominence follows m_next.
    m_pill = new PillButton(
        m_button.value_or(QString()), m_next,
        [this] {
            if (m_action)
                m_action();
        },
        this);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    row->addWidget(m_check, 0, Qt::AlignVCenter);
    row->addWidget(m_pill, 0, Qt::AlignVCenter);

    m_return = new QShortcut(QKeySequence(Qt::Key_Return), this);
    m_enter = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    // Window-wide shortcuts, so Return or keypad Enter anywhere in the window clicks this row's
    // pill; refresh() enables them only when returnTriggers() holds, and the handler checks it
    // again.
    for (QShortcut* shortcut : {m_return, m_enter}) {
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, m_pill, [this] {
            if (returnTriggers())
                m_pill->click();
        });
    }

    m_frames = new QTimer(this);
    m_frames->setInterval(OmbTokens::Motion::frameMs);
    // Repaints only the check mark, and stops once neither mark animation is running.
    connect(m_frames, &QTimer::timeout, this, [this] {
        m_check->update();
        const double now = clock();
        if (!(m_markScale && m_markScale->runningAt(now)) && !(m_markOpacity && m_markOpacity->runningAt(now)))
            m_frames->stop();
    });

    // Colours are set first, then visibility, so the row is complete before it is first shown.
    restyleTexts();
    refresh();
}

QString StepRow::title() const { return m_title->text(); }

void StepRow::setTitle(const QString& title) { m_title->setText(title); }

QString StepRow::why() const { return m_why->text(); }

void StepRow::setWhy(const QString& why) { m_why->setText(why); }

double StepRow::clock() const { return double(m_clock.nsecsElapsed()) / 1e9; }

void StepRow::setStatus(Status status) {
    if (status == m_status)
        return;
    const Status before = m_status;
    m_status = status;
    if (status == Status::done || before == Status::done) {
        const double now = clock();
        const bool in = status == Status::done;
        if (KitEnvironment::reduceMotion(this)) {
            m_markScale.reset();
            // Reduced motion keeps a plain opacity fade of the reduced duration and no change of
            // scale.
            m_markOpacity = ToastAnimation::basic(in ? 0 : 1, in ? 1 : 0, now, OmbTokens::Motion::reduced,
                                                  ToastAnimation::Timing::easeOut);
        } else {
            // Entering done springs scale from 0.3 to 1 and opacity from 0 to 1; leaving runs both
            // in reverse.
            m_markScale =
                ToastAnimation::springing(OmbTokens::Motion::success, in ? kMarkFrom : 1, in ? 1 : kMarkFrom, now);
            m_markOpacity = ToastAnimation::springing(OmbTokens::Motion::success, in ? 0 : 1, in ? 1 : 0, now);
        }
        m_frames->start();
        if (!in) {
            // The mark stays until it has faded out.
            const ToastAnimation& fade = *m_markOpacity;
            // refresh() keeps the mark visible while its opacity runs toward 0, and this second
            // refresh, one millisecond after the fade ends, hides it. A fade of 0.25 s begun now
            // waits ceil(250) + 1 = 251 ms.
            QTimer::singleShot(int(std::ceil((fade.begin + fade.duration - now) * 1000)) + 1, this,
                               [this] { refresh(); });
        }
    }
    restyleTexts();
    refresh();
}

// The defaults of 1 apply once an animation has finished or was never started; opacity is held
// within 0 to 1, scale is not.
StepRow::Mark StepRow::markAt(double seconds) const {
    Mark mark;
    if (m_markScale && m_markScale->runningAt(seconds))
        mark.scale = m_markScale->valueAt(seconds);
    if (m_markOpacity && m_markOpacity->runningAt(seconds))
        mark.opacity = std::clamp(m_markOpacity->valueAt(seconds), 0.0, 1.0);
    return mark;
}

void StepRow::setNext(bool next) {
    if (next == m_next)
        return;
    m_next = next;
    refresh();
}

// There is no equality check, so every call refreshes, which also updates the pill's text.
void StepRow::setButton(std::optional<QString> button) {
    m_button = std::move(button);
    refresh();
}

void StepRow::setAction(std::function<void()> action) { m_action = std::move(action); }

bool StepRow::returnTriggers() const {
    // The same condition under which refresh() shows the pill, plus being the next step.
    return m_next && m_button && (m_status == Status::todo || m_status == Status::failed);
}

// isHidden reads the widget's own flag, so these report the row's choice even while the row itself
// is not on screen.
bool StepRow::spinnerShown() const { return !m_spinner->isHidden(); }

bool StepRow::checkShown() const { return !m_check->isHidden(); }

void StepRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::DynamicPropertyChange || event->type() == QEvent::PaletteChange)
        restyleTexts();
}

void StepRow::paintEvent(QPaintEvent* event) {
    // The scheme may have changed on a window above: the labels take its colours before they draw.
    restyleTexts();
    QWidget::paintEvent(event);
}

void StepRow::restyleTexts() {
    const OmbPalette palette = OmbPalette::of(KitEnvironment::scheme(this));
    KitEnvironment::setTextColor(m_title, palette.text.color());
    // A failed step shows its reason in the palette's out colour instead of the secondary text
    // colour.
    KitEnvironment::setTextColor(m_why, m_status == Status::failed ? palette.out.color() : palette.text2.color());
}

void StepRow::refresh() {
    const bool offersButton = (m_status == Status::todo || m_status == Status::failed) && m_button;
    m_spinner->setVisible(m_status == Status::working);
    const double now = clock();
    // A mark still fading out counts as shown, so leaving done does not cut it off in mid-fade.
    const bool leaving = m_markOpacity && m_markOpacity->runningAt(now) && m_markOpacity->to == 0;
    m_check->setVisible(m_status == Status::done || leaving);
    m_pill->setVisible(offersButton);
    m_pill->setText(m_button.value_or(QString()));
    m_pill->setProminent(m_next);
    // The text may have changed, so the layout is asked to read the pill's size hint again.
    m_pill->updateGeometry();
    m_return->setEnabled(returnTriggers());
    m_enter->setEnabled(returnTriggers());
}

} // namespace ombrix
