#pragma once

#include <QAbstractButton>

#include <functional>

namespace ombrix {

// A switch that shows the value it is given and never flips itself: a click hands the wished value to `change`,
// and the switch moves only once its owner shows the new value. Assistive technologies know it as a checkable
// control, checked while on; its owner names it.
class NativeSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit NativeSwitch(std::function<void(bool on)> change, QWidget* parent = nullptr);

    bool on() const { return m_on; }
    void setOn(bool on);

    QSize sizeHint() const override;
    // The track, centred in the switch.
    QRectF track() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override {}

private:
    std::function<void(bool)> m_change;
    bool m_on = false;
};

} // namespace ombrix
