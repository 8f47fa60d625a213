/*
 * Builds one row of the accounts window and the reading history that serves both as the row's
 * tooltip and as the page's status help. historyUnder stacks the status caption, the failure's
 * last and first times with its message, then the last good reading, one per line. of() passes in
 * the status it already computed, and readingHelp() computes the status itself.
 */
#include "accounts/window/NativeAccountReading.h"

#include "design/NativeFormat.h"

namespace ombrix {

namespace {

// The reading history under a status caption already told.
QString historyUnder(const QString& status, const AccountsPresentation& p, const AccountView& account, double now) {
    // Every time in the history is formatted with `now` as the reference moment.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(now));
    const auto time = [&](double moment) { return NativeFormat::time(moment, p.locale(), at); };
    QStringList lines{status};
    // Without a failure, only the status and the last reading, if any, remain. With neither, the
    // help is the status alone.
    if (const auto& failure = account.failure) {
        lines << p.text(QStringLiteral("Dernier échec : "), QStringLiteral("Last failure: ")) + time(failure->at);
        lines << p.text(QStringLiteral("En échec depuis : "), QStringLiteral("Failing since: ")) + time(failure->since);
        if (failure->message)
            lines << p.display(*failure->message);
    }
    if (account.readAt)
        lines << p.text(QStringLiteral("Dernière lecture valide : "), QStringLiteral("Last successful reading: ")) +
                     time(*account.readAt);
    return lines.join(u'\n');
}

} // namespace

NativeAccountReading NativeAccountReading::of(const AccountsPresentation& p, const AccountView& account, double now,
                                              const std::optional<QString>& recentAccountID) {
    NativeAccountReading r;
    r.id = account.id;
    r.name = p.name(account);
    r.current = account.current;
    r.status = p.status(account, now);
    r.warning = account.statusIsWarning();
    // The gauge needs both a bound window and showsGauge(). Otherwise quota stays unknown and used
    // stays 0.
    const AccountWindowView* window = account.boundWindow();
    if (window && account.showsGauge()) {
        // A `used` that is not a number compares below 1: the meter, which draws nothing for it.
        r.quota = account.atLimit() ? Quota::limit : Quota::meter;
        r.used = window->used;
    }
    // Percent and meterLabel are built even when the quota is unknown, so they then describe a
    // share of 0.
    r.percent = NativeFormat::consumed(r.used, p.locale());
    r.meterLabel = p.text(QStringLiteral("Quota utilisé : "), QStringLiteral("Quota used: ")) + r.percent;
    r.limitLabel = p.text(QStringLiteral("Limite atteinte"), QStringLiteral("Limit reached"));
    r.unknownText = p.text(QStringLiteral("Inconnu"), QStringLiteral("Unknown"));
    r.help = historyUnder(r.status, p, account, now); // the caption is told once for both
    // The highlight applies only when a recent id is given and it equals this account's id.
    r.recent = recentAccountID && *recentAccountID == account.id;
    return r;
}

QString NativeAccountReading::readingHelp(const AccountsPresentation& p, const AccountView& account, double now) {
    return historyUnder(p.status(account, now), p, account, now);
}

} // namespace ombrix
