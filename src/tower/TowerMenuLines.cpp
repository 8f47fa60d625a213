/*
 * Words the tower menu's plain text: the top line with its sprite, the phrase for how long an
 * agent kind holds, an account row's content, the gain of a suggested move, and the menu's height
 * in points. Each reads the store for its language and locale and picks French or English. The
 * account and gain functions also lower an optional `changes` moment to the earliest future time
 * at which their answer would read differently, so the caller can build again then; a null pointer
 * skips that. The top line tries its cases in a fixed order, and the first that applies wins.
 */
#include "tower/TowerMenu.h"

#include "design/NativeFormat.h"
#include "foundation/LocalZone.h"
#include "tower/TowerWords.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

// Both texts are read as UTF-8, so the French accents and typographic apostrophes keep their
// characters.
QString pick(bool french, const char* inFrench, const char* inEnglish) {
    return QString::fromUtf8(french ? inFrench : inEnglish);
}

// Only the moment counts: the words ask the zone for its day themselves, where a local date and time has the C
// library read the zone's file again for each row.
QDateTime dateOf(double now) { return LocalZone::instantOf(now); }

// Both wall standings count as at the wall; any other standing is read from its bound window.
bool isWall(const QString& standing) { return standing == u"wall" || standing == u"wall-with-relief"; }

// An answer read against `now` changes again at `moment`.
void changesAt(double* changes, double moment, double now) {
    // A moment at or before now cannot change the answer again, so only a later one counts, and
    // the minimum keeps the earliest. Example: *changes 5000, moment 3000, now 1000 gives 3000.
    if (changes && moment > now)
        *changes = std::min(*changes, moment);
}

} // namespace

TowerMenu::Line TowerMenu::line(const std::optional<ServiceFrame>& service, const AccountsStore& store,
                                const std::optional<TowerFrame>& frame, const WaitingFrame& waiting,
                                const std::optional<AgentsFrame>& agents, double now) {
    const bool french = store.french();
    const QString locale = store.locale();
    // A stopped background wins over every other case, even a store that has no page yet.
    if (service && service->off())
        return {Pixels::asleep(),
                pick(french, "Omb dort : l’arrière-plan est éteint", "Omb is asleep: background off")};
    // Without a page, only an error notice while no load is under way reads as a failure; a load
    // in progress still reads as reading.
    if (!store.state()) {
        if (store.notice() && store.notice()->error && !store.loading())
            return {Pixels::out(), pick(french, "Lecture des comptes impossible", "Could not load accounts")};
        return {Pixels::calm(), pick(french, "Lecture de vos comptes…", "Reading your accounts…")};
    }

    // Every session that is not asking counts as finished. Example: 5 sessions, 2 asking reads "2
    // sessions need you, 3 finished".
    const qsizetype asking = waiting.asking().size();
    const qsizetype finished = waiting.sessions.size() - asking;
    if (asking >= 1) {
        QString text = asking == 1
                           ? pick(french, "Une session vous demande", "A session needs you")
                           : QString::number(asking) + pick(french, " sessions vous demandent", " sessions need you");
        if (finished >= 1)
            text += QStringLiteral(", ") + (finished == 1
                                                ? pick(french, "1 a fini", "1 finished")
                                                : QString::number(finished) + pick(french, " ont fini", " finished"));
        return {Pixels::waiting(), text};
    }
    // Reached only when nobody is asking.
    if (finished >= 1) {
        return {Pixels::calm(),
                finished == 1 ? pick(french, "Une session a fini", "A session finished")
                              : QString::number(finished) + pick(french, " sessions ont fini", " sessions finished")};
    }
    // The kinds are checked only after the waiting sessions, so sessions are still told before any
    // account exists.
    if (store.kinds().isEmpty())
        return {Pixels::calm(),
                pick(french, "Ajoutez un compte pour suivre vos agents", "Add an account to follow your agents")};

    if (frame) {
        const TowerFrame::Reading reading = frame->reading(now);
        const TowerAgent* focus = nullptr;
        // The focus is the first agent whose kind matches the frame's focus; with no match it
        // stays null and both tone cases are skipped.
        if (frame->focus) {
            for (const auto& agent : frame->agents) {
                if (agent.kind == *frame->focus) {
                    focus = &agent;
                    break;
                }
            }
        }
        // Without a return time the line stops at "is out".
        if (focus && reading.tone == u"out") {
            QString text = focus->label + pick(french, " au mur", " is out");
            if (focus->backAt)
                text += pick(french, " · de retour ", " · back ") +
                        TowerWords::when(*focus->backAt, french, locale, dateOf(now));
            return {Pixels::out(), text};
        }
        if (focus && reading.tone == u"soon") {
            return {Pixels::soon(), focus->label + pick(french, " tient jusqu’à ", " lasts until ") +
                                        (focus->wallAt ? NativeFormat::forecastTime(*focus->wallAt, locale, dateOf(now))
                                                       : pick(french, "ce soir", "tonight"))};
        }
        // The staleness test comes after the tone cases, so a focused kind that is out or near its
        // wall is still told from an old frame.
        if (now - frame->at > TowerFrame::freshMs)
            return {Pixels::calm(), pick(french, "Lecture ancienne · ", "Older reading · ") +
                                        NativeFormat::time(frame->at, locale, dateOf(now))};
    }

    // The agents frame counts the working sessions when there is one, even when it counts none.
    qint64 working = 0;
    // With an agents frame its working sessions are counted even when there are none; only without
    // one do the tower frame's per-agent running counts stand in.
    if (agents) {
        for (const auto& project : agents->projects)
            for (const auto& session : project.sessions)
                if (session.state == QStringLiteral("working"))
                    ++working;
    } else if (frame) {
        for (const auto& agent : frame->agents)
            working += agent.running;
    }
    QString text = pick(french, "Tout va bien", "All good");
    // Example: one working session reads "All good · 1 session working"; none leaves "All good".
    if (working >= 1)
        text += QStringLiteral(" · ") +
                (working == 1 ? pick(french, "1 session au travail", "1 session working")
                              : QString::number(working) + pick(french, " sessions au travail", " sessions working"));
    return {Pixels::calm(), text};
}

// A stale reading wins over the tone; then out (with its return time when known), unknown, no wall
// time (available), and last the wall time.
QString TowerMenu::holds(const TowerAgent& agent, bool fresh, bool french, const QString& locale, double now) {
    if (!fresh)
        return pick(french, "lecture ancienne", "older reading");
    if (agent.tone == u"out") {
        if (!agent.backAt)
            return pick(french, "au mur", "out");
        return pick(french, "de retour ", "back ") + TowerWords::when(*agent.backAt, french, locale, dateOf(now));
    }
    if (agent.tone == u"unknown")
        return pick(french, "non mesuré", "not measured");
    if (!agent.wallAt)
        return pick(french, "disponible", "available");
    return pick(french, "tient jusqu’à ", "lasts until ") +
           NativeFormat::forecastTime(*agent.wallAt, locale, dateOf(now));
}

// The states are tried in order: warming, then a failed reading, then no sign-in or a refusal, and
// only then the window's gauge or the wall.
MenuRowContent TowerMenu::account(const AccountView& account, const AccountsStore& store, double now,
                                  double* changes) {
    const bool french = store.french();
    const QString locale = store.locale();
    MenuRowContent content;
    content.title = store.name(account);
    content.checked = account.current;
    content.indent = 1;
    if (account.warming) {
        content.detail = pick(french, "lecture…", "reading…");
        return content;
    }
    if (account.failure) {
        content.detail = pick(french, "lecture échouée", "reading failed");
        return content;
    }
    // Only the "binary_missing" refusal reads as not installed; any other refusal, or no sign-in,
    // asks to sign in again.
    if (account.standing == u"not-logged-in" || account.refusal) {
        content.detail = account.refusal == QStringLiteral("binary_missing")
                             ? pick(french, "non installé", "not installed")
                             : pick(french, "à reconnecter", "sign in needed");
        return content;
    }
    const AccountWindowView* window = account.boundWindow();
    // A standing that is not a wall with a window used below 1 shows what is left; a wall, or a
    // window used up, falls through to the out gauge below.
    if (!isWall(account.standing)) {
        if (!window) {
            content.detail = pick(french, "non mesuré", "not measured");
            return content;
        }
        if (window->used < 1) {
            // Compared in doubles: 1 − 0.8 is not above 0.2 and reads as soon.
            const double remaining = std::max(1 - window->used, 0.0);
            // Example: used 0.85 leaves 0.15, at most 0.2, so the gauge takes the soon tone.
            content.gauge = MenuRowContent::Gauge{remaining, remaining <= 0.2 ? MenuRowContent::Gauge::Tone::soon
                                                                              : MenuRowContent::Gauge::Tone::calm};
            const QString percent = NativeFormat::percent(remaining, locale);
            content.detail = french ? QStringLiteral("reste ") + percent : percent + QStringLiteral(" left");
            return content;
        }
    }
    content.gauge = MenuRowContent::Gauge{0, MenuRowContent::Gauge::Tone::out};
    // The bound window's reset time is preferred; without one the account's next reset stands in.
    const std::optional<double> back = window && window->resetsAt ? window->resetsAt : account.nextReset;
    // Only a return still ahead is worded and registered as a change; a past or absent one reads
    // as out.
    if (back && now < *back) {
        changesAt(changes, *back, now);
        content.detail = pick(french, "de retour ", "back ") + TowerWords::when(*back, french, locale, dateOf(now));
    } else {
        content.detail = pick(french, "au mur", "out");
    }
    return content;
}

std::optional<QString> TowerMenu::gain(const AgentAdvice& advice, const AccountsStore& store, double now,
                                       double* changes) {
    const auto& page = store.state();
    if (!page)
        return std::nullopt;
    // The glance comes of age, then grows old; the move's tooltip reads the same moments.
    changesAt(changes, page->view.at, now);
    changesAt(changes, page->view.at + TowerFrame::freshMs, now);
    const double age = now - page->view.at;
    // Written negated so that a NaN age also gives no gain; an age below zero is a glance from the
    // future and gives none too.
    if (!(age >= 0 && age < TowerFrame::freshMs))
        return std::nullopt;
    if (!advice.wallBefore || !advice.wallAfter)
        return std::nullopt;
    const double before = *advice.wallBefore;
    const double after = *advice.wallAfter;
    if (std::isfinite(before))
        changesAt(changes, before, now);
    // Both walls must be finite and in order after now. Example: now 0, before 3600000, after
    // 7200000 gives "+" and the one-hour duration between them.
    if (!std::isfinite(before) || !std::isfinite(after) || !(now < before && before < after))
        return std::nullopt;
    return QStringLiteral("+") + NativeFormat::duration(after, before, store.french());
}

// Every entry that is not a separator, row and update entries included, is counted at the plain
// entry's height.
qreal TowerMenu::height(const std::vector<TowerMenuItem>& items) {
    int separators = 0;
    for (const auto& item : items)
        if (item.type == TowerMenuItem::Type::separator)
            ++separators;
    return height(separators, int(items.size()) - separators);
}

qreal TowerMenu::height(int separators, int entries) {
    // Menus here have no subtitles, so every entry has the one height.
    constexpr qreal kEdges = 10;
    constexpr qreal kSeparator = 11;
    constexpr qreal kItem = 24;
    // Example: 2 separators and 8 entries give 10 + 22 + 192 = 224.
    return kEdges + kSeparator * separators + kItem * entries;
}

} // namespace ombrix
