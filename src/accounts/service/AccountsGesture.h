#pragma once

#include "accounts/records/AccountDemandSessionView.h"
#include "accounts/records/AccountsPageState.h"
#include "accounts/records/AgentAdvice.h"

#include <QString>

#include <optional>

namespace ombrix {

// The suggested move for one agent kind: the engine's advice together with the running session it is about.
struct AccountsGesture {
    AgentAdvice advice;
    AccountDemandSessionView session;

    // The kind's advice with its session, only when it can be carried out: a non-null advice, no interruption of
    // the priority project, and the first demand session that holds the advice's control running, launched by this
    // product and accepting the verb ("interrupt") or the destination ("move").
    static std::optional<AccountsGesture> find(const std::optional<AccountsPageState>& state, const QString& kind);

    // Carrying it out moves the session to this row; nothing means interrupting its current turn.
    std::optional<QString> moveTo() const;

    friend bool operator==(const AccountsGesture&, const AccountsGesture&) = default;
};

} // namespace ombrix
