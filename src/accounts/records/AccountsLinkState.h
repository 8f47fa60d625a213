#pragma once

#include "accounts/records/AccountsFlow.h"
#include "foundation/RecordCodec.h"

#include <QString>

#include <optional>
#include <variant>

namespace ombrix {

// The state of a link between this computer and another, while it is made and once it has ended.
struct AccountsLinkState {
    enum class Phase { Starting, Offering, Linking, Done, Error, Stopped, Other };

    QString phase;
    std::optional<QString> link; // the text to paste on the other computer
    std::optional<double> expiresAt;
    std::optional<QString> name;
    std::optional<bool> both; // absent while the outcome is not settled
    std::optional<QString> refused;
    std::optional<bool> expired;
    std::optional<QString> text;
    OMBRIX_RECORD(AccountsLinkState, phase, link, expiresAt, name, both, refused, expired, text)

    // Words are compared exactly; an unknown word reads as Other.
    Phase phaseWord() const;
    // While pending the state is asked for again and navigation stays blocked; any other phase ends both.
    bool isPending() const;
};

// The reply that starts a link.
struct AccountsLinkReply {
    bool ok = false;
    std::optional<QString> ticket;
    std::optional<AccountsLinkState> state;
    std::optional<QString> why;
    OMBRIX_RECORD(AccountsLinkReply, ok, ticket, state, why)

    // The started link, or the refusal: `why`, else "Link refused".
    std::variant<AccountsFlowStart<AccountsLinkState>, NativeFlowError> start() const;
};

} // namespace ombrix
