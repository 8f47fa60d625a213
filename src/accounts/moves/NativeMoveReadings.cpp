/*
 * Turns a move operation into value readings that a view only has to draw.
 * `NativeMoveProgressReading::of` picks one `Body` from the operation's lost flag, whether it has
 * a state, and that state's phase, and fills only the fields that body uses. `readResult` fills
 * the result fields from `NativeMoveWords` and the store. `NativeMoveReturnReading::of` builds one
 * row of the follow-up list. Engine texts go through `store.display`, and fixed texts through
 * `store.text` in French and English. Both readings compare with `==`, so an unchanged reading can
 * be recognised.
 */
#include "accounts/moves/NativeMoveReadings.h"

#include "accounts/moves/NativeMoveOperation.h"
#include "accounts/moves/NativeMoveWords.h"
#include "accounts/service/AccountsStore.h"

namespace ombrix {

namespace {

// An absent text stays absent; a present one is masked by the store.
std::optional<QString> masked(const std::optional<QString>& text, const AccountsStore& store) {
    if (!text)
        return std::nullopt;
    return store.display(*text);
}

void readResult(NativeMoveProgressReading& reading, const AccountsMoveResult& result, const AccountsStore& store) {
    reading.title = NativeMoveWords::resultTitle(result, store);
    reading.symbol = NativeMoveWords::resultSymbol(result);
    reading.resultFailed = NativeMoveWords::failed(result);
    // Only an Ordered result gets this note, since the request still has to be applied in the
    // terminal.
    if (result.outcomeWord() == AccountsMoveResult::Outcome::Ordered)
        reading.orderedNote = store.text(QStringLiteral("Le terminal doit encore appliquer la demande."),
                                         QStringLiteral("The terminal still needs to apply the request."));
    // The detail wins over the start error. With no detail and a start error present, the start
    // error is masked and shown.
    reading.problem = masked(result.detail ? result.detail : result.startError, store);
    // Only a failed result (Stopped, or Handed whose `started` is not true) names its destination
    // and may offer the conversations.
    if (reading.resultFailed) {
        // An ordinary space before the French colon, as the rest of the window writes it.
        reading.destination = store.text(QStringLiteral("Destination : "), QStringLiteral("Destination: ")) +
                              store.display(result.machine);
        // Without a store state, or with `fleet` not equal to true, the button's title stays
        // absent.
        if (store.state() && store.state()->fleet == true)
            reading.viewConversations =
                store.text(QStringLiteral("Voir les conversations"), QStringLiteral("View conversations"));
    }
    reading.cwd = masked(result.cwd, store);
    // Only an explicit false `settled` or an explicit true `unsettled` raises the warning.
    if (result.settled == false || result.unsettled == true)
        reading.warning = store.text(QStringLiteral("Une reprise précédente reste à vérifier."),
                                     QStringLiteral("A previous move still needs to be checked."));
    // The button's title and the command are set together, so a view that finds one also finds the
    // other.
    if (result.next) {
        reading.copyCommand = store.text(QStringLiteral("Copier la commande"), QStringLiteral("Copy command"));
        reading.next = result.next;
    }
}

} // namespace

NativeMoveProgressReading NativeMoveProgressReading::of(const NativeMoveOperation& operation,
                                                        const AccountsStore& store) {
    NativeMoveProgressReading reading;
    // The error is read before any early return, so it appears above every body, the lost one
    // included.
    reading.error = masked(operation.error(), store);
    const auto& state = operation.state();
    // Lost is tested before the state, because a stale state must not be drawn.
    if (operation.lost()) {
        // The last state the service reported is no longer true: the failure stands alone.
        reading.body = Body::nothing;
        return reading;
    }
    if (!state) {
        // With no state yet, an error means the start was refused and stands alone; otherwise the
        // start is still out.
        reading.body = reading.error ? Body::nothing : Body::starting;
        return reading;
    }
    switch (state->phaseWord()) {
    case AccountsMoveState::Phase::Running: {
        reading.body = Body::running;
        reading.moving = store.text(QStringLiteral("Déplacement en cours…"), QStringLiteral("Moving…"));
        // Absent steps read as an empty list.
        const QList<QString> steps = state->steps.value_or(QList<QString>());
        if (!steps.isEmpty())
            reading.step = store.display(steps.last());
        reading.closeHint = store.text(QStringLiteral("Vous pouvez fermer. Le transfert continue."),
                                       QStringLiteral("You can close this view. The move continues."));
        // With steps [a, b, c], `step` is c and `previousSteps` is [a, b]. A single step gives no
        // previous title and no list.
        if (steps.size() >= 2) {
            reading.previousTitle = store.text(QStringLiteral("Étapes précédentes"), QStringLiteral("Previous steps"));
            for (qsizetype i = 0; i + 1 < steps.size(); ++i)
                reading.previousSteps.append(store.display(steps[i]));
        }
        break;
    }
    case AccountsMoveState::Phase::Error:
        reading.body = Body::failed;
        reading.failure = store.display(state->text.value_or(QString()));
        break;
    case AccountsMoveState::Phase::Ended:
        // An Ended state without a result shows nothing but the error, if any.
        if (state->result) {
            reading.body = Body::result;
            readResult(reading, *state->result, store);
        } else {
            reading.body = Body::nothing;
        }
        break;
    }
    return reading;
}

std::optional<NativeMoveReturnReading> NativeMoveReturnReading::of(const NativeMoveOperation& operation,
                                                                   const AccountsStore& store) {
    // A reviewed move gets no row at all.
    if (operation.reviewed())
        return std::nullopt;
    NativeMoveReturnReading reading;
    const bool running = operation.running();
    // While running, `symbol` stays empty and the spinner takes its place.
    reading.spinner = running;
    if (!running) {
        const auto& state = operation.state();
        // Failed here means lost, the error phase, or a Stopped result. A Handed result that did
        // not start still gets the arrow symbol.
        const bool failed =
            operation.lost() ||
            (state && (state->phaseWord() == AccountsMoveState::Phase::Error ||
                       (state->result && state->result->outcomeWord() == AccountsMoveResult::Outcome::Stopped)));
        reading.symbol = failed ? QStringLiteral("exclamationmark.circle") : QStringLiteral("arrow.right.circle");
    }
    reading.title = store.text(QStringLiteral("Transfert de "), QStringLiteral("Move: ")) +
                    store.display(operation.request().title);
    // The action's wording follows the same running flag as the spinner.
    reading.action = running ? store.text(QStringLiteral("Suivre"), QStringLiteral("View progress"))
                             : store.text(QStringLiteral("Voir le résultat"), QStringLiteral("View result"));
    return reading;
}

} // namespace ombrix
