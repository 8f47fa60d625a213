#pragma once

#include <optional>

namespace ombrix {

// The height of the content the accounts window has laid out for one of its screens. The window reports it so
// that its popover can be sized to fit; the screen is named by the window's route type.
template <class Route>
struct NativeContentMeasurement {
    Route route;
    double height = 0;

    bool operator==(const NativeContentMeasurement&) const = default;
};

// How measurements reported from several places of one view tree are gathered into one: the last one reported
// wins, and a place that reports none leaves the gathered one as it was.
template <class Route>
struct NativeContentHeightKey {
    using Value = std::optional<NativeContentMeasurement<Route>>;

    static Value defaultValue() { return std::nullopt; }
    static void reduce(Value& value, const Value& next) {
        if (next)
            value = next;
    }
};

} // namespace ombrix
