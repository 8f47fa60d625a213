#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace ombrix {

// Numbers and moments as the user reads them, in French or English. Every function is pure: the caller passes the
// locale identifier (such as "fr_FR" or "en"); the locale data come from ICU, whose formatters each thread keeps
// per locale, and the calendar and time zone are the system's. Moments are epoch milliseconds; shares are fractions.
class NativeFormat {
public:
    // A share as a whole percentage, held at 100 percent.
    static QString percent(double share, const QString& locale);
    // A share as a whole percentage, in full; not a finite number or below zero reads as 0 percent.
    static QString consumed(double share, const QString& locale);

    // Whether the system locale (not the page's) prefers a 24-hour clock. Read afresh on every call.
    static bool twentyFour();
    static bool twentyFour(const QString& systemLocale);

    // The time of day in the locale's form, with a day-period marker in the 12-hour case.
    static QString clock(const QDateTime& date, const QString& locale, bool twentyFourHours = twentyFour());
    // The moment relative to today, with its time of day: "today at 3:05 PM", "hier à 09:12".
    static QString time(double moment, const QString& locale, const QDateTime& now = QDateTime::currentDateTime());
    // A short forecast of a moment: the time alone today, "tomorrow" and the time, the weekday within six days.
    static QString forecastTime(double moment, const QString& locale,
                                const QDateTime& now = QDateTime::currentDateTime());
    // The number in plain decimal form and the noun: singular for exactly 1, plural for anything else.
    static QString count(qint64 n, const QString& singular, const QString& plural);
    // Whole minutes, or hours and minutes, from now until `until`, rounded up and at least one minute.
    // Both languages read the same.
    static QString duration(double until, double now, bool french);
    // The value as a grouped whole number.
    static QString number(double value, const QString& locale);

    // French wording is used when the identifier, lower-cased, begins with "fr".
    static bool isFrench(const QString& locale);
};

} // namespace ombrix
