#include "platform/ui/WindowFade.h"

#include "platform/X11Clients.h"

#include <QWidget>

namespace ombrix {

WindowFade::WindowFade(QWidget& window, double from, double to, int milliseconds)
    : QVariantAnimation(&window), m_window(&window) {
    setStartValue(from);
    setEndValue(to);
    setDuration(milliseconds);
}

void WindowFade::set(QWidget& window, double opacity) {
    window.setWindowOpacity(opacity);
    if (const std::optional<X11Clients> clients = X11Clients::application())
        clients->flush();
}

void WindowFade::updateCurrentValue(const QVariant& value) {
    // Steps the animation takes before it starts or after its window went are not drawn.
    if (m_window && state() == Running)
        set(*m_window, value.toDouble());
}

} // namespace ombrix
