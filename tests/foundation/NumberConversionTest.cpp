/*
 * Table-driven checks of the conversions from double. wholeInt64 drops the fraction toward zero
 * and gives nullopt outside qint64 or for NaN. saturatedInt64 clamps to the qint64 limits and maps
 * NaN to 0 or to a given value. heldMoment and dateTimeOfMoment hold a moment within ±8.64e15 ms,
 * so every result is a valid date.
 */
#include "foundation/NumberConversion.h"

#include <gtest/gtest.h>

#include <limits>

namespace ombrix {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

TEST(NumberConversion, DoublesBecomeIntegersOnlyInsideTheRange) {
    // 2^63 is exactly a double and one past kMax, so it is refused. -2^63 equals kMin and is
    // accepted, which makes the range half-open.
    const double twoTo63 = 9223372036854775808.0;
    struct Row {
        double value;
        std::optional<qint64> whole;
        qint64 saturated;
    };
    // Each row gives the value, wholeInt64's expected result (nullopt for no whole number) and
    // saturatedInt64's expected result.
    const Row rows[] = {
        {0, 0, 0},
        {1.9, 1, 1},
        {-1.9, -1, -1},
        {9.2e18, 9200000000000000000, 9200000000000000000},
        {twoTo63, std::nullopt, kMax},
        {-twoTo63, kMin, kMin},
        {-9.3e18, std::nullopt, kMin},
        {1e300, std::nullopt, kMax},
        {kInf, std::nullopt, kMax},
        {-kInf, std::nullopt, kMin},
        {kNaN, std::nullopt, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(wholeInt64(row.value), row.whole) << row.value;
        EXPECT_EQ(saturatedInt64(row.value), row.saturated) << row.value;
    }
    // The second argument takes the place of 0 as NaN's result.
    EXPECT_EQ(saturatedInt64(kNaN, 7), 7);
}

TEST(NumberConversion, MomentsOutsideAnyCalendarBecomeDatesAtItsEdge) {
    // 8.64e15 ms is 100,000,000 days of 86,400,000 ms.
    const double edge = 8.64e15;
    struct Row {
        double moment;
        double heldAt;
    };
    // NaN is held at 0, and 1.5 passes through unchanged. Its half millisecond is lost only in the
    // qint64 cast below.
    const Row rows[] = {
        {1e300, edge}, {kInf, edge}, {9.3e18, edge}, {-1e300, -edge}, {-kInf, -edge}, {kNaN, 0}, {1.5, 1.5},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(heldMoment(row.moment), row.heldAt) << row.moment;
        const QDateTime date = dateTimeOfMoment(row.moment);
        // Even the held edges must still make a valid QDateTime.
        EXPECT_TRUE(date.isValid()) << row.moment;
        EXPECT_EQ(date.toMSecsSinceEpoch(), qint64(row.heldAt)) << row.moment;
    }
}

} // namespace
} // namespace ombrix
