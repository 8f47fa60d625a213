/*
 * Builds and owns the welcome's top-level window and its model while the welcome is open. `show`
 * either reuses the open window, moving its model to a step and raising it, or asks `make` for a
 * new model, parents it to this object and assembles a fixed-size window that holds a frameless
 * scroll area around an OnboardingView. The window reports its closing through a callback into
 * `windowWillClose`, which ends the welcome on the model, silences the model's close hook and
 * schedules both objects for deletion. The destructor first drops that callback with `forget`, so
 * deleting the window cannot call back into this object.
 */
#include "lifecycle/ui/OnboardingWindow.h"

#include "design/ui/KitEnvironment.h"
#include "lifecycle/OnboardingWords.h"
#include "lifecycle/WindowDrag.h"
#include "lifecycle/ui/OnboardingView.h"
#include "platform/FrameFit.h"
#include "platform/ui/FrameKeeper.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace ombrix {

namespace {

// The top-level window: tells its owner before it closes, and moves when dragged by its background.
class WelcomeWindow : public QWidget {
public:
    // The customize hint drops the default title-bar buttons, and the title and close hints add
    // back only those two. `m_drag` gets the platform's drag threshold.
    explicit WelcomeWindow(std::function<void()> willClose)
        : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
          m_willClose(std::move(willClose)), m_drag(QApplication::startDragDistance()) {}

    // Used by the owner's destructor, so that a close after this point reaches nobody.
    void forget() { m_willClose = nullptr; }

protected:
    // The close is always accepted. `std::exchange` empties the callback before running it, so it
    // runs at most once, even if a close is requested again from inside it.
    void closeEvent(QCloseEvent* event) override {
        event->accept();
        if (const auto willClose = std::exchange(m_willClose, nullptr))
            willClose();
    }
    // A press that no control took lands here: dragged, the background moves the window.
    void mousePressEvent(QMouseEvent* event) override {
        // Records the button and the global position that later moves are measured from.
        m_drag.press(event->button(), event->globalPosition().toPoint());
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Once WindowDrag reports the press as a drag, the window manager takes over the move.
        // `windowHandle` is null until the window has a native window.
        if (m_drag.moved(event->buttons(), event->globalPosition().toPoint()) && windowHandle())
            windowHandle()->startSystemMove();
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Ends the drag, so later moves without a press start no move.
        m_drag.release();
        event->accept();
    }

private:
    std::function<void()> m_willClose;
    WindowDrag m_drag;
};

} // namespace

OnboardingWindow::OnboardingWindow(QObject* parent) : QObject(parent) {}

OnboardingWindow::~OnboardingWindow() {
    // The cast holds because `show` only ever stores a WelcomeWindow in `m_window`.
    if (auto* window = static_cast<WelcomeWindow*>(m_window.data())) {
        window->forget();
        delete window;
    }
}

void OnboardingWindow::show(OnboardingModel::Step step, const Make& make) {
    // Reuse needs both objects, since either QPointer may already be null. `hello` is never passed
    // to `go`, so asking for the first step only raises the window where it stands.
    if (m_window && m_model) {
        if (step != OnboardingModel::Step::hello)
            m_model->go(step);
        m_window->show();
        m_window->raise();
        m_window->activateWindow();
        return;
    }
    std::unique_ptr<OnboardingModel> made = make();
    // A null model shows nothing and leaves this object unchanged.
    if (!made)
        return;
    // Ownership moves from the unique_ptr to the Qt parent; `windowWillClose` later deletes the
    // model with `deleteLater`.
    OnboardingModel* model = made.release();
    model->setParent(this);

    auto* window = new WelcomeWindow([this] { windowWillClose(); });
    const QSize content = OnboardingView::contentSize();
    window->setFixedSize(content);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // Applies only once `setEnvironment` has been called; later calls reach the open window
    // directly.
    if (m_environmentSet) {
        KitEnvironment::setScheme(window, m_scheme);
        KitEnvironment::setReduceMotion(window, m_reduceMotion);
    }
    // The page keeps its size; on a screen too short for it, it scrolls in the window.
    auto* scroll = new QScrollArea(window);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* view = new OnboardingView(model, scroll);
    view->setFixedSize(content);
    scroll->setWidget(view);
    layout->addWidget(scroll);
    window->setWindowTitle(OnboardingWords::windowTitle(
        [model](const QString& french, const QString& english) { return model->say(french, english); }));
    QRect centred(QPoint(), content);
    // Centred on the primary screen's usable area; with no screen the window stays at the origin.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        centred.moveCenter(screen->availableGeometry().center());
    window->setGeometry(centred);
    // The scroll bar's width is measured once here and handed to FrameFit with the fixed content
    // size, placed at the window's current top-left.
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    FrameKeeper::keep(*window, [content, bar](const QRect& now, const QMargins& frame, const QRect& available) {
        return FrameFit::scrolling(QRect(now.topLeft(), content), bar, frame, available);
    });
    const QPointer<QWidget> weak(window);
    // The weak pointer makes a close request after the window is gone do nothing.
    model->close = [weak] {
        if (weak)
            weak->close();
    };
    m_window = window;
    m_model = model;
    m_view = view;
    window->show();
    window->raise();
    window->activateWindow();
}

void OnboardingWindow::windowWillClose() {
    if (m_model) {
        // The model ends the welcome first. Its close hook is then replaced, so a later request
        // cannot reach a window that is already being deleted.
        m_model->dismissed();
        m_model->close = [] {};
    }
    // Both go once the close has run its course; the page that asked for it may still be on the stack.
    if (m_window)
        m_window->deleteLater();
    if (m_model)
        m_model->deleteLater();
    // Clearing the pointers makes the next `show` build a fresh window and model.
    m_window = nullptr;
    m_model = nullptr;
    m_view = nullptr;
}

void OnboardingWindow::setEnvironment(ColorScheme scheme, bool reduceMotion) {
    // The values are kept for windows built later and applied at once to an open one.
    m_scheme = scheme;
    m_reduceMotion = reduceMotion;
    m_environmentSet = true;
    if (m_window) {
        KitEnvironment::setScheme(m_window, scheme);
        KitEnvironment::setReduceMotion(m_window, reduceMotion);
    }
}

} // namespace ombrix
