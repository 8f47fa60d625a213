/*
 * Tests reading a WaitingFrame from JSON, along with its asking() and known() helpers and the
 * required session list of an OverdueFrame. session() builds one session object carrying the
 * required keys, and frameWith() wraps session objects in a frame with kind, at and daemon set.
 */
#include "watch/WaitingFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrix {
namespace {

// extra is spliced in just before the closing brace, so it must begin with a comma.
std::string session(const std::string& extra) {
    return R"({"id":"w1","session":"s1","label":"Claude","reason":"question","summary":"")" + extra + "}";
}

std::optional<WaitingFrame> frameWith(const std::string& sessions, const std::string& extra = "") {
    return codec::decode<WaitingFrame>(R"({"kind":"waiting","at":1,"daemon":true,"sessions":[)" + sessions + "]" +
                                       extra + "}");
}

// A pid must fit a signed 32-bit integer (negative allowed, no fraction), summary is required, and
// label must be a string. One bad session makes the whole frame unreadable.
TEST(WaitingFrame, ReadsSessionsStrictlyAndLosesTheFrameForOneBadSession) {
    struct Case {
        const char* why;
        std::string sessions;
        bool readable;
    };
    const Case cases[] = {
        {"optional keys missing", session(""), true},
        {"optional keys null", session(R"(,"where":null,"since":null,"target":null,"pid":null,"kind":null)"), true},
        {"a 32-bit pid", session(R"(,"pid":4242)"), true},
        {"a negative pid", session(R"(,"pid":-1)"), true},
        {"a pid beyond 32 bits", session(R"(,"pid":3000000000)"), false},
        {"a fractional pid", session(R"(,"pid":42.5)"), false},
        {"no summary", R"({"id":"w1","session":"s1","label":"Claude","reason":"question"})", false},
        {"a numeric label", R"({"id":"w1","session":"s1","label":1,"reason":"x","summary":""})", false},
        {"one good, one bad", session("") + "," + R"({"id":"w2"})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frameWith(c.sessions).has_value(), c.readable) << c.why;

    // registry and alertMinutes are optional keys at the top level of the frame.
    const auto full = frameWith(session(R"(,"where":"ombrix","since":17.5,"target":"t:1","pid":7,"kind":"claude")"),
                                R"(,"registry":false,"alertMinutes":5)");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->alertMinutes, 5);
    EXPECT_EQ(full->registry, false);
    // Fields in order: id, session, kind, label, where, reason, summary, since, target and pid.
    const WaitingSession expected{"w1", "s1", "claude", "Claude", "ombrix", "question", "", 17.5, "t:1", 7};
    EXPECT_EQ(full->sessions.value(0), expected);
}

// Reasons are compared exactly: of these five only permission and error ask, and "Question" in
// capitals does not.
TEST(WaitingFrame, AsksOnlyForTheThreeExactReasons) {
    const auto frame = frameWith(R"({"id":"a","session":"s","label":"L","reason":"permission","summary":""},)"
                                 R"({"id":"b","session":"s","label":"L","reason":"done","summary":""},)"
                                 R"({"id":"c","session":"s","label":"L","reason":"error","summary":""},)"
                                 R"({"id":"d","session":"s","label":"L","reason":"Question","summary":""},)"
                                 R"({"id":"e","session":"s","label":"L","reason":"notify","summary":""})");
    ASSERT_TRUE(frame);
    QStringList asking;
    for (const auto& s : frame->asking())
        asking << s.id;
    EXPECT_EQ(asking, (QStringList{"a", "c"}));
}

// A frame is known when the daemon runs or the registry is explicitly true. A registry that is
// false or absent, with the daemon down, leaves it unknown.
TEST(WaitingFrame, IsKnownWhenTheDaemonRunsOrTheRegistryIsThere) {
    struct Case {
        bool daemon;
        std::optional<bool> registry;
        bool known;
    };
    const Case cases[] = {
        {false, std::nullopt, false}, {false, true, true}, {true, false, true}, {false, false, false}};
    for (const auto& c : cases)
        EXPECT_EQ((WaitingFrame{0, c.daemon, c.registry, {}, std::nullopt}).known(), c.known);
    // none is the empty, unknown frame, equal to a zero-built one.
    EXPECT_FALSE(WaitingFrame::none.known());
    EXPECT_TRUE(WaitingFrame::none.sessions.isEmpty());
    EXPECT_EQ(WaitingFrame::none, (WaitingFrame{0, false, std::nullopt, {}, std::nullopt}));
}

// The sessions key must be present and not null, though an empty list is accepted.
TEST(OverdueFrame, NeedsItsSessionList) {
    EXPECT_EQ(codec::decode<OverdueFrame>(R"({"kind":"overdue","sessions":[]})")->sessions.size(), 0);
    EXPECT_FALSE(codec::decode<OverdueFrame>(R"({"kind":"overdue"})"));
    EXPECT_FALSE(codec::decode<OverdueFrame>(R"({"kind":"overdue","sessions":null})"));
}

} // namespace
} // namespace ombrix
