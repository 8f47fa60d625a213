#include "platform/ui/FrameKeeper.h"

#include "platform/FrameFit.h"
#include "platform/ui/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace ombrix {

namespace {

// The frame a window is expected to get before the window manager has said: a title bar and borders the size the
// style draws its own.
QMargins expectedFrame(const QWidget& window) {
    const QStyle* style = window.style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    return QMargins(border, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window), border, border);
}

} // namespace

FrameKeeper::FrameKeeper(QWidget& window, Fit fit) : QObject(&window), m_window(window), m_fit(std::move(fit)) {
    window.installEventFilter(this);
}

void FrameKeeper::keep(QWidget& window, Fit fit) {
    auto* keeper = new FrameKeeper(window, std::move(fit));
    keeper->fit(expectedFrame(window));
}

bool FrameKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window && event->type() == QEvent::Show) {
        m_unchecked = true;
        // Mapped, the window tells its own events: the widget's say only what changed.
        if (QWindow* handle = m_window.windowHandle())
            handle->installEventFilter(this);
    } else if (event->type() == QEvent::Expose && m_unchecked && watched == m_window.windowHandle() &&
               m_window.windowHandle()->isExposed()) {
        // Once per showing: a window the user moves partly off the screen afterwards stays where it was put.
        m_unchecked = false;
        const QRect content = m_window.geometry();
        const QRect frame = m_window.frameGeometry();
        const QMargins drawn(content.left() - frame.left(), content.top() - frame.top(), frame.right() - content.right(),
                             frame.bottom() - content.bottom());
        const QRect area = available();
        if (area.isValid() && !FrameFit::inside(content, drawn, area))
            fit(drawn);
    }
    return QObject::eventFilter(watched, event);
}

void FrameKeeper::fit(const QMargins& frame) {
    const QRect area = available();
    if (!area.isValid())
        return; // no screen to fit in: where Qt puts it
    const QRect content = m_fit(m_window.geometry(), frame, area);
    if (m_window.minimumSize() == m_window.maximumSize())
        m_window.setFixedSize(content.size());
    WindowPlacement::put(m_window, content);
}

QRect FrameKeeper::available() const {
    // Before its first showing a window's screen is the primary one: the screen under its content is the one meant.
    const QScreen* screen = m_window.isVisible() ? m_window.screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(m_window.geometry().center());
    if (!screen)
        screen = m_window.screen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace ombrix
