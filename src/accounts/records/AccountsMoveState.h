#pragma once

#include "accounts/records/AccountsFlow.h"
#include "foundation/RecordCodec.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace ombrix {

// How an ended move came out.
struct AccountsMoveResult {
    enum class Outcome { Moved, Back, Ordered, Handed, Stopped, Other };

    QString outcome;
    QString machine; // the destination computer
    std::optional<QString> cwd;
    std::optional<QString> branch;
    std::optional<bool> settled;
    std::optional<QString> next; // a command to continue with
    std::optional<QString> cli;
    std::optional<bool> started; // whether a hand-off's new conversation started
    std::optional<QString> startError;
    std::optional<bool> busy;
    std::optional<QString> step;
    std::optional<QString> detail;
    std::optional<bool> unsettled;
    OMBRIX_RECORD(AccountsMoveResult, outcome, machine, cwd, branch, settled, next, cli, started, startError, busy,
                  step, detail, unsettled)

    // Words are compared exactly; an unknown word reads as Other.
    Outcome outcomeWord() const;
};

// The state of one move: the reply of a move poll and the first state of a started move.
struct AccountsMoveState {
    // "running" goes on, "error" failed; every other word has ended the move.
    enum class Phase { Running, Error, Ended };

    QString phase;
    std::optional<QList<QString>> steps; // oldest first; absent reads as no steps
    std::optional<AccountsMoveResult> result;
    std::optional<QString> text;
    OMBRIX_RECORD(AccountsMoveState, phase, steps, result, text)

    Phase phaseWord() const;
    bool isRunning() const { return phaseWord() == Phase::Running; }
};

// The reply that starts a move.
struct AccountsMoveReply {
    bool ok = false;
    std::optional<QString> ticket;
    std::optional<AccountsMoveState> state;
    std::optional<QString> why;
    OMBRIX_RECORD(AccountsMoveReply, ok, ticket, state, why)

    // The started move, or the refusal: `why`, else "Move refused".
    std::variant<AccountsFlowStart<AccountsMoveState>, NativeFlowError> start() const;
};

} // namespace ombrix
