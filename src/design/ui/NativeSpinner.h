#pragma once

#include <QTimer>
#include <QWidget>

namespace ombrix {

// The small circular progress indicator: spokes that fade around a circle. It turns only while it is visible.
class NativeSpinner : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSmall = 16; // the small control size, in points
    static constexpr int kSpokes = 12;

    explicit NativeSpinner(int side = kSmall, QWidget* parent = nullptr);

    bool turning() const { return m_frames.isActive(); }
    int step() const { return m_step; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_frames;
    int m_step = 0;
};

} // namespace ombrix
