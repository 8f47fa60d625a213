#pragma once

#include <QPointer>
#include <QVariantAnimation>

class QWidget;

namespace ombrix {

// Animates a window's opacity, every step on the screen as it is set. On X11 the opacity is a property of the window
// that a compositor draws from the server: Qt queues each change and sends it only once something else flushes its
// connection, which a timer's step alone never does, so a fade would reach the screen as its first step and then all
// the others at once, at its end.
class WindowFade : public QVariantAnimation {
public:
    // Fades `window` from `from` to `to` over `milliseconds` once started.
    WindowFade(QWidget& window, double from, double to, int milliseconds);

    // Sets `window`'s opacity at once, sent to the server as it is set.
    static void set(QWidget& window, double opacity);

protected:
    void updateCurrentValue(const QVariant& value) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace ombrix
