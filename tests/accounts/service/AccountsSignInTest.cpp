/*
 * Checks the two helpers of AccountsSignIn against the fixture page. start picks the kind and an
 * account name for a sign-in. finish picks where to go afterwards from the presentation, the
 * signed-in id and whether the navigation stack ends on that account.
 */
#include "accounts/service/AccountsSignIn.h"

#include "accounts/records/RecordsTestSupport.h"
#include "accounts/service/AccountsPresentation.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;
using Step = AccountsSignIn::Finish::Step;

TEST(AccountsSignIn, StartNamesTheAccountUnlessItIsAmbient) {
    const auto page = fixturePage();
    // codex-ci yields an empty account name, while claude-team yields its own id.
    EXPECT_EQ(AccountsSignIn::start(test::fixtureRow(page, "codex-ci")), (AccountsSignIn::Start{"codex", ""}));
    EXPECT_EQ(AccountsSignIn::start(test::fixtureRow(page, "claude-team")),
              (AccountsSignIn::Start{"claude", "claude-team"}));
}

TEST(AccountsSignIn, FinishReturnsToTheScreenTheSignInCameFrom) {
    // Each row gives the id to finish with, whether the stack ends on the account, and whether the
    // page is cut down to its claude rows before the call.
    const struct {
        const char* name;
        std::optional<QString> id;
        bool stackEndsOnAccount;
        bool oneKindOnly;
        AccountsSignIn::Finish expected;
    } rows[] = {
        {"no id", std::nullopt, false, false, {Step::Back, {}, false}},
        {"an unknown id", "nobody", true, false, {Step::Back, {}, false}},
        {"from the account's page", "claude-team", true, false, {Step::BackToAccount, {}, false}},
        {"from home with several kinds", "codex-main", false, false, {Step::ShowKind, "codex", true}},
        {"a duplicate row is found", "claude-work-cli", false, false, {Step::ShowKind, "claude", true}},
        {"from home with one kind", "claude-team", false, true, {Step::ShowKind, "claude", false}},
    };
    for (const auto& row : rows) {
        // A fresh fixture for each row keeps the erase below from carrying over into later rows.
        std::optional<AccountsPageState> state = fixturePage();
        if (row.oneKindOnly) {
            auto& rows = state->view.rows;
            rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r.kind != u"claude"; }),
                       rows.end());
        }
        EXPECT_EQ(AccountsSignIn::finish(AccountsPresentation(state), row.id, row.stackEndsOnAccount), row.expected)
            << row.name;
    }
    // With no page at all, even a known id on a stack that ends on the account goes Back.
    const std::optional<AccountsPageState> none;
    EXPECT_EQ(AccountsSignIn::finish(AccountsPresentation(none), QString("claude-team"), true).step, Step::Back);
}

} // namespace
} // namespace ombrix
