#include "app/BrainRevival.h"

#include <algorithm>
#include <cmath>

namespace ombrix {

std::optional<double> BrainRevival::delay(double now) {
    // A death exactly windowS old has left the window.
    m_deaths.removeIf([now](double death) { return !(now - death < windowS); });
    m_deaths.append(now);
    const auto count = m_deaths.size();
    // A give-up stays recorded, so every further death within the window gives up too.
    if (count > limit)
        return std::nullopt;
    return std::min(std::pow(2.0, double(count - 1)), 30.0);
}

} // namespace ombrix
