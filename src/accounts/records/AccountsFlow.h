#pragma once

#include "foundation/NativeFlowError.h"
#include "foundation/RecordCodec.h"

#include <QString>

#include <optional>
#include <string_view>
#include <variant>

namespace ombrix {

// A multi-step flow of the accounts service (sign-in, computer link, move) that has started: the ticket to ask
// for its state by, and its first state.
template <typename State>
struct AccountsFlowStart {
    QString ticket;
    State state;
};

// A start reply counts only when it says ok and carries both its ticket and its first state; anything else is a
// refusal, worded by the service's `why` or by the flow's own fixed text.
template <typename Reply, typename State = typename decltype(Reply::state)::value_type>
std::variant<AccountsFlowStart<State>, NativeFlowError> accountsFlowStart(const Reply& reply,
                                                                          const QString& refusedText) {
    if (reply.ok && reply.ticket && reply.state)
        return AccountsFlowStart<State>{*reply.ticket, *reply.state};
    return NativeFlowError(reply.why.value_or(refusedText));
}

// The answer to a flow's state request. JSON null means the service holds no state for the ticket: that ends the
// asking and is not an error. Answers: no value when the answer is unreadable; a value holding no state for null.
template <typename State>
std::optional<std::optional<State>> accountsFlowPollFromValue(const codec::Value& value) {
    if (value.isNull())
        return std::optional<State>{};
    State state{};
    if (!codec::read(value, state, nullptr))
        return std::nullopt;
    return std::optional<State>{std::move(state)};
}

template <typename State>
std::optional<std::optional<State>> decodeAccountsFlowPoll(std::string_view body) {
    std::optional<std::optional<State>> answer;
    codec::withDocument(body, [&](const codec::Value& root) { answer = accountsFlowPollFromValue<State>(root); });
    return answer;
}

} // namespace ombrix
