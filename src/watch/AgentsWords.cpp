/*
 * Turns values from an agents frame into display text, in French or English. Sizes go through
 * bytes, which picks megabytes or gigabytes and formats the number with ICU formatters cached per
 * thread, keyed by locale and number of fraction digits. Processor use is handed to NativeFormat.
 * The engine's fixed words for session states and refusal reasons map to sentences. Unknown words
 * map to nothing for states and to a general sentence for refusals.
 */
#include "watch/AgentsWords.h"

#include "design/IcuText.h"
#include "design/NativeFormat.h"
#include "foundation/NumberConversion.h"
#include "watch/WaitingWords.h"

#include <unicode/numfmt.h>

#include <map>
#include <memory>

namespace ombrix {

namespace {

const QString kAgentsSeparator = QStringLiteral(" · ");
constexpr double kMebibyte = 1'048'576;
// Gigabytes take over at 1000 MiB, not 1024, so that no size reads as four digits of megabytes.
constexpr double kGigabytesFrom = 1000;
// From 100 GiB on, a fraction digit says nothing worth its room.
constexpr double kWholeGigabytesFrom = 102'400;
// The longest name or account a session title takes, as passed to WaitingWords::clipped.
constexpr int kTitleLimit = 34;
// Gauge tone thresholds: from 90% of the machine's memory the tone is out, from 70% it is soon,
// below that calm.
constexpr double kOutShare = 0.9;
constexpr double kSoonShare = 0.7;

// An exact, case-sensitive comparison with one of the engine's ASCII words.
bool isWord(const QString& text, const char* word) { return text == QLatin1String(word); }

// The value with at most `fractionDigits` digits, no grouping, rounded half to even; the truncated whole part when
// the locale's formatter gives nothing.
QString decimal(double value, int fractionDigits, const QString& locale) {
    // Making the formatter costs far more than using it, and a formatter is not safe to share between threads. The
    // locales come from the engine, so only a few forms are kept.
    constexpr std::size_t kKeptForms = 16;
    thread_local std::map<std::pair<QString, int>, std::unique_ptr<icu::NumberFormat>> kept;
    // When the cache is full and the form asked for is new, every formatter is dropped instead of
    // one being evicted. With 16 forms kept, a 17th clears the cache and starts it again with one
    // form. A form already kept never triggers the clear.
    if (kept.size() >= kKeptForms && !kept.contains({locale, fractionDigits}))
        kept.clear();
    // operator[] inserts an empty slot for a new key. If creation fails, the slot stays empty, so
    // the next call for that form tries again.
    auto& formatter = kept[{locale, fractionDigits}];
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        formatter.reset(icu::NumberFormat::createInstance(icuLocale(locale), status));
        // A failure status discards even a non-null result, so only a formatter made without error
        // is used.
        if (U_FAILURE(status))
            formatter.reset();
        if (formatter) {
            formatter->setGroupingUsed(false);
            // With no minimum, trailing zeros drop. With one digit in an English locale, 2.0 reads
            // "2" and 2.25 reads "2.2", because the tie rounds to even.
            formatter->setMinimumFractionDigits(0);
            formatter->setMaximumFractionDigits(fractionDigits);
            formatter->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
        }
    }
    if (formatter) {
        icu::UnicodeString text;
        formatter->format(value, text);
        if (!text.isEmpty())
            return qtText(text);
    }
    // This fallback is also taken when the formatter returns empty text.
    return QString::number(saturatedInt64(value));
}

QString processes(qint64 n, bool french) {
    // French uses the same word for one process and for many.
    return french ? NativeFormat::count(n, QStringLiteral("processus"), QStringLiteral("processus"))
                  : NativeFormat::count(n, QStringLiteral("process"), QStringLiteral("processes"));
}

} // namespace

QString AgentsWords::bytes(double bytes, bool french, const QString& locale) {
    // All units here are 1024-based. Exactly 1000 MiB is 0.9765625 GiB, which rounds to one digit
    // and reads "1 GB". From 102400 MiB (100 GiB) on, 150.6 GiB reads "151 GB".
    const double mebibytes = bytes / kMebibyte;
    // The unit is chosen before rounding: 999.99 MiB reads 1000 MB.
    if (mebibytes >= kGigabytesFrom)
        return decimal(mebibytes / 1024, mebibytes < kWholeGigabytesFrom ? 1 : 0, locale) +
               (french ? QStringLiteral(" Go") : QStringLiteral(" GB"));
    return decimal(mebibytes, 0, locale) + (french ? QStringLiteral(" Mo") : QStringLiteral(" MB"));
}

QString AgentsWords::cpu(double percent, const QString& locale) {
    // Percent becomes a fraction for NativeFormat::consumed, so 150 is passed as 1.5.
    return NativeFormat::consumed(percent / 100, locale);
}

std::optional<MenuRowContent::Gauge> AgentsWords::share(const AgentsFrame& frame) {
    // No gauge for an unread frame, an unknown or non-positive machine size (which also keeps the
    // division below away from zero), or a frame with no session.
    if (!frame.read || frame.machineBytes <= 0 || frame.total.sessions < 1)
        return std::nullopt;
    using Tone = MenuRowContent::Gauge::Tone;
    // Not held at 1: sessions that take more than the machine has show as such.
    const double share = frame.total.bytes / frame.machineBytes;
    // 7 GiB used of 8 GiB is 0.875, which gives soon; exactly 0.9 is already out.
    const Tone tone = share >= kOutShare ? Tone::out : share >= kSoonShare ? Tone::soon : Tone::calm;
    return MenuRowContent::Gauge{share, tone};
}

QString AgentsWords::memory(const AgentsFrame& frame, bool french, const QString& locale) {
    return bytes(frame.total.bytes, french, locale) + (french ? QStringLiteral(" sur ") : QStringLiteral(" of ")) +
           bytes(frame.machineBytes, french, locale);
}

QString AgentsWords::project(const AgentProject& project, bool french) {
    // The engine's name is used as it is; only a missing name gets the fixed title.
    if (project.name)
        return *project.name;
    return french ? QStringLiteral("Sans dossier") : QStringLiteral("No folder");
}

QString AgentsWords::session(const AgentSession& session) {
    // The name wins over the account. Either one is clipped to kTitleLimit before it is joined to
    // the label; the label itself is never clipped.
    if (session.name)
        return session.label + kAgentsSeparator + WaitingWords::clipped(*session.name, kTitleLimit);
    if (session.account)
        return session.label + kAgentsSeparator + WaitingWords::clipped(*session.account, kTitleLimit);
    return session.label;
}

std::optional<QString> AgentsWords::state(const std::optional<QString>& state, bool french) {
    if (!state)
        return std::nullopt;
    if (isWord(*state, "working"))
        return french ? QStringLiteral("Au travail") : QStringLiteral("Working");
    if (isWord(*state, "prompt"))
        return french ? QStringLiteral("À son invite") : QStringLiteral("At its prompt");
    if (isWord(*state, "waiting"))
        return french ? QStringLiteral("Attend") : QStringLiteral("Waiting");
    // Any other word gives no state text, so the session line leaves the state out.
    return std::nullopt;
}

AgentsWords::Heading AgentsWords::leftovers(const AgentsFrame::Leftovers& leftovers, bool french,
                                            const QString& locale) {
    // With no leftover processes the heading is tidy and has no subtitle, whatever bytes or items
    // the record holds.
    if (leftovers.processes < 1)
        return {french ? QStringLiteral("Tout est rangé") : QStringLiteral("All tidy"), std::nullopt};
    return {french ? QStringLiteral("Restes de sessions finies") : QStringLiteral("Left by ended sessions"),
            processes(leftovers.processes, french) + kAgentsSeparator + bytes(leftovers.bytes, french, locale)};
}

QString AgentsWords::refusal(const QString& reason, bool french) {
    if (isWord(reason, "changed"))
        return french ? QStringLiteral("il a changé depuis la lecture")
                      : QStringLiteral("it changed since the reading");
    if (isWord(reason, "gone"))
        return french ? QStringLiteral("il était déjà parti") : QStringLiteral("it was already gone");
    if (isWord(reason, "survived"))
        return french ? QStringLiteral("il tourne encore") : QStringLiteral("it is still running");
    if (isWord(reason, "kept"))
        return french ? QStringLiteral("laissé exprès (REAPER_KEEP)") : QStringLiteral("left on purpose (REAPER_KEEP)");
    // These two reasons share one sentence.
    if (isWord(reason, "live-session") || isWord(reason, "session-tool"))
        return french ? QStringLiteral("une session vivante le tient") : QStringLiteral("a running session holds it");
    // Any other reason, including an empty one, gets this general sentence.
    return french ? QStringLiteral("il n’est pas à arrêter") : QStringLiteral("it is not one to stop");
}

QString AgentsWords::goodbye(const AgentsFrame::Goodbye& goodbye, bool french, const QString& locale) {
    QStringList parts;
    // A zero stopped count adds no part; if nothing was refused either, the result is an empty
    // string.
    if (goodbye.stopped != 0)
        parts << (french ? QStringLiteral("Arrêté : ") : QStringLiteral("Stopped: ")) +
                     processes(goodbye.stopped, french) + QStringLiteral(", ") + bytes(goodbye.bytes, french, locale) +
                     (french ? QStringLiteral(" rendus") : QStringLiteral(" freed"));
    if (!goodbye.refused.isEmpty()) {
        const auto& first = goodbye.refused.first();
        // Only the first refusal is spelled out and the rest are counted. Three refusals end in
        // "(and 2 more)"; French picks "autre" or "autres" by that count.
        const qint64 others = goodbye.refused.size() - 1;
        QString part = (french ? QStringLiteral("Rien arrêté pour ") : QStringLiteral("Nothing stopped for ")) +
                       first.means + (french ? QStringLiteral(" : ") : QStringLiteral(": ")) +
                       refusal(first.reason, french);
        if (others > 0) {
            if (french)
                part += QStringLiteral(" (et ") + QString::number(others) +
                        (others > 1 ? QStringLiteral(" autres)") : QStringLiteral(" autre)"));
            else
                part += QStringLiteral(" (and ") + QString::number(others) + QStringLiteral(" more)");
        }
        parts << part;
    }
    // When processes were both stopped and refused, the two parts are joined by the separator, the
    // stopped part first.
    return parts.join(kAgentsSeparator);
}

} // namespace ombrix
