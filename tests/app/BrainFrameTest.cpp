/*
 * Checks how BrainFrame::decode turns one line of engine output into a typed frame. A line is
 * accepted only when it starts with the exact marker and the rest is one JSON object whose kind is
 * known and whose required fields are present; anything else yields no frame. kindOf reduces a
 * decoded frame to a Kind, so each table case states its expectation as a single enum value.
 * Further tests check which ready URLs pass, how notify fields fall back to defaults, and that an
 * overdue frame keeps its session fields.
 */
#include "app/BrainFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrix {
namespace {

// The order must follow the payload variant's alternatives as kindOf reads them, shifted by one so
// None can mean no frame; reordering either side breaks every expectation below.
enum class Kind { None, Ready, Tower, Waiting, Overdue, Agents, Notify, Service, Onboarding };

Kind kindOf(const std::optional<BrainFrame>& frame) {
    if (!frame)
        return Kind::None;
    // Variant index 0 gives Kind(1), Ready; a tower payload at index 1 gives Kind(2), Tower.
    return Kind(frame->payload().index() + 1);
}

// A minimal tower line with one agent; a case below drops its closing brace to append an unknown
// key, which must be ignored.
const std::string kTower =
    R"({"kind":"tower","at":1700000000000,"tone":"calm","agents":[{"kind":"claude","label":"Claude","tone":"calm",)"
    R"("accounts":2,"free":1,"running":0}]})";
// An agents line with all its nested records filled in, used as the one accepted agents case.
const std::string kAgents =
    R"({"kind":"agents","at":1,"read":true,"memory":"m","machineBytes":8,"total":{"sessions":0,"bytes":0,"cpu":0},)"
    R"("projects":[],"leftovers":{"processes":0,"bytes":0,"cpu":0,"items":[],"kept":{"processes":0,"bytes":0}}})";

TEST(BrainFrame, DecodesEachKindAndRefusesWhatIsNoFrame) {
    struct Case {
        std::string line;
        Kind expected;
    };
    // Each payload kind appears once with its fields and, where a second case follows, once with
    // one field dropped, which must be refused. A trailing carriage return is accepted, but any
    // other trailing text is not.
    const Case cases[] = {
        // the marker, exactly, at the very start
        {"@@port@@" + kTower, Kind::Tower},
        {" @@port@@" + kTower, Kind::None},
        {"log @@port@@" + kTower, Kind::None},
        {"@@PORT@@" + kTower, Kind::None},
        {kTower, Kind::None},
        // the rest must be one JSON object
        {"@@port@@[1,2]", Kind::None},
        {"@@port@@null", Kind::None},
        {"@@port@@\"ready\"", Kind::None},
        {"@@port@@{\"kind\":\"notify\"} trailing", Kind::None},
        {"@@port@@", Kind::None},
        {"@@port@@{\"kind\":\"notify\"}\r", Kind::Notify},
        // the kind: present, a text, one of eight, exactly
        {"@@port@@{}", Kind::None},
        {"@@port@@{\"kind\":3}", Kind::None},
        {"@@port@@{\"kind\":\"Ready\",\"url\":\"http://127.0.0.1/\"}", Kind::None},
        {"@@port@@{\"kind\":\"gossip\"}", Kind::None},
        // payload records
        {"@@port@@" + kTower.substr(0, kTower.size() - 1) + ",\"extra\":{\"x\":[1]}}", Kind::Tower},
        {"@@port@@{\"kind\":\"tower\",\"at\":1,\"tone\":\"calm\"}", Kind::None},
        {"@@port@@{\"kind\":\"waiting\",\"at\":1,\"daemon\":true,\"sessions\":[]}", Kind::Waiting},
        {"@@port@@{\"kind\":\"waiting\",\"at\":1,\"sessions\":[]}", Kind::None},
        {"@@port@@{\"kind\":\"overdue\",\"sessions\":[]}", Kind::Overdue},
        {"@@port@@{\"kind\":\"overdue\"}", Kind::None},
        {"@@port@@" + kAgents, Kind::Agents},
        {"@@port@@{\"kind\":\"service\",\"installed\":true,\"ask\":false}", Kind::Service},
        {"@@port@@{\"kind\":\"service\",\"installed\":true}", Kind::None},
        {"@@port@@{\"kind\":\"onboarding\",\"show\":true,\"watching\":false}", Kind::Onboarding},
        {"@@port@@{\"kind\":\"onboarding\",\"show\":true}", Kind::None},
        {"@@port@@{\"kind\":\"ready\"}", Kind::None},
        {"@@port@@{\"kind\":\"ready\",\"url\":7}", Kind::None},
    };
    // The raw line is streamed on failure so the failing case can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(kindOf(BrainFrame::decode(QString::fromStdString(c.line))), c.expected) << c.line;
}

TEST(BrainFrame, AcceptsOnlyPlainHttpOnALoopbackHostAsWritten) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"http://127.0.0.1:4173/api/accounts?t=secret", true},
        {"http://localhost:80", true},
        {"http://[::1]:9000/x", true},
        {"http://127.0.0.1", true},
        {"http://user@127.0.0.1:1/", true},
        {"https://127.0.0.1:4173/", false},
        {"HTTP://127.0.0.1:4173/", false},
        {"Http://localhost/", false},
        {"http://0.0.0.0:4173/", false},
        {"http://example.com/", false},
        {"http://LOCALHOST/", false},
        {"http://127.1/", false}, // a URL parser would rewrite this as 127.0.0.1
        {"http://127.0.0.1.example.com/", false},
        {"http://127.0.0.1@example.com/", false},
        {"http://[::1/", false},
        {"http://127.0.0.1:port/", false},
        {"http:///path", false},
        {"http:127.0.0.1", false},
        {"127.0.0.1:4173", false},
        {"", false},
    };
    for (const auto& c : cases) {
        // The URL is spliced in without escaping, so each case must already be valid inside a JSON
        // string.
        const std::string line = std::string(R"(@@port@@{"kind":"ready","url":")") + c.url + "\"}";
        const auto frame = BrainFrame::decode(QString::fromStdString(line));
        EXPECT_EQ(kindOf(frame), c.accepted ? Kind::Ready : Kind::None) << c.url;
    }
    // A percent-encoded query shows that the accepted address is kept byte for byte, not rebuilt
    // from the parsed URL.
    const auto frame = BrainFrame::decode(
        QStringLiteral(R"(@@port@@{"kind":"ready","url":"http://127.0.0.1:4173/api/accounts?t=abc%2Bd&x=1"})"));
    ASSERT_EQ(kindOf(frame), Kind::Ready);
    const auto& ready = std::get<BrainFrame::Ready>(frame->payload());
    // The client is made from exactly the text that was checked.
    EXPECT_EQ(ready.address, QStringLiteral("http://127.0.0.1:4173/api/accounts?t=abc%2Bd&x=1"));
    const QUrl url = ready.url;
    EXPECT_EQ(url.port(), 4173);
    EXPECT_EQ(url.path(), QStringLiteral("/api/accounts"));
    // FullyEncoded compares the query in its encoded form, with %2B as it was sent.
    EXPECT_EQ(url.query(QUrl::FullyEncoded), QStringLiteral("t=abc%2Bd&x=1"));
}

// Title and body are read independently. A missing or non-string value falls back to ombrix for
// the title and to empty for the body, while an empty string is kept as given.
TEST(BrainFrame, ReadsNotifyKeyByKeyWithItsDefaults) {
    struct Case {
        const char* object;
        const char* title;
        const char* body;
    };
    const Case cases[] = {
        {R"({"kind":"notify"})", "ombrix", ""},
        {R"({"kind":"notify","title":12,"body":null})", "ombrix", ""},
        {R"({"kind":"notify","title":"","body":"Claude is back"})", "", "Claude is back"},
        {R"({"kind":"notify","title":"Quota","body":["x"]})", "Quota", ""},
    };
    for (const auto& c : cases) {
        const auto frame = BrainFrame::decode(QStringLiteral("@@port@@") + QString::fromUtf8(c.object));
        ASSERT_EQ(kindOf(frame), Kind::Notify) << c.object;
        const auto& notification = std::get<NotificationFrame>(frame->payload());
        EXPECT_EQ(notification.title, QString::fromUtf8(c.title)) << c.object;
        EXPECT_EQ(notification.body, QString::fromUtf8(c.body)) << c.object;
    }
}

TEST(BrainFrame, KeepsTheOverdueSessionsAlone) {
    const auto frame = BrainFrame::decode(QStringLiteral(
        R"(@@port@@{"kind":"overdue","sessions":[{"id":"w1","session":"s","label":"Claude","reason":"question",)"
        R"("summary":"Which file?","pid":4242}]})"));
    ASSERT_EQ(kindOf(frame), Kind::Overdue);
    const auto& sessions = std::get<BrainFrame::Overdue>(frame->payload()).sessions;
    ASSERT_EQ(sessions.size(), 1);
    EXPECT_EQ(sessions[0].id, QStringLiteral("w1"));
    EXPECT_EQ(sessions[0].pid, 4242);
    // asks() is expected to hold for this session, whose reason is question.
    EXPECT_TRUE(sessions[0].asks());
}

} // namespace
} // namespace ombrix
