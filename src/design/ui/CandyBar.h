#pragma once

#include "design/KitMeasures.h"
#include "design/ToastAnimation.h"

#include <QElapsedTimer>
#include <QWidget>

#include <optional>

class QTimer;

namespace ombrix {

// A thin progress bar in the candy gradient: determinate (a share from 0 to 1) or, without a share, a shuttle
// that swings from end to end (an opacity pulse under reduced motion). A fixed `phase` holds the shuttle still.
class CandyBar : public QWidget {
    Q_OBJECT
public:
    explicit CandyBar(std::optional<double> share = std::nullopt, std::optional<double> phase = std::nullopt,
                      QWidget* parent = nullptr);

    static constexpr qreal height = KitMeasures::candyHeight;
    static qreal filled(double share, qreal width) { return KitMeasures::candyFilled(share, width); }
    static double shuttle(double seconds) { return KitMeasures::candyShuttle(seconds); }

    std::optional<double> share() const { return m_share; }
    // A new share springs there from the one shown.
    void setShare(double share);
    std::optional<double> phase() const { return m_phase; }
    void setPhase(std::optional<double> phase);

    // What the indeterminate bar shows at `seconds` of the display clock: the shuttle's left edge and width, and
    // the fill's opacity.
    struct Shuttle {
        qreal left = 0;
        qreal width = 0;
        double opacity = 1;
    };
    Shuttle shuttleAt(double seconds) const;
    // Seconds since 1 January 2001, the clock the shuttle swings by.
    static double now();
    // Whether the bar redraws on every display frame.
    bool animating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void schedule();
    double shownShare() const;

    std::optional<double> m_share;
    std::optional<double> m_phase;
    std::optional<ToastAnimation> m_spring;
    QElapsedTimer m_clock;
    QTimer* m_frames = nullptr;
};

} // namespace ombrix
