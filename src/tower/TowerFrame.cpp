#include "tower/TowerFrame.h"

namespace ombrix {

TowerFrame::Reading TowerFrame::reading(double now) const {
    const double age = now - at;
    // Written so that an age that compares with nothing (NaN) also reads as stale.
    if (!(age <= freshMs))
        return {QStringLiteral("unknown"), std::nullopt};
    if (clock && now < *clock)
        return {tone, clock};
    return {tone, std::nullopt};
}

} // namespace ombrix
