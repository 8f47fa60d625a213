#pragma once

#include "design/PillFace.h"
#include "design/ToastAnimation.h"

#include <QAbstractButton>
#include <QElapsedTimer>

#include <functional>
#include <optional>

class QTimer;

namespace ombrix {

// The application's capsule push button: candy-coloured when prominent and enabled, quiet otherwise. It fades its
// hover layers in and out, dips when pressed and springs back on release, and runs its action on release inside
// the capsule (or by a shortcut its owner gives it).
class PillButton : public QAbstractButton {
    Q_OBJECT
public:
    PillButton(const QString& title, bool prominent, std::function<void()> action, QWidget* parent = nullptr);

    bool prominent() const { return m_prominent; }
    void setProminent(bool prominent);
    void setAction(std::function<void()> action) { m_action = std::move(action); }

    // The face as it stands now and as it is drawn at a given moment of its own clock (seconds).
    PillFace face() const;
    PillFace::Presentation presentationAt(double seconds) const;
    double clock() const;
    // The clock the button moves by, in seconds: a steady clock of its own unless another one is set.
    void setAnimationClock(std::function<double()> seconds) { m_seconds = std::move(seconds); }
    bool hovered() const { return m_hovered; }
    // The capsule within the widget, which keeps room around it for the glow.
    QRectF capsule() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);
    void pressChanged();
    void animate();

    bool m_prominent = false;
    bool m_hovered = false;
    bool m_wasDown = false;
    std::function<void()> m_action;
    QElapsedTimer m_clock;
    std::function<double()> m_seconds;
    std::optional<ToastAnimation> m_hover;
    std::optional<ToastAnimation> m_scale;
    QTimer* m_frames = nullptr;
};

} // namespace ombrix
