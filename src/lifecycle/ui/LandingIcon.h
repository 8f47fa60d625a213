#pragma once

#include "lifecycle/OnboardingMotion.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

namespace ombrix {

// The finale's icon as it lands: drawn with room around it for its glow and its spring's overshoot. The finale shows
// it; the film checker films it.
class LandingIcon : public QWidget {
public:
    // The icon's side, in points.
    static constexpr qreal side = 120;

    explicit LandingIcon(QWidget* parent = nullptr);

    void setFrozen(bool frozen) { m_frozen = frozen; }
    // Starts the landing now, unless the icon is frozen in place.
    void land();
    bool landing() const;
    Landing::Look look() const;
    // The clock the landing runs by, in seconds: a steady clock of the icon's own unless another one is set.
    void setAnimationClock(std::function<double()> seconds) { m_seconds = std::move(seconds); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double clock() const;
    double duration() const;

    QElapsedTimer m_clock;
    std::function<double()> m_seconds;
    double m_since = -1;
    bool m_frozen = false;
};

} // namespace ombrix
