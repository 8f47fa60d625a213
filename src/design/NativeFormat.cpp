#include "design/NativeFormat.h"

#include "design/IcuText.h"
#include "design/NumberConversion.h"

#include <QHash>
#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace ombrix {

namespace {

constexpr double kSixDays = 518400; // seconds

QString bestPattern(const icu::Locale& locale, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status))
        return {};
    return qtText(pattern);
}

// The localized pattern for a skeleton; empty when the locale data give none. Making ICU's pattern generator costs
// about a millisecond, so each thread keeps the answers it has found; the locale data never change while we run.
QString patternFor(const icu::Locale& locale, const char* skeleton) {
    thread_local QHash<QByteArray, QString> found;
    const QByteArray key = QByteArray(locale.getName()) + '|' + skeleton;
    if (const auto known = found.constFind(key); known != found.cend())
        return *known;
    const QString pattern = bestPattern(locale, skeleton);
    found.insert(key, pattern);
    return pattern;
}

QString formatDate(const icu::UnicodeString& pattern, const icu::Locale& locale, UDate date) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(pattern, locale, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString text;
    formatter.format(date, text);
    return qtText(text);
}

QString mediumDate(const icu::Locale& locale, UDate date) {
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, locale));
    if (!formatter)
        return {};
    icu::UnicodeString text;
    formatter->format(date, text);
    return qtText(text);
}

// Days from now's calendar day to the moment's, in the system's time zone.
qint64 dayOffset(double moment, const QDateTime& now) {
    const QDate day = dateTimeOfMoment(moment).date();
    return now.toLocalTime().date().daysTo(day);
}

} // namespace

bool NativeFormat::isFrench(const QString& locale) { return locale.toLower().startsWith(QLatin1String("fr")); }

QString NativeFormat::consumed(double share, const QString& locale) {
    if (!std::isfinite(share) || share < 0)
        share = 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createPercentInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !formatter)
        return QString::number(std::round(share * 100), 'f', 0) + QLatin1Char('%');
    formatter->setMinimumFractionDigits(0);
    formatter->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    formatter->format(share, text);
    return qtText(text);
}

QString NativeFormat::percent(double share, const QString& locale) {
    return consumed(std::isnan(share) ? 1 : std::min(share, 1.0), locale);
}

bool NativeFormat::twentyFour() { return twentyFour(QLocale::system().name()); }

bool NativeFormat::twentyFour(const QString& systemLocale) {
    const QString pattern = patternFor(icuLocale(systemLocale), "j");
    return !pattern.contains(QLatin1Char('a'));
}

QString NativeFormat::clock(const QDateTime& date, const QString& locale, bool twentyFourHours) {
    const icu::Locale where = icuLocale(locale);
    const QString pattern = patternFor(where, twentyFourHours ? "Hmm" : "hmma");
    return formatDate(icuText(pattern), where, UDate(date.toMSecsSinceEpoch()));
}

QString NativeFormat::time(double moment, const QString& locale, const QDateTime& now) {
    moment = heldMoment(moment);
    const bool french = isFrench(locale);
    const QString clockTime = clock(dateTimeOfMoment(moment), locale, twentyFour());
    QString prefix;
    switch (dayOffset(moment, now)) {
    case 0:
        prefix = french ? QStringLiteral("aujourd’hui à ") : QStringLiteral("today at ");
        break;
    case 1:
        prefix = french ? QStringLiteral("demain à ") : QStringLiteral("tomorrow at ");
        break;
    case -1:
        prefix = french ? QStringLiteral("hier à ") : QStringLiteral("yesterday at ");
        break;
    default:
        prefix =
            mediumDate(icuLocale(locale), UDate(moment)) + (french ? QStringLiteral(" à ") : QStringLiteral(" at "));
        break;
    }
    return prefix + clockTime;
}

QString NativeFormat::forecastTime(double moment, const QString& locale, const QDateTime& now) {
    moment = heldMoment(moment);
    const QString clockTime = clock(dateTimeOfMoment(moment), locale, twentyFour());
    const qint64 days = dayOffset(moment, now);
    if (days == 0)
        return clockTime;
    if (days == 1)
        return (isFrench(locale) ? QStringLiteral("demain ") : QStringLiteral("tomorrow ")) + clockTime;
    const icu::Locale where = icuLocale(locale);
    const double ahead = (moment - double(now.toMSecsSinceEpoch())) / 1000;
    const QString datePart = ahead > 0 && ahead < kSixDays ? formatDate(icu::UnicodeString("EEEE"), where, moment)
                                                           : mediumDate(where, UDate(moment));
    return datePart + QLatin1Char(' ') + clockTime;
}

QString NativeFormat::count(qint64 n, const QString& singular, const QString& plural) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? singular : plural);
}

QString NativeFormat::duration(double until, double now, bool french) {
    Q_UNUSED(french); // both languages write "min" and "h"
    // A span that is not a number reads like one already over; a huge one is held at the integer's end.
    const qint64 minutes = saturatedInt64(std::ceil((until - now) / 60000), 0);
    if (minutes < 1)
        return QStringLiteral("1 min");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min");
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (rest != 0)
        return QString::number(hours) + QStringLiteral(" h ") + QString::number(rest);
    return QString::number(hours) + QStringLiteral(" h");
}

QString NativeFormat::number(double value, const QString& locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(icu::NumberFormat::createInstance(icuLocale(locale), status));
    if (U_SUCCESS(status) && formatter) {
        formatter->setMaximumFractionDigits(0);
        icu::UnicodeString text;
        formatter->format(value, text);
        if (!text.isEmpty())
            return qtText(text);
    }
    return QString::number(saturatedInt64(value));
}

} // namespace ombrix
