/*
 * Exercises the content-height measurement and the key's reduce rule over a two-case route
 * variant. Two measurements are equal only when both route and height match. Reducing a sequence
 * of reports keeps the last non-empty one, and an empty report leaves the gathered value as it
 * was.
 */
#include "design/NativeContentHeight.h"

#include <QString>

#include <gtest/gtest.h>

#include <variant>

namespace ombrix {
namespace {

// A stand-in for the window's routes: a screen with or without a payload.
struct Home {
    // Defaulted equality lets measurements compare routes.
    bool operator==(const Home&) const = default;
};
struct Agent {
    QString kind;
    bool operator==(const Agent&) const = default;
};
using Route = std::variant<Home, Agent>;
using Measurement = NativeContentMeasurement<Route>;
using Key = NativeContentHeightKey<Route>;

TEST(NativeContentHeight, MeasurementsCompareRouteAndHeight) {
    const Measurement home{Home{}, 420};
    EXPECT_EQ(home, (Measurement{Home{}, 420}));
    EXPECT_NE(home, (Measurement{Home{}, 421})) << "same route, other height";
    EXPECT_NE(home, (Measurement{Agent{QStringLiteral("claude")}, 420})) << "same height, other route";
    EXPECT_NE((Measurement{Agent{QStringLiteral("claude")}, 420}), (Measurement{Agent{QStringLiteral("codex")}, 420}));
}

TEST(NativeContentHeight, TheLastReportedMeasurementWinsAndAbsenceKeepsIt) {
    // The key's default value is empty, so nothing is gathered before a report.
    Key::Value gathered = Key::defaultValue();
    EXPECT_FALSE(gathered);
    const Key::Value reports[] = {std::nullopt, Measurement{Home{}, 300}, std::nullopt,
                                  Measurement{Agent{QStringLiteral("codex")}, 512}, std::nullopt};
    const Key::Value expected[] = {std::nullopt, Measurement{Home{}, 300}, Measurement{Home{}, 300},
                                   Measurement{Agent{QStringLiteral("codex")}, 512},
                                   Measurement{Agent{QStringLiteral("codex")}, 512}};
    // Each expected entry is what gathered must hold after reducing the report at the same index.
    for (size_t i = 0; i < std::size(reports); ++i) {
        Key::reduce(gathered, reports[i]);
        EXPECT_EQ(gathered, expected[i]) << "after report " << i;
    }
}

} // namespace
} // namespace ombrix
