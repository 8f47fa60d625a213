#pragma once

#include "accounts/service/AccountsAPI.h"
#include "foundation/NativeFlowError.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ombrix {

// How an action of the store ended: done, or failed with the text the user reads in the error notice. Every kind of
// failure ends here alike: the client's errors, a cancelled call, and an action's own refusal.
class AccountsActionOutcome {
public:
    AccountsActionOutcome() = default; // done
    AccountsActionOutcome(const AccountsAPIError& error) : m_failure(error.localizedDescription()) {}
    AccountsActionOutcome(const AccountsCancellation& cancellation) : m_failure(cancellation.localizedDescription()) {}
    AccountsActionOutcome(const NativeFlowError& error) : m_failure(error.localizedDescription()) {}

    // The failure of a call that did not answer.
    template <typename T>
    static AccountsActionOutcome failureOf(const AccountsResult<T>& result) {
        AccountsActionOutcome outcome;
        outcome.m_failure = result.localizedDescription();
        return outcome;
    }

    bool failed() const { return m_failure.has_value(); }
    QString localizedDescription() const { return m_failure.value_or(QString()); }

private:
    std::optional<QString> m_failure;
};

// One change asked of the accounts service, run by `AccountsStore::perform` with the attached client. It runs on the
// main thread; what it writes into the store after its reply, it writes only while the store still exists.
//
// Give an action to a coroutine as a named object, never as a lambda written inside a co_await expression: g++ 12
// destroys such a lambda temporary twice.
using AccountsAction = std::function<QCoro::Task<AccountsActionOutcome>(std::shared_ptr<AccountsAPI> api)>;

} // namespace ombrix
