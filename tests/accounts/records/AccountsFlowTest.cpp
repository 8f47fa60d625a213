/*
 * Checks the rules the three account flows share: how a state poll answer is read and how a start
 * reply becomes either a started flow or an error. The helper expectPollAnswers runs the same poll
 * checks for sign-in, link and move states. The start-reply test feeds identical bodies to all
 * three reply types, so their readings must agree.
 */
#include "accounts/records/AccountsLinkState.h"
#include "accounts/records/AccountsMoveState.h"
#include "accounts/records/LoginPhase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ombrix {
namespace {

// A state request answered with JSON null holds no state and is not an error; anything unreadable is one.
template <typename State>
void expectPollAnswers(const char* stateJson) {
    // The outer result tells whether the body was readable and the inner one whether a state was
    // present, so null, even padded with whitespace, reads as present-but-empty.
    const auto none = decodeAccountsFlowPoll<State>("null");
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    const auto none2 = decodeAccountsFlowPoll<State>(" null \n");
    ASSERT_TRUE(none2);
    EXPECT_FALSE(*none2);

    const auto some = decodeAccountsFlowPoll<State>(stateJson);
    ASSERT_TRUE(some);
    ASSERT_TRUE(*some);
    // A present state must equal what the plain codec decode gives for the same text, so the poll
    // only adds the null case.
    EXPECT_EQ(**some, *codec::decode<State>(stateJson));

    // Empty text, the wrong JSON shapes, a bare string or number, a phase of the wrong type and
    // the truncated literal nul must each be refused rather than read as no state.
    const char* unreadable[] = {"", "{}", "[]", "\"done\"", "0", "{\"phase\": 1}", "nul"};
    for (const char* body : unreadable)
        EXPECT_FALSE(decodeAccountsFlowPoll<State>(body)) << body;
}

TEST(AccountsFlow, NullAnswerToAStatePollIsNoState) {
    expectPollAnswers<LoginPhase>(R"({"phase": "ticket", "ticket": {"url": "https://example.test/a/b"}})");
    expectPollAnswers<AccountsLinkState>(R"({"phase": "offering", "link": "link:abc", "expiresAt": 1})");
    expectPollAnswers<AccountsMoveState>(R"({"phase": "running", "steps": ["copy"]})");
}

TEST(AccountsFlow, StartRepliesOfEveryFlowFollowOneRule) {
    struct Case {
        const char* json;
        bool started;
    };
    // The same bodies read as a sign-in, a link and a move start reply.
    const Case cases[] = {
        {R"({"ok": true, "ticket": "t", "state": {"phase": "starting"}})", true},
        {R"({"ok": true, "ticket": "t"})", false},
        {R"({"ok": true, "state": {"phase": "starting"}})", false},
        {R"({"ok": false, "ticket": "t", "state": {"phase": "starting"}})", false},
    };
    // index() == 0 selects the first variant alternative, the started flow, which requires ok true
    // with both ticket and state present.
    for (const auto& c : cases) {
        const auto login = codec::decode<AccountsLoginReply>(c.json);
        const auto link = codec::decode<AccountsLinkReply>(c.json);
        const auto move = codec::decode<AccountsMoveReply>(c.json);
        ASSERT_TRUE(login && link && move) << c.json;
        EXPECT_EQ(login->start().index() == 0, c.started) << c.json;
        EXPECT_EQ(link->start().index() == 0, c.started) << c.json;
        EXPECT_EQ(move->start().index() == 0, c.started) << c.json;
        if (!c.started) {
            // Without a why member each flow falls back to its own refusal text.
            EXPECT_EQ(std::get<NativeFlowError>(login->start()).message, "Sign-in refused");
            EXPECT_EQ(std::get<NativeFlowError>(link->start()).message, "Link refused");
            EXPECT_EQ(std::get<NativeFlowError>(move->start()).message, "Move refused");
        }
    }
    // A why member, when given, becomes the refusal message in place of the default.
    const auto refused = codec::decode<AccountsLinkReply>(R"({"ok": false, "why": "Already linked"})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(std::get<NativeFlowError>(refused->start()).message, "Already linked");
}

} // namespace
} // namespace ombrix
