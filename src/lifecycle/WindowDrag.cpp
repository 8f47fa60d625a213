/*
 * Remembers where a left press landed and reports, once, the move that first carries it far
 * enough.
 */
#include "lifecycle/WindowDrag.h"

namespace ombrix {

void WindowDrag::press(Qt::MouseButton button, QPoint at) {
    if (button == Qt::LeftButton)
        m_pressedAt = at;
    else
        m_pressedAt.reset();
}

bool WindowDrag::moved(Qt::MouseButtons held, QPoint at) {
    if (!m_pressedAt || !(held & Qt::LeftButton))
        return false;
    if ((at - *m_pressedAt).manhattanLength() < m_distance)
        return false;
    // Forgetting the press makes every later move false until the next left press.
    m_pressedAt.reset();
    return true;
}

} // namespace ombrix
