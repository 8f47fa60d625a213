#pragma once

#include "design/SpinnerFace.h"

#include <QWidget>

class QTimer;

namespace ombrix {

// The indeterminate progress spinner of the secondary and move screens: spokes that fade round a circle, in the
// text colour of the scheme it stands in. It ticks only while it can be seen.
class NativeSpinner : public QWidget {
    Q_OBJECT
public:
    enum class Size { small, regular };

    explicit NativeSpinner(Size size = Size::small, QWidget* parent = nullptr);

    static constexpr int spokes = SpinnerFace::kSpokes;
    static constexpr int tickMs = SpinnerFace::kTickMs;
    static int side(Size size);

    QSize sizeHint() const override;
    // Whether its timer runs.
    bool animating() const;
    // Which spoke leads at `ms` on the process's shared clock: spinners rebuilt mid-turn go on where they were.
    static int stepAt(qint64 ms) { return int((ms / tickMs) % spokes); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void spin();

    Size m_size;
    QTimer* m_ticks = nullptr;
};

} // namespace ombrix
