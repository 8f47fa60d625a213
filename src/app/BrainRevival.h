#pragma once

#include <QList>

#include <optional>

namespace ombrix {

// How long to wait before starting the engine again after it died on its own, or that it should not be started
// again because it keeps dying. Times are readings of one monotonic clock, in seconds.
class BrainRevival {
public:
    static constexpr int limit = 5;
    static constexpr double windowS = 600;

    // Records a death at `now`; answers the delay before the next start, or nothing to give up.
    std::optional<double> delay(double now);
    void reset() { m_deaths.clear(); }

private:
    QList<double> m_deaths; // oldest first
};

} // namespace ombrix
