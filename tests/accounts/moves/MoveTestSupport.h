/*
 * Shared builders for the move tests: a forward request and ask that move codex session 42 to
 * mini, move states, results and start replies encoded as the service writes them, and a probe
 * that sets an operation's state, error and lost flag directly and then emits changed, so views
 * can be drawn in any state without running a move.
 */
#pragma once

#include "accounts/moves/NativeMoveOperation.h"
#include "accounts/service/AccountsStoreRig.h"

#include <QByteArray>
#include <QString>

namespace ombrix::test {

inline NativeResumeRequest codexForward() {
    return NativeResumeRequest(QStringLiteral("codex"), QStringLiteral("42"), QStringLiteral("Fix the flaky parser"));
}

inline AccountsMoveAsk forwardAsk() {
    return AccountsMoveAsk(
        AccountsMoveAsk::To{QStringLiteral("codex"), QStringLiteral("42"), QStringLiteral("mini"), std::nullopt});
}

// A move state as the service writes it.
inline QByteArray moveState(const AccountsMoveState& state) { return QByteArray::fromStdString(codec::encode(state)); }

// With its default single step and no result, the phase is exactly running, which the operation
// reads as a move still under way.
inline AccountsMoveState running(QList<QString> steps = {QStringLiteral("Copying")}) {
    AccountsMoveState state;
    state.phase = QStringLiteral("running");
    state.steps = std::move(steps);
    return state;
}

inline AccountsMoveState ended(AccountsMoveResult result, QString phase = QStringLiteral("done")) {
    AccountsMoveState state;
    state.phase = std::move(phase);
    state.result = std::move(result);
    return state;
}

inline AccountsMoveResult result(QString outcome, QString machine = QStringLiteral("mini")) {
    AccountsMoveResult made;
    made.outcome = std::move(outcome);
    made.machine = std::move(machine);
    return made;
}

// The reply is always ok and carries ticket t-1 unless told otherwise; status polls then send that
// ticket as their id query.
inline QByteArray startReply(const AccountsMoveState& state, QString ticket = QStringLiteral("t-1")) {
    AccountsMoveReply reply;
    reply.ok = true;
    reply.ticket = std::move(ticket);
    reply.state = state;
    return QByteArray::fromStdString(codec::encode(reply));
}

} // namespace ombrix::test

namespace ombrix {

// Puts an operation in a state without a move, as the views may find it.
class NativeMoveOperationProbe {
public:
    static void stage(NativeMoveOperation& operation, std::optional<AccountsMoveState> state,
                      std::optional<QString> error = std::nullopt, bool lost = false) {
        operation.m_state = std::move(state);
        operation.m_error = std::move(error);
        operation.m_lost = lost;
        emit operation.changed();
    }
};

} // namespace ombrix
