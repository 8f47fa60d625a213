#include "design/NativeFormat.h"

#include "design/IcuText.h"
#include "design/NumberConversion.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace ombrix {

namespace {

constexpr double kSixDays = 518400; // seconds

// Making an ICU formatter or pattern generator costs from tens of microseconds to a millisecond, and a formatter is
// not safe to share between threads, so each thread keeps what it has made, by locale and form. The locale data and
// ICU's time zone never change while we run. Locale identifiers come from the engine, so only a few are kept.
template <typename Made>
class Kept {
public:
    template <typename Make>
    Made& get(const QString& key, Make&& make) {
        if (const auto found = m_made.find(key); found != m_made.end())
            return found->second;
        if (m_made.size() >= kKeptForms)
            m_made.clear();
        return m_made.emplace(key, make()).first->second;
    }

private:
    static constexpr std::size_t kKeptForms = 16;
    std::map<QString, Made> m_made;
};

QString formKey(const QString& locale, const char* form) { return locale + QLatin1Char('|') + QLatin1String(form); }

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

// The localized pattern for a skeleton; empty when the locale data give none.
QString patternFor(const QString& locale, const char* skeleton) {
    thread_local Kept<QString> found;
    return found.get(formKey(locale, skeleton), [&] { return bestPattern(icuLocale(locale), skeleton); });
}

// A formatter of the locale's dates by a pattern; none when ICU cannot make one.
icu::DateFormat* patternFormat(const QString& locale, const char* form, const QString& pattern) {
    thread_local Kept<std::unique_ptr<icu::DateFormat>> made;
    return made
        .get(formKey(locale, form),
             [&]() -> std::unique_ptr<icu::DateFormat> {
                 UErrorCode status = U_ZERO_ERROR;
                 auto formatter = std::make_unique<icu::SimpleDateFormat>(icuText(pattern), icuLocale(locale), status);
                 if (U_FAILURE(status))
                     return nullptr;
                 return formatter;
             })
        .get();
}

icu::DateFormat* mediumDateFormat(const QString& locale) {
    thread_local Kept<std::unique_ptr<icu::DateFormat>> made;
    return made
        .get(locale,
             [&] {
                 return std::unique_ptr<icu::DateFormat>(
                     icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icuLocale(locale)));
             })
        .get();
}

// A formatter of whole numbers, or of whole percentages; none when ICU cannot make one.
icu::NumberFormat* wholeNumberFormat(const QString& locale, bool percent) {
    thread_local Kept<std::unique_ptr<icu::NumberFormat>> made;
    return made
        .get(formKey(locale, percent ? "%" : "#"),
             [&]() -> std::unique_ptr<icu::NumberFormat> {
                 UErrorCode status = U_ZERO_ERROR;
                 std::unique_ptr<icu::NumberFormat> formatter(
                     percent ? icu::NumberFormat::createPercentInstance(icuLocale(locale), status)
                             : icu::NumberFormat::createInstance(icuLocale(locale), status));
                 if (U_FAILURE(status) || !formatter)
                     return nullptr;
                 if (percent)
                     formatter->setMinimumFractionDigits(0);
                 formatter->setMaximumFractionDigits(0);
                 return formatter;
             })
        .get();
}

QString formatDate(const icu::DateFormat* formatter, UDate date) {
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
    const icu::NumberFormat* formatter = wholeNumberFormat(locale, true);
    if (!formatter)
        return QString::number(std::round(share * 100), 'f', 0) + QLatin1Char('%');
    icu::UnicodeString text;
    formatter->format(share, text);
    return qtText(text);
}

QString NativeFormat::percent(double share, const QString& locale) {
    return consumed(std::isnan(share) ? 1 : std::min(share, 1.0), locale);
}

bool NativeFormat::twentyFour() { return twentyFour(QLocale::system().name()); }

bool NativeFormat::twentyFour(const QString& systemLocale) {
    return !patternFor(systemLocale, "j").contains(QLatin1Char('a'));
}

QString NativeFormat::clock(const QDateTime& date, const QString& locale, bool twentyFourHours) {
    const char* skeleton = twentyFourHours ? "Hmm" : "hmma";
    return formatDate(patternFormat(locale, skeleton, patternFor(locale, skeleton)), UDate(date.toMSecsSinceEpoch()));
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
        prefix = formatDate(mediumDateFormat(locale), UDate(moment)) +
                 (french ? QStringLiteral(" à ") : QStringLiteral(" at "));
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
    const double ahead = (moment - double(now.toMSecsSinceEpoch())) / 1000;
    const QString datePart = ahead > 0 && ahead < kSixDays
                                 ? formatDate(patternFormat(locale, "EEEE", QStringLiteral("EEEE")), UDate(moment))
                                 : formatDate(mediumDateFormat(locale), UDate(moment));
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
    if (const icu::NumberFormat* formatter = wholeNumberFormat(locale, false)) {
        icu::UnicodeString text;
        formatter->format(value, text);
        if (!text.isEmpty())
            return qtText(text);
    }
    return QString::number(saturatedInt64(value));
}

} // namespace ombrix
