/*
 * Gives a move's outcome its words and symbols. `failed(result)` is the one verdict shared by
 * `endNotice` and the progress reading. `endNotice` tests the phase first, then the result's
 * presence, then Ordered, then that verdict. `resultTitle` and `resultSymbol` map each outcome to
 * a title or symbol name, with the fixed texts worded through `store.text`.
 */
#include "accounts/moves/NativeMoveWords.h"

#include "accounts/service/AccountsStore.h"

namespace ombrix {

bool NativeMoveWords::failed(const AccountsMoveResult& result) {
    switch (result.outcomeWord()) {
    case AccountsMoveResult::Outcome::Stopped:
        return true;
    case AccountsMoveResult::Outcome::Handed:
        // A hand-off fails unless `started` is exactly true, so an unknown start counts as a
        // failure.
        return result.started != true;
    default:
        return false;
    }
}

std::optional<NativeMoveWords::Notice> NativeMoveWords::endNotice(const std::optional<AccountsMoveState>& state,
                                                                  const AccountsStore& store) {
    if (!state)
        return std::nullopt;
    // The error phase's own text is used, and only its absence falls back to the English "Move
    // failed". The notice is always flagged as an error.
    if (state->phaseWord() == AccountsMoveState::Phase::Error)
        return Notice{state->text.value_or(failed()), true};
    // An ended state without a result gives no notice, the same as no state.
    if (!state->result)
        return std::nullopt;
    const AccountsMoveResult& result = *state->result;
    // Ordered is tested before the failure verdict, so an ordered move is never reported as an
    // error.
    if (result.outcomeWord() == AccountsMoveResult::Outcome::Ordered)
        return Notice{store.text(QStringLiteral("Déplacement demandé au terminal"),
                                 QStringLiteral("Move requested in the terminal")),
                      false};
    // Stopped, or a hand-off that did not start.
    if (failed(result))
        return Notice{
            store.text(QStringLiteral("Le déplacement n'a pas abouti"), QStringLiteral("The move did not complete")),
            true};
    // Moved, back, a hand-off that started, and any outcome this application does not know.
    return Notice{store.text(QStringLiteral("Déplacement terminé"), QStringLiteral("Move finished")), false};
}

// Other breaks out of the switch. Like any value the switch does not list, it ends at "Unknown
// result".
QString NativeMoveWords::resultTitle(const AccountsMoveResult& result, const AccountsStore& store) {
    switch (result.outcomeWord()) {
    case AccountsMoveResult::Outcome::Ordered:
        return store.text(QStringLiteral("Demandé au terminal"), QStringLiteral("Requested in terminal"));
    case AccountsMoveResult::Outcome::Handed:
        return result.started == true
                   ? store.text(QStringLiteral("Travail transmis"), QStringLiteral("Work handed off"))
                   : store.text(QStringLiteral("Transmission incomplète"), QStringLiteral("Handoff incomplete"));
    case AccountsMoveResult::Outcome::Stopped:
        return store.text(QStringLiteral("Déplacement interrompu"), QStringLiteral("Move interrupted"));
    case AccountsMoveResult::Outcome::Back:
        return store.text(QStringLiteral("De retour sur cet ordinateur"), QStringLiteral("Back on this computer"));
    case AccountsMoveResult::Outcome::Moved:
        // The machine goes through `display`, so it is masked the way addresses are.
        return store.text(QStringLiteral("Conversation sur "), QStringLiteral("Conversation on ")) +
               store.display(result.machine);
    case AccountsMoveResult::Outcome::Other:
        break;
    }
    return store.text(QStringLiteral("Résultat inconnu"), QStringLiteral("Unknown result"));
}

QString NativeMoveWords::resultSymbol(const AccountsMoveResult& result) {
    switch (result.outcomeWord()) {
    case AccountsMoveResult::Outcome::Stopped:
        return QStringLiteral("exclamationmark.circle");
    case AccountsMoveResult::Outcome::Ordered:
        return QStringLiteral("clock");
    default:
        // Every outcome but Stopped and Ordered, the unknown one included, gets the checkmark.
        return QStringLiteral("checkmark.circle");
    }
}

} // namespace ombrix
