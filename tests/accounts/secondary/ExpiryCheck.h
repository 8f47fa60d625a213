#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

namespace ombrix::test {

// The expiry line of the sign-in and link screens, in English: the time of day in hours and minutes in every locale,
// even one whose short time carries seconds (the C locale's does); no line at all for a moment from the engine that
// no clock gives (beyond any calendar, or not a number), where the edge of the calendar would read as some time.
inline void expectExpiryInHoursAndMinutes(const std::function<std::optional<QString>(double, const QLocale&)>& expiry) {
    const QDateTime moment(QDate::currentDate(), QTime(18, 18, 16));
    const double ms = double(moment.toMSecsSinceEpoch());
    for (const char* locale : {"C", "en_US", "fr_FR", "de_DE"}) {
        const QString shown = expiry(ms, QLocale(QString::fromLatin1(locale))).value_or(QString());
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Expires at "))) << locale;
        EXPECT_TRUE(shown.contains(QStringLiteral(":18"))) << shown.toStdString() << ": hours and minutes";
        EXPECT_FALSE(shown.contains(QStringLiteral("16"))) << shown.toStdString() << ": no seconds";
    }
    const struct {
        double ms;
        bool shown;
    } rows[] = {
        {0, true},
        {-86'400'000, true},
        {8.64e15, true},
        {-8.64e15, true},
        {8.64e15 + 1, false},
        {1e300, false},
        {-1e300, false},
        {9.3e18, false},
        {-9.3e18, false},
        {std::numeric_limits<double>::infinity(), false},
        {-std::numeric_limits<double>::infinity(), false},
        {std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto& row : rows) {
        const std::optional<QString> line = expiry(row.ms, QLocale::c());
        EXPECT_EQ(line.has_value(), row.shown) << row.ms;
        if (line) {
            EXPECT_TRUE(line->startsWith(QStringLiteral("Expires at "))) << row.ms;
        }
    }
}

} // namespace ombrix::test
