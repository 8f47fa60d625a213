/*
 * Hosts one onboarding page at a time inside a Stage and animates step changes. On stepChanged the
 * old page is grabbed into a pixmap and deleted, and a new page is made for the model's step. The
 * new page fades and slides in while the Stage paints the pixmap leaving. Timing is seconds on
 * m_clock since m_changeSince. m_frames drives both until changing() turns false, then drops the
 * pixmap and the fade. defaultButton asks the current page's type for its Return button, which
 * focusPage focuses.
 */
#include "lifecycle/ui/OnboardingView.h"

#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeReturnKey.h"
#include "design/ui/PillButton.h"
#include "lifecycle/OnboardingModel.h"
#include "lifecycle/OnboardingMotion.h"
#include "lifecycle/ui/OnboardingDone.h"
#include "lifecycle/ui/OnboardingHello.h"
#include "lifecycle/ui/OnboardingReady.h"
#include "lifecycle/ui/OnboardingTry.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>

namespace ombrix {

// Holds the page and draws the leaving one's picture under it.
class OnboardingView::Stage : public QWidget {
public:
    explicit Stage(OnboardingView* view) : QWidget(view), m_view(view) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // Nothing is drawn with no leaving picture, or once the change's duration has passed.
        if (m_view->m_leaving.isNull() || !m_view->changing())
            return;
        // The leaving look depends on direction, reduced motion and the time since the change, and
        // moves the picture sideways only.
        const OnboardingMotion::Look look =
            OnboardingMotion::leaving(m_view->m_forward, KitEnvironment::reduceMotion(this),
                                      m_view->m_clock.nsecsElapsed() / 1e9 - m_view->m_changeSince);
        QPainter painter(this);
        painter.setOpacity(look.opacity);
        painter.drawPixmap(QPointF(look.offset, 0), m_view->m_leaving);
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // A new stage size moves the page to its new resting or arriving place.
        m_view->placePages();
    }

private:
    OnboardingView* m_view;
};

OnboardingView::OnboardingView(OnboardingModel* model, QWidget* parent)
    : WelcomePage(OnboardingModel::raw(model->step()), parent), m_model(model) {
    m_clock.start();
    // Return presses the button that holds the focus; a page's own Return (its default button) only takes the key
    // when the focus is on no button.
    NativeReturnKey::install(this);
    m_stage = new Stage(this);
    setContent(m_stage);
    m_page = makePage();
    m_frames = new QTimer(this);
    m_frames->setInterval(OmbTokens::Motion::frameMs);
    // Each tick moves the arriving page and repaints the leaving picture. Once the change ends,
    // the picture is freed and the fade effect removed. Qt deletes an effect that is replaced, so
    // m_fade is cleared, and the page goes to its resting rect.
    connect(m_frames, &QTimer::timeout, this, [this] {
        placePages();
        m_stage->update();
        if (!changing()) {
            m_frames->stop();
            m_leaving = QPixmap();
            if (m_page)
                m_page->setGraphicsEffect(nullptr);
            m_fade = nullptr;
            placePages();
        }
    });
    connect(model, &OnboardingModel::stepChanged, this, &OnboardingView::change);
    // Only the done page paints a backdrop.
    setBackdrop([this](QPainter& painter, const QRectF& page) {
        if (auto* done = qobject_cast<OnboardingDone*>(m_page))
            done->paintBackdrop(painter, page);
    });
}

OnboardingView::~OnboardingView() = default;

QSize OnboardingView::contentSize() {
    return QSize(int(OmbTokens::Window::welcomeWidth), int(OmbTokens::Window::welcomeHeight));
}

bool OnboardingView::changing() const {
    // Reduced motion changes the step duration, and so how long a change counts as running.
    return m_changeSince >= 0 && m_clock.nsecsElapsed() / 1e9 - m_changeSince <
                                     OnboardingMotion::stepDuration(KitEnvironment::reduceMotion(this));
}

QWidget* OnboardingView::makePage() {
    QWidget* page = nullptr;
    OnboardingModel* model = m_model;
    switch (model->step()) {
    case OnboardingModel::Step::hello: {
        const QPointer<OnboardingModel> guarded(model);
        page = new OnboardingHello(
            [guarded](const QString& french, const QString& english) {
                // The hello page gets callbacks, not the model; with the model gone, say falls
                // back to the English text.
                return guarded ? guarded->say(french, english) : english;
            },
            [guarded] {
                if (guarded)
                    guarded->go(OnboardingModel::Step::ready);
            },
            m_stage);
        break;
    }
    case OnboardingModel::Step::ready:
        page = new OnboardingReady(model, m_stage);
        break;
    case OnboardingModel::Step::tryIt:
        page = new OnboardingTry(model, m_stage);
        break;
    case OnboardingModel::Step::done:
        page = new OnboardingDone(model, m_stage);
        break;
    }
    // Every new page fills the stage and is shown at once.
    page->setGeometry(m_stage->rect());
    page->show();
    return page;
}

void OnboardingView::change() {
    if (!m_model)
        return;
    // The old page leaves as a picture: it cannot be clicked and its Return no longer competes with the new one.
    if (m_page) {
        // Grabbed before hiding, so the picture shows the page as it stood. deleteLater, not
        // delete, keeps the page alive if this change runs inside one of its own handlers.
        m_leaving = m_page->grab();
        m_page->hide();
        m_page->deleteLater();
        m_page = nullptr;
    }
    // The direction is read before the new page is made; both the leaving and the arriving motions
    // use it.
    m_forward = m_model->forward();
    m_page = makePage();
    focusPage();
    // The new page starts fully transparent, and the first tick's opacity takes over from there.
    m_fade = new QGraphicsOpacityEffect(m_page);
    m_fade->setOpacity(0);
    m_page->setGraphicsEffect(m_fade);
    // The change time is recorded before placePages, so the page is placed at once at the start of
    // its arrival.
    m_changeSince = m_clock.nsecsElapsed() / 1e9;
    setIndex(OnboardingModel::raw(m_model->step()));
    placePages();
    m_frames->start();
    update();
}

QAbstractButton* OnboardingView::defaultButton() const {
    if (auto* hello = qobject_cast<OnboardingHello*>(m_page))
        return hello->button();
    if (auto* ready = qobject_cast<OnboardingReady*>(m_page))
        return ready->returnButton();
    if (auto* tryIt = qobject_cast<OnboardingTry*>(m_page))
        return tryIt->button();
    if (auto* done = qobject_cast<OnboardingDone*>(m_page))
        return done->button();
    return nullptr;
}

void OnboardingView::focusPage() {
    if (!m_page)
        return;
    QAbstractButton* button = defaultButton();
    (button ? static_cast<QWidget*>(button) : m_page)->setFocus(Qt::OtherFocusReason);
}

void OnboardingView::showEvent(QShowEvent* event) {
    WelcomePage::showEvent(event);
    // The first page is made before the view stands in its window, which takes no focus along.
    if (!event->spontaneous())
        focusPage();
}

void OnboardingView::placePages() {
    if (!m_page)
        return;
    // While a change runs, the page is placed and faded by the arriving look; otherwise it fills
    // the stage.
    if (changing())
        arrive(*m_page, m_stage->rect(), m_fade, m_forward, KitEnvironment::reduceMotion(this),
               m_clock.nsecsElapsed() / 1e9 - m_changeSince);
    else
        m_page->setGeometry(m_stage->rect());
}

void OnboardingView::arrive(QWidget& page, const QRect& rest, QGraphicsOpacityEffect* fade, bool forward, bool reduce,
                            double t) {
    const OnboardingMotion::Look look = OnboardingMotion::arriving(forward, reduce, t);
    if (fade)
        fade->setOpacity(look.opacity);
    // The offset is rounded to whole pixels, and opacity is applied only when a fade effect is
    // given.
    page.setGeometry(rest.translated(qRound(look.offset), 0));
}

} // namespace ombrix
