/*
 * Checks LocalZone::dayOf against Qt's own date reading and checks when LocalZone reads the zone
 * again. The first test compares dayOf with dateTimeOfMoment(moment).date(), so moments outside
 * any calendar or not a number must follow the same held values. The second test changes the
 * process's TZ variable and counts each new reading through generation().
 */
#include "foundation/LocalZone.h"
#include "foundation/NumberConversion.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <limits>

namespace ombrix {
namespace {

TEST(LocalZone, ReadsEachMomentsDayAsQtDoes) {
    // This is midnight in the zone the test runs in, so midnight - 1 and midnight fall on two
    // different local days.
    const double midnight = double(QDateTime(QDate(2026, 12, 15), QTime(0, 0)).toMSecsSinceEpoch());
    const double moments[] = {
        0,
        1,
        midnight - 1,
        midnight,
        double(QDateTime(QDate(2026, 3, 29), QTime(2, 30)).toMSecsSinceEpoch()),
        double(QDateTime(QDate(2026, 10, 25), QTime(23, 59, 59)).toMSecsSinceEpoch()),
        2147483646999.0,
        // Beyond 2038, before 1970 and beyond any calendar: Qt's own reading.
        2147483647000.0,
        4102444800000.0,
        -1,
        -86400000.0 * 400,
        1e300,
        -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN(),
    };
    // NaN and infinities are included, so dayOf must give the same date that dateTimeOfMoment
    // gives after holding the moment at the calendar's edge or at 0.
    for (const double moment : moments)
        EXPECT_EQ(LocalZone::dayOf(moment), dateTimeOfMoment(moment).date()) << moment;
}

TEST(LocalZone, ReadsTheZoneAgainWhenTZNamesAnotherOrTheWatchSeesAChange) {
    // The callback calls generation() once TZ is put back, so LocalZone reads the restored zone
    // again and later tests do not see London or Tokyo.
    const test::EnvironmentRestore restore("TZ", [] { LocalZone::generation(); });
    // 23:30 in London is the next morning in Tokyo.
    const double late = double(QDateTime(QDate(2026, 12, 14), QTime(23, 30), Qt::UTC).toMSecsSinceEpoch());

    qputenv("TZ", "Europe/London");
    EXPECT_EQ(LocalZone::dayOf(late), QDate(2026, 12, 14));
    // This is the count after the London reading; each later step checks how far it has moved from
    // here.
    const quint64 london = LocalZone::generation();
    // Asking twice with TZ unchanged must not count a new reading.
    EXPECT_EQ(LocalZone::generation(), london) << "nothing changed";

    qputenv("TZ", "Asia/Tokyo");
    EXPECT_EQ(LocalZone::dayOf(late), QDate(2026, 12, 15));
    // Naming another zone counts exactly one new reading, taken by the dayOf call before it.
    EXPECT_EQ(LocalZone::generation(), london + 1);

    qunsetenv("TZ");
    EXPECT_EQ(LocalZone::dayOf(late), dateTimeOfMoment(late).date()) << "the system's own zone again";
    // Unsetting TZ counts as a change too, back to the system's zone.
    EXPECT_EQ(LocalZone::generation(), london + 2);

    // What the watch on /etc/localtime reports.
    LocalZone::changed();
    EXPECT_EQ(LocalZone::generation(), london + 3);
    // changed() counts once, so asking again adds nothing.
    EXPECT_EQ(LocalZone::generation(), london + 3);
}

} // namespace
} // namespace ombrix
