#pragma once

#include <QPoint>
#include <Qt>

#include <optional>

namespace ombrix {

// When a press on a window's background becomes the drag that moves the window. Only a left press dragged past the
// platform's drag distance does, once per press: a plain click never moves it. (A window manager asked to move a
// window on a click may never see the release that already came, and drags the window along with the pointer
// until the next click.)
class WindowDrag {
public:
    explicit WindowDrag(int distance) : m_distance(distance) {}

    void press(Qt::MouseButton button, QPoint at);
    // True at the move that first carries the pointer `distance` (Manhattan) away from the press while the left
    // button is still held; false at every other one.
    bool moved(Qt::MouseButtons held, QPoint at);
    void release() { m_pressedAt.reset(); }

private:
    int m_distance;
    std::optional<QPoint> m_pressedAt;
};

} // namespace ombrix
