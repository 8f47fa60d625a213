/*
 * Turns one account view and the optional page state into the account page's content at `now`. The
 * content is the status line, one quota card per counter window, the main action and the list of
 * sessions on the account. quota() builds each window's block and primaryOf picks the main action.
 * Every string passes through the presentation's French or English choice. The result compares by
 * value.
 */
#include "accounts/window/NativeAccountPageReading.h"

#include "accounts/window/NativeAccountReading.h"
#include "design/NativeFormat.h"

#include <cmath>

namespace ombrix {

namespace {

// Sign-in wins only when it is offered and the account was refused or its standing reads
// "not-logged-in". Otherwise an account whose verbs allow use gets the use action. Any other
// account gets none, which leaves primaryTitle and primaryHelp empty.
NativeAccountPageReading::Primary primaryOf(const AccountView& account) {
    using Primary = NativeAccountPageReading::Primary;
    if (account.offersSignIn() && (account.refusal || account.standing == u"not-logged-in"))
        return Primary::signIn;
    if (account.verbs.use)
        return Primary::use;
    return Primary::none;
}

} // namespace

NativeAccountPageReading::Quota NativeAccountPageReading::quota(const AccountsPresentation& p,
                                                                const AccountWindowView& window, double now) {
    Quota q;
    q.name = window.displayName(p.wording(now));
    q.known = std::isfinite(window.used);
    q.used = window.used;
    // A share of 1 or more marks the window as full, so used 1.2 is full and its percent reads 120
    // % unclamped. A NaN makes known false, and full then stays false too.
    q.full = q.known && window.used >= 1;
    q.usedWord = p.text(QStringLiteral("utilisés"), QStringLiteral("used"));
    q.unknownText = p.text(QStringLiteral("Inconnu"), QStringLiteral("Unknown"));
    // For an unknown share, percent and meterLabel stay empty.
    if (q.known) {
        q.percent = NativeFormat::consumed(window.used, p.locale());
        q.meterLabel = q.name + QStringLiteral(": ") + q.percent + u' ' + q.usedWord;
    }
    // The reset moment is formatted with `now` as the reference moment. A missing or non-finite
    // reset leaves resetsAt as nullopt and resetHelp empty.
    if (window.resetsAt && std::isfinite(*window.resetsAt)) {
        q.resetsAt = NativeFormat::time(*window.resetsAt, p.locale(), QDateTime::fromMSecsSinceEpoch(qint64(now)));
        q.resetHelp =
            p.text(QStringLiteral("Réinitialisation du quota : "), QStringLiteral("Quota resets: ")) + *q.resetsAt;
    }
    return q;
}

NativeAccountPageReading NativeAccountPageReading::of(const AccountsPresentation& p,
                                                      const std::optional<AccountsPageState>& state,
                                                      const AccountView& account, double now) {
    NativeAccountPageReading r;
    const AccountsWording wording = p.wording(now);
    r.name = p.name(account);
    r.caption = account.caption(wording);

    // The status line appears only while the account is warming, stale, refused or failing. Only
    // the last two draw it as a warning.
    r.statusShown = account.warming || account.stale || account.refusal || account.failure;
    r.status = p.status(account, now);
    r.statusWarning = account.refusal || account.failure;
    r.statusHelp = NativeAccountReading::readingHelp(p, account, now);

    // The cards are filled only when the account does not hide its quota list. noQuota is set
    // either way, and counters stays empty when the list is hidden.
    r.quotaShown = !account.hidesQuotaList();
    r.noQuota = p.text(QStringLiteral("Aucun quota mesuré."), QStringLiteral("No quota has been measured."));
    if (r.quotaShown) {
        // Headings appear only when there are at least two counters. With a single counter,
        // heading stays nullopt.
        const bool headed = account.counters.size() >= 2;
        for (const AccountCounterView& counter : account.counters) {
            Counter c;
            c.id = counter.id;
            if (headed)
                c.heading = counter.heading(wording);
            for (const AccountWindowView& window : counter.windows)
                c.windows << quota(p, window, now);
            r.counters << c;
        }
    }

    r.primary = primaryOf(account);
    if (r.primary == Primary::signIn)
        r.primaryTitle = p.text(QStringLiteral("Se connecter"), QStringLiteral("Sign in"));
    if (r.primary == Primary::use) {
        r.primaryTitle = p.text(QStringLiteral("Utiliser ce compte"), QStringLiteral("Use this account"));
        r.primaryHelp = p.text(QStringLiteral("Choisit ce compte pour les prochaines sessions. Les sessions en cours "
                                              "gardent leur compte."),
                               QStringLiteral("Sets the account for future sessions. Running sessions keep their "
                                              "current account."));
    }

    // The count words are the same in both languages: 0 reads "0 sessions", 1 reads "1 session"
    // and 2 reads "2 sessions".
    const qsizetype n = account.working.size();
    r.sessionsTitle = p.text(QStringLiteral("Sur ce compte"), QStringLiteral("On this account"));
    r.sessionsDetail = QString::number(n) + (n == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions"));
    // An absent page state and an absent moves flag both count as no moves, so no session is
    // resumable.
    const bool moves = state && state->moves.value_or(false);
    for (const AccountSessionView& session : account.working) {
        Session s;
        s.title = session.cwd ? p.project(*session.cwd) : p.display(session.name);
        // Priority needs a working directory that equals the state's priority project. A session
        // without a cwd never matches.
        s.priority = session.cwd && state && state->priorityProject && *state->priorityProject == *session.cwd;
        s.running = p.text(QStringLiteral("En cours"), QStringLiteral("Running"));
        s.ownerHelp =
            session.owner
                ? p.text(QStringLiteral("Propriétaire : "), QStringLiteral("Owner: ")) + p.display(*session.owner)
                : p.text(QStringLiteral("Propriétaire non déclaré"), QStringLiteral("Owner not reported"));
        // A session is resumable only when it has an id, moves are on, its owner is "run", and it
        // has neither a control nor an order. A session without an id gets an empty sid.
        s.resumable = session.sid && moves && session.owner == u"run" && !session.control && !session.order;
        s.sid = session.sid.value_or(QString());
        r.sessions << s;
    }
    r.resumeTitle = p.text(QStringLiteral("Reprendre sur…"), QStringLiteral("Resume on…"));
    r.detailsTitle = p.text(QStringLiteral("Détails"), QStringLiteral("Details"));
    return r;
}

} // namespace ombrix
