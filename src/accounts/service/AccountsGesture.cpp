#include "accounts/service/AccountsGesture.h"

namespace ombrix {

// Pairs the engine's advice for one agent kind with the demand session it is about, and names the
// row that carrying it out would move the session to.
std::optional<AccountsGesture> AccountsGesture::find(const std::optional<AccountsPageState>& state,
                                                     const QString& kind) {
    if (!state)
        return std::nullopt;
    const AgentAdvice* advice = state->view.adviceFor(kind);
    if (!advice)
        return std::nullopt;
    const QList<AccountDemandSessionView> demand = state->view.demandFor(kind);
    // The index points into this local demand list, so the session is read from the same list that
    // was searched.
    const auto index = advice->pairedSession(demand, state->priorityProject);
    if (!index)
        return std::nullopt;
    return AccountsGesture{*advice, demand[*index]};
}

std::optional<QString> AccountsGesture::moveTo() const {
    if (!advice.movesSession())
        return std::nullopt;
    return advice.destination->rowId;
}

} // namespace ombrix
