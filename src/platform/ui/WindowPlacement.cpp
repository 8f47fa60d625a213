#include "platform/ui/WindowPlacement.h"

#include "platform/ScreenPixels.h"
#include "platform/SwayMoves.h"
#include "platform/WindowingSystem.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <utility>

namespace ombrix {

namespace {

// Moves sway's managed window may need after each placing or showing: one for the centring, and some for reports
// of earlier places that come in after it.
constexpr int kMostMoves = 3;

// Windows the manager both manages and leaves unframed. sway draws the frame of a framed window outside the X
// window, so a command would place the frame's corner at the content's place; menus and tooltips it does not manage,
// and they stay where they are put.
bool movedBack(const QWidget& window) {
    const Qt::WindowFlags flags = window.windowFlags();
    const Qt::WindowType type = window.windowType();
    return flags.testFlag(Qt::FramelessWindowHint) && !flags.testFlag(Qt::X11BypassWindowManagerHint) &&
           type != Qt::Popup && type != Qt::ToolTip;
}

// Keeps a window where it was last put, asking through `SwayMoves` once the manager has it elsewhere.
//
// sway centres a mapped window whenever the window asks the X server for a place or a size, and hears that request
// and a command on its socket in no fixed order: a command may land first, and the request then puts the window back
// in the middle. So a shown window asks the X server for nothing but a new size, and sway is asked for the place only
// once the window's own report (a ConfigureNotify, after sway answered every request before it) says where sway put
// it.
class SwayHold final : public QObject {
public:
    static SwayHold& of(QWidget& window, SwayMoves& moves) {
        for (QObject* child : window.children()) {
            if (auto* hold = dynamic_cast<SwayHold*>(child))
                return *hold;
        }
        return *new SwayHold(window, moves);
    }

    void hold(const QRect& where) {
        m_where = where;
        rearm();
    }

    // Puts the shown window at `m_where`: a new size through the X server, the place through sway once it answered.
    void putShown() {
        if (m_window.size() != m_where.size()) {
            m_resizing = true;
            m_window.resize(m_where.size());
            return;
        }
        moveBackIfElsewhere();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && event->type() == QEvent::Show) {
            // sway takes each showing for a new window and centres it again. The window's own events say where the
            // manager has it: a widget hears only of what changed since Qt last asked.
            rearm();
            watchHandle();
        } else if (watched == m_window.windowHandle() &&
                   (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            // A size asked for is answered by a report: the place in it is sway's last word.
            m_resizing = false;
            moveBackIfElsewhere();
        } else if (watched == m_window.windowHandle() && event->type() == QEvent::Expose && !m_moved) {
            // The manager may have placed it before it was mapped. Once a move is asked for, only its report says
            // more: a window is exposed again whenever its content is to be drawn again.
            moveBackIfElsewhere();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    SwayHold(QWidget& window, SwayMoves& moves) : QObject(&window), m_window(window), m_moves(moves) {
        window.installEventFilter(this);
        watchHandle();
    }

    void rearm() {
        m_movesLeft = kMostMoves;
        m_moved = false;
    }

    void watchHandle() {
        if (QWindow* handle = m_window.windowHandle())
            handle->installEventFilter(this);
    }

    // A window's Move comes only from the window system: a request of ours tells the window nothing until the
    // manager has answered it. Mapped (exposed), a window the manager has elsewhere was placed by the manager.
    void moveBackIfElsewhere() {
        QWindow* handle = m_window.windowHandle();
        if (m_movesLeft == 0 || m_resizing || !handle || !handle->isExposed())
            return;
        const QPoint seen = handle->position();
        if (seen == m_where.topLeft()) {
            // Moved back: a move the user makes from now on is the user's.
            if (m_moved)
                m_movesLeft = 0;
            return;
        }
        // Qt reports the place again with each new size while it differs from the one asked for.
        if (m_moved && seen == m_seen)
            return;
        --m_movesLeft;
        m_moved = true;
        m_seen = seen;
        const QScreen* screen = handle->screen();
        m_moves.move(quint32(handle->winId()), WindowPlacement::nativePosition(
                                                   m_where.topLeft(), screen ? screen->geometry().topLeft() : QPoint(),
                                                   handle->devicePixelRatio()));
    }

    QWidget& m_window;
    SwayMoves& m_moves;
    QRect m_where;
    int m_movesLeft = 0;
    // A move was asked for since the window was last put or shown, when the manager had it at `m_seen`.
    bool m_moved = false;
    QPoint m_seen;
    // A new size was asked of the X server and sway has not answered yet.
    bool m_resizing = false;
};

// The moves of sway, where sway manages the windows of ours; none elsewhere.
SwayMoves* swayMoves() {
    // The platform and the session stay what they were at start.
    static const bool centred = WindowingSystem::managerCentresWindows();
    return centred ? &SwayMoves::shared() : nullptr;
}

// sway, where it holds the windows of ours and gives the keyboard to another only when asked on its socket: with
// XWayland, and on Wayland alone (sway tells the programs it starts where its socket is).
SwayMoves* swayFocus() {
    static const bool sway = WindowingSystem::managerCentresWindows() ||
                             (!WindowingSystem::placesWindows() && !qEnvironmentVariable("SWAYSOCK").isEmpty());
    return sway ? &SwayMoves::shared() : nullptr;
}

} // namespace

void WindowPlacement::put(QWidget& window, const QRect& where) { put(window, where, swayMoves()); }

void WindowPlacement::bringForward(QWidget& window, std::function<void()> done) {
    bringForward(window, swayFocus(), std::move(done));
}

void WindowPlacement::bringForward(QWidget& window, SwayMoves* moves, std::function<void()> done) {
    window.raise();
    if (moves && !WindowingSystem::placesWindows()) {
        // A Wayland window asks for the keyboard through the activation protocol, which sway answers by marking it
        // urgent, and a raise means nothing there: the keyboard comes by sway's focus alone, which raises it too. A
        // window not on the screen yet is not asked for: sway knows it only once it has drawn, and gives a window it
        // maps the keyboard itself.
        if (window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed())
            moves->focusTitled(QCoreApplication::applicationPid(), window.windowTitle(), std::move(done));
        return;
    }
    window.activateWindow();
    if (moves && movedBack(window) && window.isVisible() && window.windowHandle())
        moves->focus(quint32(window.windowHandle()->winId()));
}

void WindowPlacement::put(QWidget& window, const QRect& where, SwayMoves* moves) {
    QWindow* handle = window.windowHandle();
    if (moves && movedBack(window)) {
        SwayHold& hold = SwayHold::of(window, *moves);
        hold.hold(where);
        if (handle && window.isVisible()) {
            hold.putShown();
            return;
        }
    }
    // The widget passes nothing on when its own record already says `where`, even when the window system's does not.
    window.setGeometry(where);
    if (handle && window.isVisible() && handle->geometry() != where)
        handle->setGeometry(where);
}

QPoint WindowPlacement::nativePosition(const QPoint& position, const QPoint& screenOrigin, double ratio) {
    const QPointF pixel = ScreenPixels::toPixels(QPointF(position), {QRectF(QPointF(screenOrigin), QSizeF()), ratio});
    return QPoint(int(std::lround(pixel.x())), int(std::lround(pixel.y())));
}

} // namespace ombrix
