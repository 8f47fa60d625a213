#pragma once

#include "accounts/service/AccountsAPI.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace ombrix::test {

template <typename T>
QCoro::Task<> keepResult(AccountsTask<T> task, std::optional<AccountsResult<T>>* out) {
    out->emplace(co_await std::move(task));
}

// Runs the event loop until the call ends; a call that never ends fails the test.
template <typename T>
AccountsResult<T> await(AccountsTask<T> task, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::optional<AccountsResult<T>> out;
    keepResult(std::move(task), &out);
    if (!spinUntil([&] { return out.has_value(); }, limit)) {
        ADD_FAILURE() << "the call did not end";
        return AccountsAPIError::transport(0);
    }
    return std::move(*out);
}

} // namespace ombrix::test
