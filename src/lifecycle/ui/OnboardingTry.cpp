/*
 * Builds the welcome's try page. It has a command line with a copy button, and a card that shows a
 * waiting text and bar until a session is seen, then the seen and closing texts with an animated
 * check mark. Below are a hint that fades in and out, the menu-bar text, a terminal link and a
 * pill to the done step. refresh re-reads an OnboardingTryReading on the model's changed signal
 * and the store's stateChanged. All timing is in seconds on m_clock. m_markSince marks when a
 * session was first seen, m_frames repaints the badge until the mark's motion ends, and m_schedule
 * times the copy mark's reset.
 */
#include "lifecycle/ui/OnboardingTry.h"

#include "accounts/service/AccountsStore.h"
#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/SymbolIcons.h"
#include "design/ToastAnimation.h"
#include "design/ui/CandyBar.h"
#include "design/ui/Keycap.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/OmbIcon.h"
#include "design/ui/PillButton.h"
#include "lifecycle/OnboardingModel.h"
#include "lifecycle/OnboardingMotion.h"
#include "lifecycle/ui/WelcomePage.h"
#include "lifecycle/ui/WelcomeText.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace ombrix {

namespace {

constexpr int kTrySpacing = int(OmbTokens::Space::s16 + 2);
// The badge is s48 + s16 square; the check mark (kCheck) is drawn 4 px smaller than s48, inside
// it.
constexpr qreal kBadge = OmbTokens::Space::s48 + OmbTokens::Space::s16;
constexpr qreal kCheck = OmbTokens::Space::s48 - 4;
constexpr qreal kCopySide = OmbTokens::Space::s20;
// Names handed to SymbolIcons::paint: the copy symbol and its copied check, and the seen session's
// filled check.
const QString kCopySymbol = QStringLiteral("doc.on.doc");
const QString kCopiedSymbol = QStringLiteral("checkmark");
const QString kSeenSymbol = QStringLiteral("checkmark.circle.fill");
const QString kReturnKey = QStringLiteral("↩");
// The prompt of a user's shell on Linux.
const QString kPrompt = QStringLiteral("$");

// A widget that only paints, through the function it is given.
class Painted : public QWidget {
public:
    // The callback gets the widget as well, for its rect and colour scheme.
    Painted(std::function<void(QWidget*, QPainter&)> paint, QWidget* parent)
        : QWidget(parent), m_paint(std::move(paint)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(this, painter);
    }

private:
    std::function<void(QWidget*, QPainter&)> m_paint;
};

// The plain copy button: a symbol, no face; its focus ring goes round it.
class CopyButton : public QAbstractButton {
public:
    // The predicate is asked at every paint. Whoever changes the state it reads must call update,
    // as copy and its reset do.
    explicit CopyButton(std::function<bool()> copied, QWidget* parent)
        : QAbstractButton(parent), m_copied(std::move(copied)) {
        setFixedSize(int(kCopySide), int(kCopySide));
        setCursor(Qt::PointingHandCursor);
        new NativeFocusRing(this, [](const QWidget& control) {
            // Outside the button's square, which the symbol nearly fills.
            const qreal w = NativeFocusRing::kWidth;
            // The ring's outline is the button's rect grown by the ring width on each side.
            return NativeFocusRing::Outline{QRectF(control.rect()).adjusted(-w, -w, w, w), OmbTokens::Radius::key};
        });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const OmbPalette palette = OmbPalette::of(KitEnvironment::scheme(this));
        const bool copied = m_copied();
        // The symbol is drawn in a square of detail size + 2, centred in the kCopySide button.
        const qreal side = OmbTokens::TextSize::detail + 2;
        const QRectF box(QRectF(rect()).center() - QPointF(side / 2, side / 2), QSizeF(side, side));
        // Copied shows the check in the calm colour; otherwise the copy symbol is drawn in text3.
        SymbolIcons::paint(painter, box, copied ? kCopiedSymbol : kCopySymbol,
                           (copied ? palette.calm : palette.text3).color(), SymbolIcons::Weight::semibold);
    }

private:
    std::function<bool()> m_copied;
};

void roundedFill(QPainter& painter, const QRectF& rect, const QColor& color) {
    QPainterPath shape;
    shape.addRoundedRect(rect, OmbTokens::Radius::card, OmbTokens::Radius::card);
    painter.fillPath(shape, color);
}

// The path is inset by half the pen width so the whole stroke falls inside the rect. A 2 px pen is
// inset by 1 px each side; without the inset half of it would be clipped at the widget's edge.
void roundedStroke(QPainter& painter, const QRectF& rect, const QBrush& brush, qreal width) {
    QPainterPath shape;
    shape.addRoundedRect(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2), OmbTokens::Radius::card,
                         OmbTokens::Radius::card);
    painter.strokePath(shape, QPen(brush, width));
}

// The same fixed-width font for prompt and command, so the two sit on one line alike.
QFont commandFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(OmbTokens::TextSize::step));
    font.setWeight(QFont::Medium);
    return font;
}

} // namespace

OnboardingTry::OnboardingTry(OnboardingModel* model, QWidget* parent) : QWidget(parent), m_model(model) {
    // Started first: refresh at the end of the constructor reads clock().
    m_clock.start();
    // By default the action runs on a single-shot timer tied to this page, so it is dropped if the
    // page goes first. Seconds are rounded to milliseconds: 1.6 becomes 1600.
    m_schedule = [this](double seconds, std::function<void()> action) {
        QTimer::singleShot(int(std::lround(seconds * 1000)), this, std::move(action));
    };
    const OnboardingTryReading reading(*model);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kTrySpacing);

    const WelcomeHeading heading = WelcomeHeading::add(column, reading.title, reading.text, this);
    m_title = heading.title;
    m_text = heading.text;

    auto* box = new Painted(
        [](QWidget* self, QPainter& painter) {
            roundedFill(painter, QRectF(self->rect()), OmbPalette::of(KitEnvironment::scheme(self)).raised.color());
        },
        this);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(int(OmbTokens::Space::s16), int(OmbTokens::Space::s12), int(OmbTokens::Space::s12),
                             int(OmbTokens::Space::s12));
    line->setSpacing(int(OmbTokens::Space::s8));
    auto* prompt = new WelcomeText(kPrompt, commandFont(), &OmbPalette::text3, Qt::AlignLeft, box);
    prompt->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(prompt);
    // Plain text keeps the shell characters of the command from being read as markup. The Ignored
    // horizontal policy and stretch 1 make a long command take only the width left, not widen the
    // page.
    m_command = new QLabel(reading.command, box);
    m_command->setTextFormat(Qt::PlainText);
    m_command->setFont(commandFont());
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_command->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(m_command, 1);
    line->addSpacing(int(OmbTokens::Space::s8));
    // The button reads m_copied through the lambda, so copy and its reset decide its symbol.
    m_copy = new CopyButton([this] { return m_copied; }, box);
    m_copy->setToolTip(reading.copyTip);
    m_copy->setAccessibleName(reading.copyTip);
    connect(m_copy, &QAbstractButton::clicked, this, &OnboardingTry::copy);
    line->addWidget(m_copy);
    line->addWidget(new Keycap(kReturnKey, false, box));
    column->addWidget(box);

    // After a session is seen the card gets a 2 px candy border, before that a 1 px line colour.
    // refresh repaints it on each change.
    m_card = new Painted(
        [this](QWidget* self, QPainter& painter) {
            const OmbPalette palette = OmbPalette::of(KitEnvironment::scheme(self));
            const QRectF area(self->rect());
            roundedFill(painter, area, palette.card.color());
            if (m_model && m_model->tried())
                roundedStroke(painter, area, QBrush(Brand::candy(false)), 2);
            else
                roundedStroke(painter, area, QBrush(palette.line.color()), 1);
        },
        this);
    auto* cardRow = new QHBoxLayout(m_card);
    const int pad = int(OmbTokens::Space::s20);
    cardRow->setContentsMargins(pad, pad, pad, pad);
    cardRow->setSpacing(int(OmbTokens::Space::s16));
    m_badge = new Painted(
        [this](QWidget* self, QPainter& painter) {
            const bool reduce = KitEnvironment::reduceMotion(self);
            const QRectF area(self->rect());
            double iconOpacity = 1;
            if (m_model && m_model->tried()) {
                // A negative m_markSince while tried means the page was made with the session
                // already seen. since is then the full mark duration, and the mark is drawn at
                // rest at once.
                const double since = m_markSince < 0 ? OnboardingMotion::markDuration(reduce) : clock() - m_markSince;
                const OnboardingMotion::Mark mark = OnboardingMotion::mark(reduce, since);
                // The app icon fades out as the mark fades in. paintMark restores the painter, so
                // this opacity starts again from the painter's own.
                iconOpacity = 1 - mark.opacity;
                paintMark(painter, area.center(), mark, OmbPalette::of(KitEnvironment::scheme(self)).calm.color());
            }
            // Once the mark is fully opaque the icon is skipped.
            if (iconOpacity > 0) {
                painter.setOpacity(iconOpacity);
                OmbIcon::paint(painter, area);
            }
        },
        m_card);
    m_badge->setFixedSize(int(kBadge), int(kBadge));
    cardRow->addWidget(m_badge, 0, Qt::AlignVCenter);
    auto* words = new QVBoxLayout;
    words->setSpacing(int(OmbTokens::Space::s8));
    const QFont lead = Brand::body(OmbTokens::TextSize::step, QFont::DemiBold);
    m_seen = new WelcomeText(reading.seen.value_or(QString()), lead, &OmbPalette::text, Qt::AlignLeft, m_card);
    m_closing = new WelcomeText(reading.closing, Brand::body(OmbTokens::TextSize::detail), &OmbPalette::text2,
                                Qt::AlignLeft, m_card);
    m_waiting = new WelcomeText(reading.waiting, lead, &OmbPalette::text, Qt::AlignLeft, m_card);
    m_bar = new CandyBar(std::nullopt, std::nullopt, m_card);
    words->addWidget(m_seen);
    words->addWidget(m_closing);
    words->addWidget(m_waiting);
    words->addWidget(m_bar);
    cardRow->addLayout(words, 1);
    column->addWidget(m_card);

    // Starts with no text; the constructor sets its visibility below and refresh sets its text.
    m_hint =
        new WelcomeText(QString(), Brand::body(OmbTokens::TextSize::detail), &OmbPalette::text2, Qt::AlignLeft, this);
    column->addWidget(m_hint);
    m_hintFade = new QVariantAnimation(this);
    // The reduced-motion time, turned from seconds to milliseconds.
    m_hintFade->setDuration(int(std::lround(OmbTokens::Motion::reduced * 1000)));
    QEasingCurve eased;
    eased.setCustomType([](qreal progress) { return qreal(easeOut(progress)); });
    m_hintFade->setEasingCurve(eased);
    // The hint's opacity follows each animation value.
    connect(m_hintFade, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_hint->setOpacity(value.toDouble()); });
    // Only a fade that ends at 0 hides the hint; a fade in leaves it shown.
    connect(m_hintFade, &QVariantAnimation::finished, this, [this] {
        if (m_hint->opacity() <= 0)
            m_hint->setVisible(false);
    });
    column->addStretch(1);

    auto* where = new QVBoxLayout;
    where->setSpacing(int(OmbTokens::Space::s8));
    where->setContentsMargins(0, 0, 0, int(OmbTokens::Space::s8));
    where->addWidget(new WelcomeMenuBar(this));
    // The menu-bar text, under the WelcomeMenuBar row.
    m_menuText = new WelcomeText(reading.menuBar, Brand::body(OmbTokens::TextSize::detail), &OmbPalette::text2,
                                 Qt::AlignLeft, this);
    where->addWidget(m_menuText);
    column->addLayout(where);

    const QPointer<OnboardingModel> guarded(model);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, int(OmbTokens::Space::s8));
    // The link and the pill act through the guarded model, so a click after the model is gone does
    // nothing.
    m_terminal = new WelcomeLink(
        reading.openTerminal,
        [guarded] {
            if (guarded)
                guarded->openTerminal();
        },
        this);
    buttons->addWidget(m_terminal);
    buttons->addStretch(1);
    m_button = new PillButton(
        reading.button, reading.buttonProminent,
        [guarded] {
            if (guarded)
                guarded->go(OnboardingModel::Step::done);
        },
        this);
    buttons->addWidget(m_button);
    column->addLayout(buttons);
    // Return clicks the pill.
    m_return = std::make_unique<WelcomeReturn>(this, [this] { m_button->click(); });

    m_frames = new QTimer(this);
    m_frames->setInterval(OmbTokens::Motion::frameMs);
    // Each tick repaints the badge. The timer stops once the mark has run its duration, or when
    // m_markSince has been reset because the session is no longer seen.
    connect(m_frames, &QTimer::timeout, this, [this] {
        m_badge->update();
        if (m_markSince < 0 ||
            clock() - m_markSince >= OnboardingMotion::markDuration(KitEnvironment::reduceMotion(this)))
            m_frames->stop();
    });

    // A page made with a session already seen, or already silent, shows it at rest.
    m_wasTried = model->tried().has_value();
    // Setting m_hintShown and the opacity directly means refresh fades the hint only when its
    // presence later changes.
    m_hintShown = model->silent();
    m_hint->setVisible(m_hintShown);
    m_hint->setOpacity(m_hintShown ? 1 : 0);
    connect(model, &OnboardingModel::changed, this, &OnboardingTry::refresh);
    if (AccountsStore* store = model->store())
        connect(store, &AccountsStore::stateChanged, this, &OnboardingTry::refresh);
    refresh();
}

OnboardingTry::~OnboardingTry() = default;

void OnboardingTry::paintMark(QPainter& painter, const QPointF& centre, const OnboardingMotion::Mark& mark,
                              const QColor& colour) {
    painter.save();
    // Multiplied, not set, so an opacity the caller already gave the painter is kept.
    painter.setOpacity(painter.opacity() * mark.opacity);
    painter.translate(centre);
    // Translated first, so the scale grows the mark about its centre; the check square is centred
    // on the origin.
    painter.scale(mark.scale, mark.scale);
    const QRectF check(-kCheck / 2, -kCheck / 2, kCheck, kCheck);
    SymbolIcons::paint(painter, check, kSeenSymbol, colour);
    painter.restore();
}

// Nanoseconds since construction, in seconds.
double OnboardingTry::clock() const { return double(m_clock.nsecsElapsed()) / 1e9; }

void OnboardingTry::copy() {
    if (!m_model)
        return;
    // The text comes from the model's tryCommand, not from the label. m_copied is set even when
    // there is no clipboard.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(m_model->tryCommand());
    }
    m_copied = true;
    m_copy->update();
    // Each copy keeps its own reset: an earlier one still turns the mark back on time.
    const QPointer<OnboardingTry> self(this);
    m_schedule(OnboardingTryReading::copiedFor, [self] {
        if (!self)
            return;
        self->m_copied = false;
        self->m_copy->update();
    });
}

void OnboardingTry::refresh() {
    if (!m_model)
        return;
    const OnboardingTryReading reading(*m_model);
    m_title->setText(Brand::title(reading.title).text);
    m_text->setText(reading.text);
    m_command->setText(reading.command);
    m_copy->setToolTip(reading.copyTip);
    m_copy->setAccessibleName(reading.copyTip);
    const bool tried = reading.seen.has_value();
    // Only the step from not seen to seen starts the mark's clock and the frames, so later
    // refreshes don't restart its motion.
    if (tried && !m_wasTried) {
        m_markSince = clock();
        m_frames->start();
    }
    // Clearing it lets a later arrival animate from the start, and the frame timer stops on its
    // next tick.
    if (!tried)
        m_markSince = -1;
    m_wasTried = tried;
    // The seen and closing texts show once a session is seen; the waiting text and bar show until
    // then.
    m_seen->setText(reading.seen.value_or(QString()));
    m_seen->setVisible(tried);
    m_closing->setText(reading.closing);
    m_closing->setVisible(tried);
    m_waiting->setText(reading.waiting);
    m_waiting->setVisible(!tried);
    m_bar->setVisible(!tried);
    m_card->update();
    m_badge->update();
    // Text changes only while a hint exists, so a fading-out hint keeps its last words.
    if (reading.hint)
        m_hint->setText(*reading.hint);
    // A fade runs only when the hint's presence changes, not on every refresh.
    if (reading.hint.has_value() != m_hintShown) {
        m_hintShown = reading.hint.has_value();
        fadeHint(m_hintShown);
    }
    m_menuText->setText(reading.menuBar);
    m_terminal->setText(reading.openTerminal);
    m_terminal->updateGeometry();
    m_button->setText(reading.button);
    m_button->setProminent(reading.buttonProminent);
    m_button->updateGeometry();
}

void OnboardingTry::paintEvent(QPaintEvent* event) {
    // The scheme may have changed on a window above: the command takes its colour before it draws.
    KitEnvironment::setTextColor(m_command, OmbPalette::of(KitEnvironment::scheme(this)).text.color());
    QWidget::paintEvent(event);
}

void OnboardingTry::fadeHint(bool in) {
    // Stopping first and starting from the current opacity makes a reversed fade carry on from
    // where it stood. Showing the hint first makes a fade out visible.
    m_hintFade->stop();
    m_hint->setVisible(true);
    m_hintFade->setStartValue(m_hint->opacity());
    m_hintFade->setEndValue(in ? 1.0 : 0.0);
    m_hintFade->start();
}

} // namespace ombrix
