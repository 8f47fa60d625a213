/*
 * Checks the accounts client's error type: the fixed message of each case, equality by case and
 * payload, and how a cancelled result differs from a failed one. Every value comes straight from
 * the static factories, so no transport or event loop is involved.
 */
#include "accounts/service/AccountsAPIError.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Both descriptions must give the same text. A transport code of -1001 gets the timeout text, and
// any other code, including -1 and positive codes, is printed into the unreachable text. A refusal
// appends its status in parentheses after the service's own words.
TEST(AccountsAPIError, EachCaseHasItsFixedText) {
    const struct {
        AccountsAPIError error;
        const char* text;
    } cases[] = {
        {AccountsAPIError::transport(-1001), "The accounts service request timed out."},
        {AccountsAPIError::transport(-1004), "The accounts service is unreachable (network code -1004)."},
        {AccountsAPIError::transport(-1), "The accounts service is unreachable (network code -1)."},
        {AccountsAPIError::transport(7), "The accounts service is unreachable (network code 7)."},
        {AccountsAPIError::refused(404, QStringLiteral("No such account")), "No such account (404)"},
        // The service's own text is never taken as a format.
        {AccountsAPIError::refused(500, QStringLiteral("100%1 %2 done")), "100%1 %2 done (500)"},
        {AccountsAPIError::invalidReadyURL(), "The accounts service supplied an invalid ready address."},
        {AccountsAPIError::invalidTimeout(), "The accounts request timeout must be between 0 and 120 seconds."},
        {AccountsAPIError::invalidRequest(), "Invalid accounts request."},
        {AccountsAPIError::invalidResponse(), "The accounts service returned an invalid HTTP response."},
        {AccountsAPIError::invalidPayload(), "The accounts service returned an unreadable response."},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(row.error.errorDescription(), QString::fromUtf8(row.text));
        EXPECT_EQ(row.error.localizedDescription(), QString::fromUtf8(row.text));
    }
}

// Two refusals are equal only when both status and text match, transport errors compare by code,
// and different cases never compare equal.
TEST(AccountsAPIError, EqualityComparesCaseAndPayload) {
    EXPECT_EQ(AccountsAPIError::refused(409, QStringLiteral("Busy")),
              AccountsAPIError::refused(409, QStringLiteral("Busy")));
    EXPECT_NE(AccountsAPIError::refused(409, QStringLiteral("Busy")),
              AccountsAPIError::refused(409, QStringLiteral("Idle")));
    EXPECT_NE(AccountsAPIError::refused(409, QStringLiteral("Busy")),
              AccountsAPIError::refused(410, QStringLiteral("Busy")));
    EXPECT_EQ(AccountsAPIError::transport(-1004), AccountsAPIError::transport(-1004));
    EXPECT_NE(AccountsAPIError::transport(-1004), AccountsAPIError::transport(-1005));
    EXPECT_NE(AccountsAPIError::invalidRequest(), AccountsAPIError::invalidPayload());
}

// A result built from AccountsCancellation is not ok and reports cancellation with a null error
// pointer, yet still has a non-empty description. A result built from an error is the reverse, and
// its description is that error's own text.
TEST(AccountsAPIError, CancellationIsNoServiceError) {
    const AccountsResult<int> cancelled = AccountsCancellation{};
    EXPECT_FALSE(cancelled.ok());
    EXPECT_TRUE(cancelled.isCancelled());
    EXPECT_EQ(cancelled.error(), nullptr);
    EXPECT_FALSE(cancelled.localizedDescription().isEmpty());

    const AccountsResult<int> failed = AccountsAPIError::invalidPayload();
    ASSERT_NE(failed.error(), nullptr);
    EXPECT_FALSE(failed.isCancelled());
    EXPECT_EQ(failed.localizedDescription(), AccountsAPIError::invalidPayload().errorDescription());
}

} // namespace
} // namespace ombrix
