#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace ombrix::test {

// The expiry line of the sign-in and link screens, in English: the time of day in hours and minutes in every locale,
// even one whose short time carries seconds (the C locale's does), and moments from the engine beyond any calendar,
// or not numbers, held at its edge instead of overflowing.
inline void expectExpiryInHoursAndMinutes(const std::function<QString(double, const QLocale&)>& expiry) {
    const QDateTime moment(QDate::currentDate(), QTime(18, 18, 16));
    const double ms = double(moment.toMSecsSinceEpoch());
    for (const char* locale : {"C", "en_US", "fr_FR", "de_DE"}) {
        const QString shown = expiry(ms, QLocale(QString::fromLatin1(locale)));
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Expires at "))) << locale;
        EXPECT_TRUE(shown.contains(QStringLiteral(":18"))) << shown.toStdString() << ": hours and minutes";
        EXPECT_FALSE(shown.contains(QStringLiteral("16"))) << shown.toStdString() << ": no seconds";
    }
    for (const double outside :
         {1e300, -1e300, 9.3e18, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(expiry(outside, QLocale::c()).startsWith(QStringLiteral("Expires at "))) << outside;
}

} // namespace ombrix::test
