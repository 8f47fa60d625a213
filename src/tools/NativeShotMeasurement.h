#pragma once

#include <optional>

namespace ombrix {

// The height a view reported for itself, in points; empty until it has measured. A render's fit function reads it
// back between passes, so a sheet that knows its own panel height is drawn at that height.
struct NativeShotMeasurement {
    std::optional<double> height;
};

} // namespace ombrix
