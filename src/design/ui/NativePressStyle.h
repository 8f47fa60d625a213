#pragma once

#include "design/ToastAnimation.h"

#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QPointer>

#include <optional>

class QAbstractButton;
class QTimer;

namespace ombrix {

// The press feedback of the app's own buttons: while pressed a button dims to 0.65 and shrinks a little about its
// centre (not under reduced motion), and springs back on release. Its whole rectangle takes clicks.
class NativePressStyle : public QGraphicsEffect {
    Q_OBJECT
public:
    // Styles `button`, which takes ownership of the style.
    explicit NativePressStyle(QAbstractButton* button);

    struct Look {
        double opacity = 1;
        double scale = 1;
    };
    Look lookAt(double seconds) const;
    double clock() const;

protected:
    void draw(QPainter* painter) override;

private:
    void pressChanged();

    QPointer<QAbstractButton> m_button;
    bool m_down = false;
    QElapsedTimer m_clock;
    std::optional<ToastAnimation> m_opacity;
    std::optional<ToastAnimation> m_scale;
    QTimer* m_frames = nullptr;
};

} // namespace ombrix
