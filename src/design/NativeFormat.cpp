#include "design/NativeFormat.h"

#include "design/IcuText.h"
#include "foundation/LocalZone.h"
#include "foundation/NumberConversion.h"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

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

QString formatDate(const icu::DateFormat* formatter, UDate date);

// What the wording of one locale needs of ICU, each made when first asked for. A formatter answers none when ICU
// cannot make it; a pattern is empty when the locale data give none.
class LocaleForms {
public:
    explicit LocaleForms(const QString& identifier) : m_locale(icuLocale(identifier)) {}

    // The locale's preferred hour cycle, as a pattern.
    const QString& hourPattern() {
        if (!m_hourPattern)
            m_hourPattern = bestPattern(m_locale, "j");
        return *m_hourPattern;
    }

    icu::DateFormat* clock(bool twentyFourHours) {
        auto& made = m_clock[twentyFourHours ? 1 : 0];
        if (!made)
            made = patternFormat(clockPattern(twentyFourHours));
        return made->get();
    }

    // The weekday or the medium date, a space and the time of day, in one pattern: one formatting instead of two,
    // with the same text. None when the medium date has no pattern to join.
    icu::DateFormat* datedClock(bool weekday, bool twentyFourHours) {
        auto& made = m_datedClock[weekday ? 1 : 0][twentyFourHours ? 1 : 0];
        if (!made) {
            made = std::unique_ptr<icu::DateFormat>();
            QString datePattern = QStringLiteral("EEEE");
            if (!weekday) {
                const auto* medium = dynamic_cast<const icu::SimpleDateFormat*>(mediumDate());
                icu::UnicodeString pattern;
                if (medium)
                    medium->toPattern(pattern);
                datePattern = medium ? qtText(pattern) : QString();
            }
            if (!datePattern.isEmpty())
                made = patternFormat(datePattern + QLatin1Char(' ') + clockPattern(twentyFourHours));
        }
        return made->get();
    }

    // The text of `date` as `formatter`, one of these forms, words it. A form words a moment the same way as long as
    // it lives (a change of time zone drops every form), and an engine names the same few moments frame after frame.
    QString worded(const icu::DateFormat* formatter, UDate date) {
        for (const Worded& known : m_worded)
            if (known.formatter == formatter && known.date == date)
                return known.text;
        QString text = formatDate(formatter, date);
        m_worded[m_nextWorded] = Worded{formatter, date, text};
        m_nextWorded = (m_nextWorded + 1) % std::size(m_worded);
        return text;
    }

    icu::DateFormat* weekday() {
        if (!m_weekday)
            m_weekday = patternFormat(QStringLiteral("EEEE"));
        return m_weekday->get();
    }

    icu::DateFormat* mediumDate() {
        if (!m_mediumDate)
            m_mediumDate.emplace(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, m_locale));
        return m_mediumDate->get();
    }

    // Whole numbers, or whole percentages.
    icu::NumberFormat* whole(bool percent) {
        auto& made = m_whole[percent ? 1 : 0];
        if (!made) {
            UErrorCode status = U_ZERO_ERROR;
            std::unique_ptr<icu::NumberFormat> formatter(
                percent ? icu::NumberFormat::createPercentInstance(m_locale, status)
                        : icu::NumberFormat::createInstance(m_locale, status));
            if (U_FAILURE(status))
                formatter.reset();
            if (formatter) {
                if (percent)
                    formatter->setMinimumFractionDigits(0);
                formatter->setMaximumFractionDigits(0);
            }
            made = std::move(formatter);
        }
        return made->get();
    }

private:
    const QString& clockPattern(bool twentyFourHours) {
        auto& found = m_clockPattern[twentyFourHours ? 1 : 0];
        if (!found)
            found = bestPattern(m_locale, twentyFourHours ? "Hmm" : "hmma");
        return *found;
    }

    std::unique_ptr<icu::DateFormat> patternFormat(const QString& pattern) const {
        UErrorCode status = U_ZERO_ERROR;
        auto formatter = std::make_unique<icu::SimpleDateFormat>(icuText(pattern), m_locale, status);
        if (U_FAILURE(status))
            return nullptr;
        return formatter;
    }

    icu::Locale m_locale;
    std::optional<QString> m_hourPattern;
    std::optional<QString> m_clockPattern[2];
    std::optional<std::unique_ptr<icu::DateFormat>> m_clock[2];
    std::optional<std::unique_ptr<icu::DateFormat>> m_weekday;
    std::optional<std::unique_ptr<icu::DateFormat>> m_mediumDate;
    std::optional<std::unique_ptr<icu::DateFormat>> m_datedClock[2][2];
    std::optional<std::unique_ptr<icu::NumberFormat>> m_whole[2];
    struct Worded {
        const icu::DateFormat* formatter = nullptr;
        UDate date = 0;
        QString text;
    };
    Worded m_worded[8];
    std::size_t m_nextWorded = 0;
};

// ICU reads the system's time zone once, and each formatter keeps the zone it was made in. When the zone changes,
// ICU is given the new one, once for all threads.
void followZone(quint64 generation) {
    static std::mutex mutex;
    static quint64 followed = 0;
    const std::lock_guard lock(mutex);
    if (followed >= generation)
        return;
    icu::TimeZone::adoptDefault(icu::TimeZone::detectHostTimeZone());
    followed = generation;
}

// Making an ICU formatter or pattern generator costs from tens of microseconds to a millisecond, and a formatter is
// not safe to share between threads, so each thread keeps the forms of the locales it has worded, until the time
// zone changes. The locale data never change while we run. Locale identifiers come from the engine, so only a few
// are kept; the forms found stay valid until the next call.
LocaleForms& formsOf(const QString& locale) {
    constexpr std::size_t kKeptLocales = 8;
    thread_local std::map<QString, LocaleForms> kept;
    thread_local quint64 zone = 0;
    if (const quint64 now = LocalZone::generation(); now != zone) {
        followZone(now);
        kept.clear();
        zone = now;
    }
    if (const auto found = kept.find(locale); found != kept.end())
        return found->second;
    if (kept.size() >= kKeptLocales)
        kept.clear();
    return kept.try_emplace(locale, locale).first->second;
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
    return LocalZone::dayOf(double(now.toMSecsSinceEpoch())).daysTo(LocalZone::dayOf(moment));
}

// Whether the moment lies after now and less than six days ahead, for a moment `days` calendar days from now's.
// The day count settles it away from both edges, since a clock change moves the span by less than a day; near
// them the span is measured, which costs more than the rest of the wording (now's local time is converted back).
bool withinSixDays(double moment, qint64 days, const QDateTime& now) {
    if (days >= 2 && days <= 4)
        return true;
    if (days <= -2 || days >= 8)
        return false;
    const double ahead = (moment - double(now.toMSecsSinceEpoch())) / 1000;
    return ahead > 0 && ahead < kSixDays;
}

// The time of day of a held moment, as `clock` words it.
QString clockAt(double moment, const QString& locale, bool twentyFourHours) {
    LocaleForms& forms = formsOf(locale);
    return forms.worded(forms.clock(twentyFourHours), UDate(double(qint64(moment))));
}

} // namespace

bool NativeFormat::isFrench(const QString& locale) { return locale.toLower().startsWith(QLatin1String("fr")); }

QString NativeFormat::consumed(double share, const QString& locale) {
    if (!std::isfinite(share) || share < 0)
        share = 0;
    const icu::NumberFormat* formatter = formsOf(locale).whole(true);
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
    return !formsOf(systemLocale).hourPattern().contains(QLatin1Char('a'));
}

QString NativeFormat::clock(const QDateTime& date, const QString& locale, bool twentyFourHours) {
    return clockAt(double(date.toMSecsSinceEpoch()), locale, twentyFourHours);
}

QString NativeFormat::time(double moment, const QString& locale, const QDateTime& now) {
    moment = heldMoment(moment);
    const bool french = isFrench(locale);
    const QString clockTime = clockAt(moment, locale, twentyFour());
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
        prefix = formatDate(formsOf(locale).mediumDate(), UDate(moment)) +
                 (french ? QStringLiteral(" à ") : QStringLiteral(" at "));
        break;
    }
    return prefix + clockTime;
}

QString NativeFormat::forecastTime(double moment, const QString& locale, const QDateTime& now) {
    moment = heldMoment(moment);
    const bool twentyFourHours = twentyFour();
    const qint64 days = dayOffset(moment, now);
    if (days == 0)
        return clockAt(moment, locale, twentyFourHours);
    if (days == 1)
        return (isFrench(locale) ? QStringLiteral("demain ") : QStringLiteral("tomorrow ")) +
               clockAt(moment, locale, twentyFourHours);
    const bool weekday = withinSixDays(moment, days, now);
    LocaleForms& forms = formsOf(locale);
    if (const icu::DateFormat* both = forms.datedClock(weekday, twentyFourHours))
        return forms.worded(both, UDate(double(qint64(moment))));
    const QString datePart = weekday ? formatDate(formsOf(locale).weekday(), UDate(moment))
                                     : formatDate(formsOf(locale).mediumDate(), UDate(moment));
    return datePart + QLatin1Char(' ') + clockAt(moment, locale, twentyFourHours);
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
    if (const icu::NumberFormat* formatter = formsOf(locale).whole(false)) {
        icu::UnicodeString text;
        formatter->format(value, text);
        if (!text.isEmpty())
            return qtText(text);
    }
    return QString::number(saturatedInt64(value));
}

} // namespace ombrix
