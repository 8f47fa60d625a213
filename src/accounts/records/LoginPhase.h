#pragma once

#include "accounts/records/AccountsFlow.h"
#include "foundation/RecordCodec.h"

#include <QString>

#include <optional>
#include <variant>

namespace ombrix {

// What a browser sign-in needs from the user.
struct AccountsLoginTicket {
    std::optional<QString> code;
    QString url;
    std::optional<double> expiresAt;
    OMBRIX_RECORD(AccountsLoginTicket, code, url, expiresAt)
};

// The state of a sign-in.
struct LoginPhase {
    enum class Phase { Starting, Waiting, Ticket, Done, Error, Other };

    QString phase;
    std::optional<AccountsLoginTicket> ticket;
    std::optional<QString> command;
    std::optional<QString> who;
    std::optional<QString> id; // the account row the sign-in connected
    std::optional<QString> text;
    OMBRIX_RECORD(LoginPhase, phase, ticket, command, who, id, text)

    // Words are compared exactly; an unknown word reads as Other.
    Phase phaseWord() const;
    // While pending the phase is asked for again; any other phase ends the asking.
    bool isPending() const;
};

// The reply that starts a sign-in.
struct AccountsLoginReply {
    bool ok = false;
    std::optional<QString> ticket;
    std::optional<LoginPhase> state;
    std::optional<QString> why;
    OMBRIX_RECORD(AccountsLoginReply, ok, ticket, state, why)

    // The started sign-in, or the refusal: `why`, else "Sign-in refused".
    std::variant<AccountsFlowStart<LoginPhase>, NativeFlowError> start() const;
};

} // namespace ombrix
