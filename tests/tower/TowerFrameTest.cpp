/*
 * Checks how TowerFrame JSON is decoded and how TowerFrame::reading turns a frame's age and clock
 * into what is shown. The decode table requires tone, agents and each agent's running count,
 * accepts nulls where a value is optional, ignores extra keys and rejects fractional counts. The
 * reading table tests the thirty-minute staleness edge, the rule that only a future clock is
 * shown, and a NaN time. Each failure is tagged with its case's reason.
 */
#include "tower/TowerFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ombrix {
namespace {

// A complete agent object carrying every integer field the decoder requires, spliced into the
// frame JSON strings below.
const std::string kAgent = R"({"kind":"claude","label":"Claude","tone":"soon","accounts":2,"free":1,"running":3})";

TEST(TowerFrame, ReadsStrictlyAndIgnoresUnknownKeys) {
    struct Case {
        const char* why;
        std::string json;
        bool readable;
    };
    // The top-level "kind" and "later" keys in "full" are not frame fields, so decoding that case
    // shows unknown keys are skipped. The last case rejects 1.5 accounts, so counts must be whole
    // numbers and not just any JSON number.
    const Case cases[] = {
        {"full",
         R"({"kind":"tower","at":1,"tone":"soon","focus":"claude","clock":5,"later":1,"agents":[)" + kAgent + "]}",
         true},
        {"empty agents", R"({"at":1,"tone":"calm","agents":[]})", true},
        {"clock null", R"({"at":1,"tone":"calm","clock":null,"agents":[]})", true},
        {"no agents", R"({"at":1,"tone":"calm"})", false},
        {"no tone", R"({"at":1,"agents":[]})", false},
        {"agent without running",
         R"({"at":1,"tone":"calm","agents":[{"kind":"c","label":"C","tone":"calm","accounts":1,"free":1}]})", false},
        {"agent walls null or missing",
         R"({"at":1,"tone":"calm","agents":[{"kind":"c","label":"C","tone":"calm","wallAt":null,"accounts":1,"free":0,"running":0}]})",
         true},
        {"fractional accounts",
         R"({"at":1,"tone":"calm","agents":[{"kind":"c","label":"C","tone":"calm","accounts":1.5,"free":0,"running":0}]})",
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codec::decode<TowerFrame>(c.json).has_value(), c.readable) << c.why;

    // The capitalised tone is kept so the next check can show that the decoder does not lower-case
    // or validate tones.
    const auto frame = codec::decode<TowerFrame>(R"({"at":1,"tone":"Soon","agents":[)" + kAgent + "]}");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->tone, QStringLiteral("Soon")); // carried unchanged
    // The two nullopt members are the agent's absent optional fields; accounts 2, free 1 and
    // running 3 mirror kAgent.
    const TowerAgent expected{"claude", "Claude", "soon", std::nullopt, std::nullopt, 2, 1, 3};
    // QList::value returns a default agent when the list is empty, so a decode that lost the agent
    // fails the comparison instead of reading out of range.
    EXPECT_EQ(frame->agents.value(0), expected);
}

TEST(TowerFrame, ReadsUnknownOnceStaleAndShowsOnlyAFutureClock) {
    // Times are milliseconds, so 1'800'000 below is thirty minutes.
    const double at = 1'000'000'000;
    struct Case {
        const char* why;
        double now;
        std::optional<double> clock;
        TowerFrame::Reading expected;
    };
    // An age of exactly 1'800'000 ms is still fresh; one millisecond more gives "unknown" and
    // drops even a clock that is still ahead. A clock is kept only when it is strictly later than
    // now (at + 11 against now at + 10). A negative age counts as fresh, and a NaN now cannot be
    // compared, so it reads as unknown.
    const Case cases[] = {
        {"exactly 30 minutes old", at + 1'800'000, std::nullopt, {"soon", std::nullopt}},
        {"one ms older", at + 1'800'001, at + 9'000'000, {"unknown", std::nullopt}},
        {"clock 1 ms past", at + 10, at + 9, {"soon", std::nullopt}},
        {"clock equal to now", at + 10, at + 10, {"soon", std::nullopt}},
        {"clock ahead", at + 10, at + 11, {"soon", at + 11}},
        {"a frame from the future is fresh", at - 5'000'000, std::nullopt, {"soon", std::nullopt}},
        {"no comparable age", std::nan(""), at + 11, {"unknown", std::nullopt}},
    };
    for (const auto& c : cases) {
        // Fields in order: at, tone, no focus, the case's clock, no agents.
        const TowerFrame frame{at, "soon", std::nullopt, c.clock, {}};
        EXPECT_EQ(frame.reading(c.now), c.expected) << c.why;
    }
}

} // namespace
} // namespace ombrix
