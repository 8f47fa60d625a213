#include "platform/ui/WindowPlacement.h"

#include <QWidget>
#include <QWindow>

namespace ombrix {

void WindowPlacement::put(QWidget& window, const QRect& where) {
    // The widget passes nothing on when its own record already says `where`, even when the window system's does not.
    window.setGeometry(where);
    QWindow* handle = window.windowHandle();
    if (handle && window.isVisible() && handle->geometry() != where)
        handle->setGeometry(where);
}

} // namespace ombrix
