/*
 * Tests NativeFormat's locale wording of percentages, numbers, counts, durations, clock times and
 * day-relative moments, table by table, each row set against a literal expectation. Most
 * expectations for time() and forecastTime() are built as a prefix plus clock() of the same
 * moment, so those tests pin only the day wording and leave the clock form to its own tests.
 * formsRead() and formsKept() turn live output and a kept row into lists of the same shape; on a
 * mismatch, literal() prints the row as it now reads. Later tests check that the wording survives
 * many locales in turn, extreme moments, RestingMemory::release() giving ICU's data pages back,
 * and a change of the TZ variable.
 */
#include "design/NativeFormat.h"
#include "platform/RestingMemory.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QStringList>

#include <iterator>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Edge inputs shared by the tables: both infinities, a NaN, and both ends of qint64.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// ICU's French data put a no-break space before the percent sign and group digits with a narrow one; English
// 12-hour times carry a narrow no-break space before the day period.
const QString kNarrow = QStringLiteral("\u202F");
const QString kNoBreak = QStringLiteral("\u00A0");

// time() and forecastTime() take a moment as milliseconds since the epoch in a double, so every
// QDateTime is passed through here.
double msOf(const QDateTime& moment) { return double(moment.toMSecsSinceEpoch()); }

// consumed() keeps a share above one (1.5 gives 150%) but percent() caps it at 100%. Negatives
// give 0% in both. Infinity and NaN give 0% from consumed() but 100% from percent(). Both round to
// whole percents: 0.994 gives 99% and 0.996 gives 100%.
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
        // The share and locale are streamed into the failure message so a failing row can be found
        // in the table.
        EXPECT_EQ(NativeFormat::consumed(row.share, row.locale), row.consumed) << row.share << " " << row.locale;
        EXPECT_EQ(NativeFormat::percent(row.share, row.locale), row.percent) << row.share << " " << row.locale;
    }
    // A share far beyond any integer is still written out, not wrapped around.
    EXPECT_TRUE(NativeFormat::consumed(1e300, "en").startsWith("100,000,000"));
}

// Only the English locales without a region, or with the US region, prefer the 12-hour cycle here;
// en_GB, the French and German ones, and "C" all give true.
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

// The boolean picks the cycle and the locale picks its form. The 24-hour form pads the hour
// ("09:07") but the 12-hour form does not ("9:07 AM"). French asked for the 12-hour cycle still
// reads with PM.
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

// time() names today, tomorrow and yesterday in the locale's language. Any other day gets a medium
// date. Each is followed by " at " or " à " and the clock. The uppercase "FR" row shows the
// language is still found as French.
TEST(NativeFormat, TimeNamesTheDayRelativeToToday) {
    // With now at 9:00, the 0:30 row lies earlier on the same calendar day and must still read as
    // today, not yesterday.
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

// Unlike time(), forecastTime() puts no prefix on today and names yesterday by its date. Tomorrow
// is named by word, and a later moment under six days ahead by its weekday. From exactly six days
// on, a date is written instead.
TEST(NativeFormat, ForecastTimeNamesTheWeekdayWithinSixDaysOnly) {
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0)); // a Monday
    const QDateTime later(QDate(2026, 12, 14), QTime(15, 5));
    const QDateTime tomorrow(QDate(2026, 12, 15), QTime(8, 0));
    const QDateTime threeDays(QDate(2026, 12, 17), QTime(15, 5));
    // 518400 s is 6 × 86400. One second less, from Monday 9:00, lands on Sunday 8:59:59, which
    // still reads as a weekday.
    const QDateTime justUnderSix = now.addSecs(518399);
    // Exactly six days on is Sunday 9:00, the first moment that gets a date.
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

// With now at Monday 23:59:30, the six-day limit falls on Sunday 23:59:30. At 23:59:29 the moment
// is still "Sunday"; at 23:59:30 it is a date, though both lie on the same calendar day. Wednesday
// 0:00 is two calendar days on, so it gets its weekday rather than "tomorrow".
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

// Calls with an earlier moment, another cycle or another "now" are interleaved, then repeated in a
// second round. A result kept from one call must therefore match only the exact same inputs.
// Adding 1 ms still reads 15:05, while adding 60 s reads 15:06.
TEST(NativeFormat, AMomentWordedAgainFollowsTheDayTheHourCycleAndTheLanguage) {
    // The same moment in turn, as an engine names one wall frame after frame while the day, the cycle and the
    // language change around it: a remembered wording must never outlive what it was worded for.
    const QDateTime moment(QDate(2026, 12, 17), QTime(15, 5)); // a Thursday
    const double at = msOf(moment);
    // The "now" for each row: 9:00 on the given December day. on(17) is the same day, on(16) the
    // day before, on(14) three days before, and on(10) seven days before, which is past the
    // weekday range.
    const auto on = [](int day) { return QDateTime(QDate(2026, 12, day), QTime(9, 0)); };
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(NativeFormat::clock(moment, "en", true), "15:05");
        EXPECT_EQ(NativeFormat::clock(moment, "en", false), "3:05" + kNarrow + "PM");
        EXPECT_EQ(NativeFormat::clock(moment.addMSecs(1), "en", true), "15:05");
        EXPECT_EQ(NativeFormat::clock(moment.addSecs(60), "en", true), "15:06");
        EXPECT_EQ(NativeFormat::clock(moment, "en", true), "15:05");
        EXPECT_EQ(NativeFormat::clock(moment, "fr", false), "3:05" + kNarrow + "PM");
        // The default cycle, taken from the system, so it matches what forecastTime() appends.
        const QString clock = NativeFormat::clock(moment, "en");
        EXPECT_EQ(NativeFormat::forecastTime(at, "en", on(17)), clock);
        EXPECT_EQ(NativeFormat::forecastTime(at, "en", on(16)), "tomorrow " + clock);
        EXPECT_EQ(NativeFormat::forecastTime(at, "en", on(14)), "Thursday " + clock);
        EXPECT_EQ(NativeFormat::forecastTime(at, "fr_FR", on(14)), "jeudi " + NativeFormat::clock(moment, "fr_FR"));
        EXPECT_EQ(NativeFormat::forecastTime(at, "en", on(10)), "Dec 17, 2026 " + clock);
        EXPECT_EQ(NativeFormat::forecastTime(at, "en", on(14)), "Thursday " + clock);
        EXPECT_EQ(NativeFormat::forecastTime(at, "en", on(17)), clock);
    }
}

// Each locale's four-part wording is recorded once, then compared on a second pass. The en/fr_FR
// inequality shows the rows really differ. The last line re-reads "en" after all thirteen others
// have been worded since.
TEST(NativeFormat, ManyLocalesInTurnKeepTheirOwnWording) {
    // More locales than are kept at once, worded twice in turn: the second round must not borrow another's forms.
    const char* locales[] = {"en",    "fr_FR", "de_DE", "es_ES", "it_IT", "ja_JP", "pt_BR",
                             "nl_NL", "sv_SE", "fi_FI", "pl_PL", "tr_TR", "fr-CA", "en_GB"};
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0));
    const double moment = msOf(QDateTime(QDate(2026, 12, 24), QTime(18, 30)));
    // Joins percent(), number(), forecastTime() and a 12-hour clock() with '|', so one comparison
    // covers all four.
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

// Moments beyond ±8.64e15 ms (100,000,000 days either side of the epoch) are held at that edge,
// and a NaN is held at 0. The text is compared with the text for the held value rather than with a
// literal, and must not be empty.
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
        // A row passes only if the extreme input reads exactly as its held value does, for time()
        // in English and forecastTime() in French.
        EXPECT_EQ(NativeFormat::time(row.moment, "en", now), NativeFormat::time(row.heldAt, "en", now)) << row.moment;
        EXPECT_EQ(NativeFormat::forecastTime(row.moment, "fr", now), NativeFormat::forecastTime(row.heldAt, "fr", now))
            << row.moment;
        EXPECT_FALSE(NativeFormat::time(row.moment, "en", now).isEmpty());
    }
}

// count() writes the integer without grouping and uses the singular only for exactly 1, so 0 and
// -1 take the plural. Both ends of qint64 are written out in full.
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

// duration(end, now, french) rounds the span up to whole minutes, with at least 1 min. Under an
// hour it reads "N min"; from an hour on it reads "H h", followed by the leftover minutes when
// there are any. For example, 59 min 59 s rounds up to 60 min and reads "1 h", and 125 min reads
// "2 h 5". Every row reads the same with french false and true.
TEST(NativeFormat, DurationRoundsUpToWholeMinutesAndHours) {
    constexpr double minute = 60000;
    // A present time in epoch milliseconds; each row's end is now plus its span, so a negative
    // span puts the end before now.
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
    // An infinite end is held at the same maximum, and a minus-infinite end falls back to the
    // one-minute floor.
    EXPECT_EQ(NativeFormat::duration(kInf, now, false), "153722867280912930 h 7");
    EXPECT_EQ(NativeFormat::duration(-kInf, now, false), "1 min");
}

// number() rounds to a whole number (1234.6 gives 1,235 and -1234.4 gives -1,234) and groups
// digits per locale. Values past qint64, such as 1e20 and 9.3e18, are still written digit for
// digit.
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

// Every form that the wording takes from the locale data, for locales of both languages and several others, as
// literal texts: how the forms are found may change, what they read may not, to the character. A failure prints the
// locale's row as it now reads.
struct LocaleForms {
    // What twentyFour(locale) is expected to return for this locale.
    const char* locale;
    bool twentyFour;
    // 15:05 and 09:07 in the 24-hour and the 12-hour cycle.
    const char* clock24;
    const char* clock12;
    const char* morning24;
    const char* morning12;
    // A day beyond tomorrow and yesterday, before " at " or " à ".
    const char* farDay;
    // Three days on and a week on, with the time of day in the 24-hour and the 12-hour cycle.
    const char* weekday24;
    const char* weekday12;
    const char* far24;
    const char* far12;
    // The share 0.42 as percent() writes it.
    const char* percent;
    // 1234567 as number() writes it.
    const char* number;
};

// Reads each column of LocaleForms from the live functions, in the same order as formsKept(). The
// far-day column is time() for a week on, with " at "/" à " and the trailing clock cut off. A "?"
// is put in front when that tail is missing, so the row cannot match. For the weekday and week-on
// columns, only the one for the system's cycle is filled and the other is left empty.
QStringList formsRead(const char* locale, const QDateTime& now) {
    const QDateTime afternoon(now.date(), QTime(15, 5));
    const QDateTime morning(now.date(), QTime(9, 7));
    const QDateTime threeDays = afternoon.addDays(3);
    // Seven days on is past forecastTime()'s six-day weekday range, so it reads as a date.
    const QDateTime week = afternoon.addDays(7);
    const QString time = NativeFormat::time(msOf(week), locale, now);
    const QString tail = NativeFormat::clock(week, locale);
    const QString at = NativeFormat::isFrench(locale) ? QStringLiteral(" à ") : QStringLiteral(" at ");
    // Without an argument, twentyFour() gives the system's cycle, which is what time() and
    // forecastTime() follow.
    const bool tf = NativeFormat::twentyFour();
    const QString forecastWeek = NativeFormat::forecastTime(msOf(threeDays), locale, now);
    const QString forecastFar = NativeFormat::forecastTime(msOf(week), locale, now);
    return {NativeFormat::twentyFour(locale) ? "true" : "false",
            NativeFormat::clock(afternoon, locale, true),
            NativeFormat::clock(afternoon, locale, false),
            NativeFormat::clock(morning, locale, true),
            NativeFormat::clock(morning, locale, false),
            time.endsWith(at + tail) ? time.chopped(at.size() + tail.size()) : "?" + time,
            tf ? forecastWeek : QString(),
            tf ? QString() : forecastWeek,
            tf ? forecastFar : QString(),
            tf ? QString() : forecastFar,
            NativeFormat::percent(0.42, locale),
            NativeFormat::number(1234567, locale)};
}

// Turns a kept row into the list formsRead() would give, blanking the same cycle column so both
// lists compare equal.
QStringList formsKept(const LocaleForms& row) {
    const bool tf = NativeFormat::twentyFour();
    return {row.twentyFour ? "true" : "false",
            QString::fromUtf8(row.clock24),
            QString::fromUtf8(row.clock12),
            QString::fromUtf8(row.morning24),
            QString::fromUtf8(row.morning12),
            QString::fromUtf8(row.farDay),
            tf ? QString::fromUtf8(row.weekday24) : QString(),
            tf ? QString() : QString::fromUtf8(row.weekday12),
            tf ? QString::fromUtf8(row.far24) : QString(),
            tf ? QString() : QString::fromUtf8(row.far12),
            QString::fromUtf8(row.percent),
            QString::fromUtf8(row.number)};
}

// A C++ literal of a text, with every character beyond ASCII escaped, so that a no-break space shows.
std::string literal(const QString& text) {
    std::string out = "\"";
    for (const char32_t c : text.toUcs4()) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
            out += char(c);
        else
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')).toStdString();
    }
    return out + "\"";
}

TEST(NativeFormat, EveryLocaleFormReadsAsItAlwaysHas) {
    // The 12-hour or 24-hour form of time() and forecastTime() follows the system locale, so only the column of the
    // system's cycle is compared; clock() gives both.
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0)); // a Monday
    // clang-format off
    const LocaleForms rows[] = {
        {"en", false,
         "15:05", "3:05\u202fPM", "09:07", "9:07\u202fAM", "Dec 21, 2026",
         "Thursday 15:05", "Thursday 3:05\u202fPM", "Dec 21, 2026 15:05", "Dec 21, 2026 3:05\u202fPM",
         "42%", "1,234,567"},
        {"en_US", false,
         "15:05", "3:05\u202fPM", "09:07", "9:07\u202fAM", "Dec 21, 2026",
         "Thursday 15:05", "Thursday 3:05\u202fPM", "Dec 21, 2026 15:05", "Dec 21, 2026 3:05\u202fPM",
         "42%", "1,234,567"},
        {"en-GB", true,
         "15:05", "3:05\u202fpm", "09:07", "9:07\u202fam", "21 Dec 2026",
         "Thursday 15:05", "Thursday 3:05\u202fpm", "21 Dec 2026 15:05", "21 Dec 2026 3:05\u202fpm",
         "42%", "1,234,567"},
        {"en_AU", false,
         "15:05", "3:05\u202fpm", "09:07", "9:07\u202fam", "21 Dec 2026",
         "Thursday 15:05", "Thursday 3:05\u202fpm", "21 Dec 2026 15:05", "21 Dec 2026 3:05\u202fpm",
         "42%", "1,234,567"},
        {"fr", true,
         "15:05", "3:05\u202fPM", "09:07", "9:07\u202fAM", "21 d\u00e9c. 2026",
         "jeudi 15:05", "jeudi 3:05\u202fPM", "21 d\u00e9c. 2026 15:05", "21 d\u00e9c. 2026 3:05\u202fPM",
         "42\u00a0%", "1\u202f234\u202f567"},
        {"fr_FR", true,
         "15:05", "3:05\u202fPM", "09:07", "9:07\u202fAM", "21 d\u00e9c. 2026",
         "jeudi 15:05", "jeudi 3:05\u202fPM", "21 d\u00e9c. 2026 15:05", "21 d\u00e9c. 2026 3:05\u202fPM",
         "42\u00a0%", "1\u202f234\u202f567"},
        {"fr-CA", true,
         "15 h 05", "3 h 05\u202fp.m.", "09 h 07", "9 h 07\u202fa.m.", "21 d\u00e9c. 2026",
         "jeudi 15 h 05", "jeudi 3 h 05\u202fp.m.", "21 d\u00e9c. 2026 15 h 05", "21 d\u00e9c. 2026 3 h 05\u202fp.m.",
         "42\u00a0%", "1\u00a0234\u00a0567"},
        {"fr_CH", true,
         "15:05", "3:05\u202fPM", "09:07", "9:07\u202fAM", "21 d\u00e9c. 2026",
         "jeudi 15:05", "jeudi 3:05\u202fPM", "21 d\u00e9c. 2026 15:05", "21 d\u00e9c. 2026 3:05\u202fPM",
         "42%", "1\u202f234\u202f567"},
        {"de_DE", true,
         "15:05", "3:05\u202fPM", "09:07", "9:07\u202fAM", "21.12.2026",
         "Donnerstag 15:05", "Donnerstag 3:05\u202fPM", "21.12.2026 15:05", "21.12.2026 3:05\u202fPM",
         "42\u00a0%", "1.234.567"},
        {"es_MX", true,
         "15:05", "3:05\u202fp.\u00a0m.", "09:07", "9:07\u202fa.\u00a0m.", "21 dic 2026",
         "jueves 15:05", "jueves 3:05\u202fp.\u00a0m.", "21 dic 2026 15:05", "21 dic 2026 3:05\u202fp.\u00a0m.",
         "42%", "1,234,567"},
        {"ja_JP", true,
         "15:05", "\u5348\u5f8c3:05", "9:07", "\u5348\u524d9:07", "2026/12/21",
         "\u6728\u66dc\u65e5 15:05", "\u6728\u66dc\u65e5 \u5348\u5f8c3:05", "2026/12/21 15:05", "2026/12/21 \u5348\u5f8c3:05",
         "42%", "1,234,567"},
        {"ko_KR", false,
         "15:05", "\uc624\ud6c4 3:05", "09:07", "\uc624\uc804 9:07", "2026. 12. 21.",
         "\ubaa9\uc694\uc77c 15:05", "\ubaa9\uc694\uc77c \uc624\ud6c4 3:05", "2026. 12. 21. 15:05", "2026. 12. 21. \uc624\ud6c4 3:05",
         "42%", "1,234,567"},
        {"zh_TW", false,
         "15:05", "\u4e0b\u53483:05", "09:07", "\u4e0a\u53489:07", "2026\u5e7412\u670821\u65e5",
         "\u661f\u671f\u56db 15:05", "\u661f\u671f\u56db \u4e0b\u53483:05", "2026\u5e7412\u670821\u65e5 15:05", "2026\u5e7412\u670821\u65e5 \u4e0b\u53483:05",
         "42%", "1,234,567"},
        {"ar_EG", false,
         "\u0661\u0665:\u0660\u0665", "\u0663:\u0660\u0665 \u0645", "\u0660\u0669:\u0660\u0667", "\u0669:\u0660\u0667 \u0635", "\u0662\u0661\u200f/\u0661\u0662\u200f/\u0662\u0660\u0662\u0666",
         "\u0627\u0644\u062e\u0645\u064a\u0633 \u0661\u0665:\u0660\u0665", "\u0627\u0644\u062e\u0645\u064a\u0633 \u0663:\u0660\u0665 \u0645", "\u0662\u0661\u200f/\u0661\u0662\u200f/\u0662\u0660\u0662\u0666 \u0661\u0665:\u0660\u0665", "\u0662\u0661\u200f/\u0661\u0662\u200f/\u0662\u0660\u0662\u0666 \u0663:\u0660\u0665 \u0645",
         "\u0664\u0662\u066a\u061c", "\u0661\u066c\u0662\u0663\u0664\u066c\u0665\u0666\u0667"},
        {"hi_IN", false,
         "15:05", "3:05 pm", "09:07", "9:07 am", "21 \u0926\u093f\u0938\u0970 2026",
         "\u0917\u0941\u0930\u0941\u0935\u093e\u0930 15:05", "\u0917\u0941\u0930\u0941\u0935\u093e\u0930 3:05 pm", "21 \u0926\u093f\u0938\u0970 2026 15:05", "21 \u0926\u093f\u0938\u0970 2026 3:05 pm",
         "42%", "12,34,567"},
    };
    // clang-format on
    for (const LocaleForms& row : rows) {
        // The table compares by exact list equality, and a matching row is skipped.
        const QStringList read = formsRead(row.locale, now);
        if (read == formsKept(row))
            continue;
        // On a mismatch, a replacement row is built, starting with the locale and the live
        // twentyFour value.
        std::string printed = std::string("{\"") + row.locale + "\", " + read[0].toStdString();
        // The cycle columns that formsRead() left empty are filled from the kept row, so the
        // printed row is complete and can be pasted back.
        const QStringList all = {read[1], read[2], read[3], read[4], read[5],
                                 read[6].isEmpty() ? QString::fromUtf8(row.weekday24) : read[6],
                                 read[7].isEmpty() ? QString::fromUtf8(row.weekday12) : read[7],
                                 read[8].isEmpty() ? QString::fromUtf8(row.far24) : read[8],
                                 read[9].isEmpty() ? QString::fromUtf8(row.far12) : read[9], read[10], read[11]};
        for (const QString& form : all)
            printed += ", " + literal(form);
        // ADD_FAILURE, not an assertion, so every mismatching locale is printed in one run.
        ADD_FAILURE() << row.locale << " now reads:\n" << printed << "},";
    }
}

// The pages of ICU's data library this process has in memory, in KiB.
qint64 icuDataResidentKiB() {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    // When smaps cannot be opened, the result is 0, and the release test below then stops at its
    // ASSERT.
    if (!smaps.open(QIODevice::ReadOnly))
        return 0;
    qint64 total = 0;
    bool icuData = false;
    // A mapping's line ("begin-end perms offset device inode path") is followed by its fields ("Rss: 12 kB").
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        // simplified() collapses runs of spaces, so the first word is either a mapping's address
        // range or a field name with a colon.
        const QList<QByteArray> words = line.simplified().split(' ');
        // A header line starts a new mapping, and whether it is ICU's data library is remembered
        // for the field lines that follow.
        if (!words.front().endsWith(':'))
            icuData = line.contains("libicudata");
        else if (icuData && words.front() == "Rss:" && words.size() > 1)
            total += words[1].toLongLong();
    }
    return total;
}

// Records the forms of six locales, then calls release() and expects fewer resident ICU pages. The
// already-built formatters must still read the same. After a second release, a new thread builds
// its forms afresh and must match as well.
TEST(NativeFormat, TheFormsReadTheSameOnceTheRestingProgramGaveICUsPagesBack) {
    const QDateTime now(QDate(2026, 12, 14), QTime(9, 0));
    const char* const locales[] = {"en_US", "fr_FR", "fr-CA", "ja_JP", "ar_EG", "hi_IN"};
    QList<QStringList> before;
    for (const char* locale : locales)
        before << formsRead(locale, now);
    const qint64 resident = icuDataResidentKiB();
    // ASSERT, because without a measurable residency the comparison after release() would mean
    // nothing.
    ASSERT_GT(resident, 0) << "ICU's data is not a library of this process";

    RestingMemory::release();
    EXPECT_LT(icuDataResidentKiB(), resident);
    // The formatters kept read the data again, and so do those another thread makes afresh from it.
    for (std::size_t i = 0; i < std::size(locales); ++i)
        EXPECT_EQ(formsRead(locales[i], now), before[i]) << locales[i];
    RestingMemory::release();
    QList<QStringList> fresh;
    // The thread is joined before fresh is compared, so the list is never touched from two threads
    // at once.
    std::thread([&] {
        for (const char* locale : locales)
            fresh << formsRead(locale, now);
    }).join();
    EXPECT_EQ(fresh, before);
}

TEST(NativeFormat, TheWordsFollowAChangeOfTimeZone) {
    // restore takes "TZ" and a lambda that formats the current time once with clock().
    const test::EnvironmentRestore restore("TZ", [] { NativeFormat::clock(QDateTime::currentDateTimeUtc(), "en"); });
    // Both moments are in UTC; the TZ variable alone decides which local day and hour they fall
    // on.
    const QDateTime noon(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
    const QDateTime late(QDate(2026, 12, 14), QTime(23, 30), Qt::UTC);

    qputenv("TZ", "Europe/London");
    // London is at UTC+0 in December, so 23:30 UTC stays 23:30.
    EXPECT_EQ(NativeFormat::clock(late, "fr_FR", true), "23:30");
    // Noon and 23:30 share one London day, so forecastTime() adds no prefix.
    EXPECT_EQ(NativeFormat::forecastTime(msOf(late), "en", noon), NativeFormat::clock(late, "en"));

    // Half past eleven in London is half past eight the next morning in Tokyo, where it is nine in the evening.
    qputenv("TZ", "Asia/Tokyo");
    EXPECT_EQ(NativeFormat::clock(late, "fr_FR", true), "08:30");
    EXPECT_EQ(NativeFormat::forecastTime(msOf(late), "en", noon), "tomorrow " + NativeFormat::clock(late, "en"));
    // time() follows the same zone and says "demain" for the Tokyo morning of the next day.
    EXPECT_EQ(NativeFormat::time(msOf(late), "fr_FR", noon), QStringLiteral("demain à ") + NativeFormat::clock(late, "fr_FR"));
}

} // namespace
} // namespace ombrix
