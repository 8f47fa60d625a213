/*
 * Tests AccountsMoveState, the polled state of a move, together with its optional result record
 * AccountsMoveResult and AccountsMoveReply, the reply that starts a move. Reading is checked for
 * required and optional parts. Phase and outcome words are mapped to enums by exact match. The
 * start reply is reduced to either a started flow or a NativeFlowError.
 */
#include "accounts/records/AccountsMoveState.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

TEST(AccountsMoveState, ReadsStatesWithTheirOptionalParts) {
    // Only phase is required; steps, result and text may all be absent.
    const auto running = codec::decode<AccountsMoveState>(R"({"phase": "running"})");
    ASSERT_TRUE(running);
    EXPECT_TRUE(running->isRunning());
    EXPECT_FALSE(running->steps);
    EXPECT_FALSE(running->result);
    EXPECT_FALSE(running->text);

    const auto done = codec::decode<AccountsMoveState>(
        R"({"phase": "done", "steps": ["copy", "start"], "result": {"outcome": "moved", "machine": "Mac mini"}})");
    ASSERT_TRUE(done);
    EXPECT_EQ(done->phaseWord(), AccountsMoveState::Phase::Ended);
    ASSERT_TRUE(done->result);
    EXPECT_EQ(done->result->outcomeWord(), AccountsMoveResult::Outcome::Moved);
    EXPECT_EQ(done->result->machine, "Mac mini");
    EXPECT_EQ(done->steps, (QList<QString>{"copy", "start"}));
    const auto& result = *done->result;
    // With only outcome and machine given, every other result field stays absent.
    EXPECT_FALSE(result.cwd || result.branch || result.settled || result.next || result.cli || result.started ||
                 result.startError || result.busy || result.step || result.detail || result.unsettled);

    const auto full = codec::decode<AccountsMoveState>(R"({"phase": "done", "result": {
        "outcome": "handed", "machine": "mini", "cwd": "/w", "branch": "main", "settled": false, "next": "ombrix run",
        "cli": "codex", "started": true, "startError": "e", "busy": true, "step": "start", "detail": "d",
        "unsettled": true}})");
    ASSERT_TRUE(full);
    // A result with every optional field set survives an encode/decode round trip unchanged.
    EXPECT_EQ(codec::decode<AccountsMoveState>(codec::encode(*full)), full);

    // A missing or null phase, a result without machine, a started that is not a bool, and a
    // non-string step each make the state unreadable.
    const char* unreadable[] = {
        R"({"steps": []})",
        R"({"phase": null})",
        R"({"phase": "done", "result": {"outcome": "moved"}})",
        R"({"phase": "done", "result": {"outcome": "moved", "machine": "m", "started": "yes"}})",
        R"({"phase": "running", "steps": [1]})",
    };
    for (const char* json : unreadable)
        EXPECT_FALSE(codec::decode<AccountsMoveState>(json)) << json;
}

TEST(AccountsMoveState, WordsAreExactAndUnknownWordsAreNeutral) {
    struct PhaseCase {
        const char* word;
        AccountsMoveState::Phase phase;
    };
    // Matching is case-sensitive. Running and the empty word fall to Ended, not to Running or
    // Error.
    const PhaseCase phases[] = {
        {"running", AccountsMoveState::Phase::Running}, {"error", AccountsMoveState::Phase::Error},
        {"done", AccountsMoveState::Phase::Ended},      {"Running", AccountsMoveState::Phase::Ended},
        {"", AccountsMoveState::Phase::Ended},
    };
    for (const auto& c : phases) {
        AccountsMoveState state;
        state.phase = c.word;
        EXPECT_EQ(state.phaseWord(), c.phase) << c.word;
    }

    using Outcome = AccountsMoveResult::Outcome;
    struct OutcomeCase {
        const char* word;
        Outcome outcome;
    };
    // Unknown words and differently cased outcomes map to Other.
    const OutcomeCase outcomes[] = {
        {"moved", Outcome::Moved},      {"back", Outcome::Back},       {"ordered", Outcome::Ordered},
        {"handed", Outcome::Handed},    {"stopped", Outcome::Stopped}, {"MOVED", Outcome::Other},
        {"teleported", Outcome::Other},
    };
    for (const auto& c : outcomes) {
        AccountsMoveResult result;
        result.outcome = c.word;
        EXPECT_EQ(result.outcomeWord(), c.outcome) << c.word;
    }
}

TEST(AccountsMoveReply, StartsOnlyWithOkTicketAndState) {
    struct Case {
        const char* json;
        const char* refusal; // nullptr: the move started
    };
    // A move starts only when ok is true and both ticket and state are present. Otherwise why
    // becomes the message, with Move refused used when why is absent. An empty why is kept as an
    // empty message rather than replaced.
    const Case cases[] = {
        {R"({"ok": true, "ticket": "t1", "state": {"phase": "running"}})", nullptr},
        {R"({"ok": true})", "Move refused"},
        {R"({"ok": true, "ticket": "t1"})", "Move refused"},
        {R"({"ok": true, "state": {"phase": "running"}, "why": "no ticket"})", "no ticket"},
        {R"({"ok": false, "ticket": "t1", "state": {"phase": "running"}, "why": "Busy"})", "Busy"},
        {R"({"ok": false, "why": ""})", ""},
    };
    for (const auto& c : cases) {
        const auto reply = codec::decode<AccountsMoveReply>(c.json);
        ASSERT_TRUE(reply) << c.json;
        const auto start = reply->start();
        if (!c.refusal) {
            ASSERT_TRUE(std::holds_alternative<AccountsFlowStart<AccountsMoveState>>(start)) << c.json;
            EXPECT_EQ(std::get<0>(start).ticket, "t1");
            EXPECT_TRUE(std::get<0>(start).state.isRunning());
        } else {
            ASSERT_TRUE(std::holds_alternative<NativeFlowError>(start)) << c.json;
            EXPECT_EQ(std::get<NativeFlowError>(start).message.toStdString(), c.refusal) << c.json;
        }
    }
    // ok is required, so a reply without it does not read at all.
    EXPECT_FALSE(codec::decode<AccountsMoveReply>(R"({"ticket": "t1"})"));
}

} // namespace
} // namespace ombrix
