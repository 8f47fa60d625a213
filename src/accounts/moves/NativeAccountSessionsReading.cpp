/*
 * Builds the account page's list of resting conversations from the store's asleep snapshot. It
 * returns nothing when there is no snapshot yet or the account is not in it. Otherwise it fills a
 * heading, the service's count, an optional shared-history note and one row per conversation. Each
 * row's offers depend on whether the conversation is away on another computer and whether the
 * store's state allows moves.
 */
#include "accounts/moves/NativeAccountSessionsReading.h"

#include "accounts/service/AccountsStore.h"

namespace ombrix {

std::optional<NativeAccountSessionsReading> NativeAccountSessionsReading::of(const AccountsStore& store,
                                                                             const QString& accountId) {
    if (!store.asleep())
        return std::nullopt;
    const auto entry = store.asleep()->byAccount.constFind(accountId);
    if (entry == store.asleep()->byAccount.cend())
        return std::nullopt;
    // Moves count as allowed only when a state is loaded and its `moves` compares equal to true,
    // so a missing state or any other value leaves every move offer off.
    const bool moves = store.state() && store.state()->moves == true;

    NativeAccountSessionsReading reading;
    reading.heading = QStringLiteral("Conversations");
    reading.count = QString::number(entry->count);
    if (!entry->sharedWith.isEmpty())
        reading.sharedNote = store.text(
            QStringLiteral("Historique partagé avec d'autres connexions. Le compte de chaque conversation n'est pas "
                           "attribué."),
            QStringLiteral("This history is shared with other connections. Conversations are not attributed to an "
                           "account."));
    for (const AccountAsleepSessionView& session : entry->sessions) {
        Row row;
        row.kind = session.kind;
        row.sid = session.sid;
        // The shown title is masked by the store, while `requestTitle` keeps the raw text the
        // resume request must carry.
        row.title = store.display(session.displayTitle());
        row.requestTitle = session.displayTitle();
        // An away conversation never gets a copy-resume offer, even when it has a resume line.
        if (const auto& away = session.away) {
            row.machine = store.display(away->machine);
            row.from = away->machine;
            // A hand-off still under way offers nothing, whatever the page allows.
            if (away->pending)
                row.pending = store.text(QStringLiteral("Déplacement en attente"), QStringLiteral("Move pending"));
            else if (moves)
                row.bringBack = store.text(QStringLiteral("Ramener ici…"), QStringLiteral("Bring back here…"));
        } else {
            // The copy offer needs a resume line, but "Resume on…" depends only on moves being
            // allowed.
            if (session.resume) {
                row.copyResume = store.text(QStringLiteral("Copier la reprise"), QStringLiteral("Copy resume command"));
                row.resumeLine = session.resume;
            }
            if (moves)
                row.resumeOn = store.text(QStringLiteral("Reprendre sur…"), QStringLiteral("Resume on…"));
        }
        reading.rows.append(std::move(row));
    }
    return reading;
}

} // namespace ombrix
