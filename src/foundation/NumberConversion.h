#pragma once

#include <QDateTime>
#include <QtGlobal>

#include <algorithm>

#include <cmath>
#include <limits>
#include <optional>

namespace ombrix {

// Numbers from the engine, the accounts service and their records arrive as doubles and may be huge, negative or not
// numbers at all; casting one that lies outside the 64-bit range is undefined, so every conversion of such a number
// to an integer, and every moment made into a date, goes through here.

// The value truncated toward zero, or nothing when it is not a number or lies outside the signed 64-bit range.
inline std::optional<qint64> wholeInt64(double value) {
    // 2^63 is exact as a double, and no double lies strictly between -2^63 - 2048 and -2^63, so this half-open
    // range is exactly the set that truncates into qint64. NaN fails both comparisons.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(value >= -kLimit && value < kLimit))
        return std::nullopt;
    return static_cast<qint64>(value);
}

// The same, held at the nearest end of the range; a value that is not a number gives `ifNaN`.
inline qint64 saturatedInt64(double value, qint64 ifNaN = 0) {
    if (std::isnan(value))
        return ifNaN;
    if (const auto whole = wholeInt64(value))
        return *whole;
    return value < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

// The engine speaks of moments from a JavaScript clock, whose dates end 8.64e15 ms either side of the epoch.
inline constexpr double kMomentLimit = 8.64e15;

// A moment beyond the clock's dates is held at the edge, and one that is not a number counts as the epoch, so that no
// calendar is asked about a date it cannot hold and everything that words a moment agrees on its day.
inline double heldMoment(double moment) {
    if (std::isnan(moment))
        return 0;
    return std::clamp(moment, -kMomentLimit, kMomentLimit);
}

inline QDateTime dateTimeOfMoment(double moment) { return QDateTime::fromMSecsSinceEpoch(qint64(heldMoment(moment))); }

// The date of a moment the engine's clock can hold, or nothing for one no clock gave (beyond its dates, infinite, not
// a number): where a time is only shown, such a moment is better left out than worded as some edge of the calendar.
inline std::optional<QDateTime> plausibleDateTime(double moment) {
    if (!(moment >= -kMomentLimit && moment <= kMomentLimit))
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(moment));
}

} // namespace ombrix
