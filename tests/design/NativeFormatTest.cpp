#include "design/NativeFormat.h"

#include <QStringList>

#include <iterator>
#include <limits>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// ICU's French data put a no-break space before the percent sign and group digits with a narrow one; English
// 12-hour times carry a narrow no-break space before the day period.
const QString kNarrow = QStringLiteral("\u202F");
const QString kNoBreak = QStringLiteral("\u00A0");

double msOf(const QDateTime& moment) { return double(moment.toMSecsSinceEpoch()); }

TEST(NativeFormat, PercentagesFollowTheLocaleAndHoldOutOfRangeShares) {
    struct Row {
        double share;
        const char* locale;
        QString consumed;
        QString percent;
    };
    const Row rows[] = {
        {0.42, "en", "42%", "42%"},
        {0.42, "fr_FR", "42" + kNoBreak + "%", "42" + kNoBreak + "%"},
        {0.42, "fr-CA", "42" + kNoBreak + "%", "42" + kNoBreak + "%"},
        {1.5, "en", "150%", "100%"},
        {-0.5, "en", "0%", "0%"},
        {kInf, "en", "0%", "100%"},
        {-kInf, "en", "0%", "0%"},
        {kNaN, "en", "0%", "100%"},
        {0.994, "en", "99%", "99%"},
        {0.996, "en", "100%", "100%"},
        {0, "en_US", "0%", "0%"},
        {1, "fr", "100" + kNoBreak + "%", "100" + kNoBreak + "%"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NativeFormat::consumed(row.share, row.locale), row.consumed) << row.share << " " << row.locale;
        EXPECT_EQ(NativeFormat::percent(row.share, row.locale), row.percent) << row.share << " " << row.locale;
    }
    // A share far beyond any integer is still written out, not wrapped around.
    EXPECT_TRUE(NativeFormat::consumed(1e300, "en").startsWith("100,000,000"));
}

TEST(NativeFormat, TwentyFourFollowsTheSystemLocalesPreferredHour) {
    struct Row {
        const char* systemLocale;
        bool twentyFour;
    };
    const Row rows[] = {{"en_US", false}, {"en", false},   {"fr_FR", true}, {"fr", true},
                        {"en_GB", true},  {"de_DE", true}, {"C", true}};
    for (const auto& row : rows)
        EXPECT_EQ(NativeFormat::twentyFour(row.systemLocale), row.twentyFour) << row.systemLocale;
}

TEST(NativeFormat, ClockUsesTheLocalesFormOfTheChosenHourCycle) {
    const QDateTime afternoon(QDate(2026, 12, 14), QTime(15, 5));
    const QDateTime morning(QDate(2026, 12, 14), QTime(9, 7));
    struct Row {
        QDateTime date;
        const char* locale;
        bool twentyFour;
        QString expected;
    };
    const Row rows[] = {
        {afternoon, "en", false, "3:05" + kNarrow + "PM"},
        {afternoon, "en", true, "15:05"},
        {afternoon, "fr_FR", true, "15:05"},
        {morning, "fr_FR", true, "09:07"},
        {morning, "en_US", false, "9:07" + kNarrow + "AM"},
        {morning, "en_US", true, "09:07"},
        {afternoon, "fr", false, "3:05" + kNarrow + "PM"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NativeFormat::clock(row.date, row.locale, row.twentyFour), row.expected)
            << row.date.toString().toStdString() << " " << row.locale << " " << row.twentyFour;
}

TEST(NativeFormat, TimeNamesTheDayRelativeToToday) {
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0));
    const QDateTime later(QDate(2026, 12, 14), QTime(15, 5));
    const QDateTime earlier(QDate(2026, 12, 14), QTime(0, 30));
    const QDateTime tomorrow(QDate(2026, 12, 15), QTime(23, 59));
    const QDateTime yesterday(QDate(2026, 12, 13), QTime(20, 0));
    const QDateTime threeDays(QDate(2026, 12, 17), QTime(15, 5));
    struct Row {
        QDateTime moment;
        const char* locale;
        QString prefix;
    };
    const Row rows[] = {
        {later, "en", "today at "},
        {later, "fr_FR", QStringLiteral("aujourd’hui à ")},
        {earlier, "en", "today at "},
        {tomorrow, "en", "tomorrow at "},
        {tomorrow, "FR", QStringLiteral("demain à ")},
        {yesterday, "en", "yesterday at "},
        {yesterday, "fr", QStringLiteral("hier à ")},
        {threeDays, "en", "Dec 17, 2026 at "},
        {threeDays, "fr_FR", QStringLiteral("17 déc. 2026 à ")},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NativeFormat::time(msOf(row.moment), row.locale, now),
                  row.prefix + NativeFormat::clock(row.moment, row.locale))
            << row.moment.toString().toStdString() << " " << row.locale;
}

TEST(NativeFormat, ForecastTimeNamesTheWeekdayWithinSixDaysOnly) {
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0)); // a Monday
    const QDateTime later(QDate(2026, 12, 14), QTime(15, 5));
    const QDateTime tomorrow(QDate(2026, 12, 15), QTime(8, 0));
    const QDateTime threeDays(QDate(2026, 12, 17), QTime(15, 5));
    const QDateTime justUnderSix = now.addSecs(518399);
    const QDateTime exactlySix = now.addSecs(518400);
    const QDateTime yesterday(QDate(2026, 12, 13), QTime(20, 0));
    struct Row {
        QDateTime moment;
        const char* locale;
        QString prefix;
    };
    const Row rows[] = {
        {later, "en", ""},
        {later, "fr", ""},
        {tomorrow, "en", "tomorrow "},
        {tomorrow, "fr_FR", "demain "},
        {threeDays, "en", "Thursday "},
        {threeDays, "fr_FR", "jeudi "},
        {justUnderSix, "en", "Sunday "},
        {exactlySix, "en", "Dec 20, 2026 "},
        {exactlySix, "fr_FR", QStringLiteral("20 déc. 2026 ")},
        {yesterday, "en", "Dec 13, 2026 "},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NativeFormat::forecastTime(msOf(row.moment), row.locale, now),
                  row.prefix + NativeFormat::clock(row.moment, row.locale))
            << row.moment.toString().toStdString() << " " << row.locale;
}

TEST(NativeFormat, ForecastTimeMeasuresSixDaysFromNowNotFromToday) {
    // Late in the evening, the calendar day and the span disagree most: six calendar days on may lie under six days
    // ahead, and seven calendar days on only just over.
    const QDateTime now(QDate(2026, 12, 14), QTime(23, 59, 30)); // a Monday
    struct Row {
        QDateTime moment;
        QString prefix;
    };
    const Row rows[] = {
        {QDateTime(QDate(2026, 12, 16), QTime(0, 0)), "Wednesday "},
        {QDateTime(QDate(2026, 12, 18), QTime(23, 59)), "Friday "},
        {QDateTime(QDate(2026, 12, 19), QTime(23, 59)), "Saturday "},
        {QDateTime(QDate(2026, 12, 20), QTime(23, 59, 29)), "Sunday "},
        {QDateTime(QDate(2026, 12, 20), QTime(23, 59, 30)), "Dec 20, 2026 "},
        {QDateTime(QDate(2026, 12, 21), QTime(0, 0)), "Dec 21, 2026 "},
        {QDateTime(QDate(2026, 12, 22), QTime(0, 0)), "Dec 22, 2026 "},
        {QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59)), "Dec 12, 2026 "},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NativeFormat::forecastTime(msOf(row.moment), "en", now),
                  row.prefix + NativeFormat::clock(row.moment, "en"))
            << row.moment.toString().toStdString();
}

TEST(NativeFormat, ManyLocalesInTurnKeepTheirOwnWording) {
    // More locales than are kept at once, worded twice in turn: the second round must not borrow another's forms.
    const char* locales[] = {"en",    "fr_FR", "de_DE", "es_ES", "it_IT", "ja_JP", "pt_BR",
                             "nl_NL", "sv_SE", "fi_FI", "pl_PL", "tr_TR", "fr-CA", "en_GB"};
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0));
    const double moment = msOf(QDateTime(QDate(2026, 12, 24), QTime(18, 30)));
    const auto wording = [&](const char* locale) {
        return NativeFormat::percent(0.5, locale) + QLatin1Char('|') + NativeFormat::number(12345, locale) +
               QLatin1Char('|') + NativeFormat::forecastTime(moment, locale, now) + QLatin1Char('|') +
               NativeFormat::clock(now, locale, false);
    };
    QStringList first;
    for (const char* locale : locales)
        first << wording(locale);
    for (size_t i = 0; i < std::size(locales); ++i)
        EXPECT_EQ(wording(locales[i]), first[qsizetype(i)]) << locales[i];
    EXPECT_NE(first[0], first[1]);
    EXPECT_EQ(first[0], wording("en"));
}

TEST(NativeFormat, MomentsBeyondAnyCalendarAreHeldAtTheEdgeNotOverflowed) {
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0));
    const double edge = 8.64e15;
    struct Row {
        double moment;
        double heldAt;
    };
    const Row rows[] = {
        {1e300, edge}, {kInf, edge}, {9.3e18, edge}, {-1e300, -edge}, {-kInf, -edge}, {-9.3e18, -edge}, {kNaN, 0},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(NativeFormat::time(row.moment, "en", now), NativeFormat::time(row.heldAt, "en", now)) << row.moment;
        EXPECT_EQ(NativeFormat::forecastTime(row.moment, "fr", now), NativeFormat::forecastTime(row.heldAt, "fr", now))
            << row.moment;
        EXPECT_FALSE(NativeFormat::time(row.moment, "en", now).isEmpty());
    }
}

TEST(NativeFormat, CountWritesPlainDecimalAndChoosesTheNoun) {
    struct Row {
        qint64 n;
        QString expected;
    };
    const Row rows[] = {
        {1, "1 session"},
        {0, "0 sessions"},
        {2, "2 sessions"},
        {-1, "-1 sessions"},
        {1000000, "1000000 sessions"},
        {kMax, "9223372036854775807 sessions"},
        {kMin, "-9223372036854775808 sessions"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NativeFormat::count(row.n, "session", "sessions"), row.expected);
}

TEST(NativeFormat, DurationRoundsUpToWholeMinutesAndHours) {
    constexpr double minute = 60000;
    const double now = 1.7e12;
    struct Row {
        double span;
        QString expected;
    };
    const Row rows[] = {
        {0, "1 min"},
        {-5000, "1 min"},
        {-1e300, "1 min"},
        {30000, "1 min"},
        {minute, "1 min"},
        {minute + 1, "2 min"},
        {59 * minute, "59 min"},
        {59 * minute + 59000, "1 h"},
        {61 * minute, "1 h 1"},
        {125 * minute, "2 h 5"},
        {24 * 60 * minute, "24 h"},
        {kNaN, "1 min"},
        // Beyond the 64-bit minute count the span is held at its end instead of wrapping around.
        {1e300, "153722867280912930 h 7"},
    };
    for (const auto& row : rows)
        for (bool french : {false, true})
            EXPECT_EQ(NativeFormat::duration(now + row.span, now, french), row.expected) << row.span;
    EXPECT_EQ(NativeFormat::duration(kInf, now, false), "153722867280912930 h 7");
    EXPECT_EQ(NativeFormat::duration(-kInf, now, false), "1 min");
}

TEST(NativeFormat, NumberIsAGroupedWholeNumber) {
    struct Row {
        double value;
        const char* locale;
        QString expected;
    };
    const Row rows[] = {
        {1234.6, "en", "1,235"},
        {1234.6, "fr_FR", "1" + kNarrow + "235"},
        {-1234.4, "en_US", "-1,234"},
        {0, "en", "0"},
        {1e20, "en", "100,000,000,000,000,000,000"},
        {9.3e18, "en", "9,300,000,000,000,000,000"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(NativeFormat::number(row.value, row.locale), row.expected) << row.value << " " << row.locale;
    EXPECT_FALSE(NativeFormat::number(1e300, "en").isEmpty());
    EXPECT_FALSE(NativeFormat::number(kNaN, "en").isEmpty());
}

} // namespace
} // namespace ombrix
