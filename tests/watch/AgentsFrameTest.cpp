/*
 * Tests decoding AgentsFrame from JSON with codec::fromJson, reading the agents-frame.json fixture
 * fresh for each use. One test checks that the whole fixture decodes, down to nested sessions,
 * ports, leftovers and the goodbye. A case table edits one key by JSON pointer and checks whether
 * decoding still succeeds. A last test checks that goodbye equality depends on the order of
 * refusals.
 */
#include "watch/AgentsFrame.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace ombrix {
namespace {

using codec::Json;

Json fixture() { return Json::parse(test::readFixture(QStringLiteral("agents-frame.json")).toStdString()); }

TEST(AgentsFrame, ReadsTheWholeReport) {
    const auto frame = codec::fromJson<AgentsFrame>(fixture());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->read);
    EXPECT_EQ(frame->total.sessions, 2);
    ASSERT_EQ(frame->projects.size(), 1);
    // value(1) returns a default session on a short list instead of indexing out of range.
    const auto& session = frame->projects[0].sessions.value(1);
    EXPECT_EQ(session.under, 4100);
    EXPECT_EQ(session.state, QStringLiteral("idle")); // a state with no wording still reads
    EXPECT_EQ(frame->projects[0].sessions[0].means.value(0).ports, (QList<qint64>{5173}));
    EXPECT_EQ(frame->leftovers.items.value(0).session, QStringLiteral("s-old"));
    EXPECT_EQ(frame->leftovers.kept.processes, 1);
    ASSERT_TRUE(frame->goodbye);
    EXPECT_EQ(frame->goodbye->refused.size(), 2);
}

TEST(AgentsFrame, RefusesAMissingOrMistypedRequiredKeyAnywhere) {
    struct Case {
        const char* why;
        Json::json_pointer at;
        Json value; // null removes the key
        bool readable;
    };
    const Case cases[] = {
        {"no goodbye", Json::json_pointer("/goodbye"), nullptr, true},
        {"goodbye null", Json::json_pointer("/goodbye"), Json(nullptr), true},
        {"kept missing", Json::json_pointer("/leftovers/kept"), nullptr, false},
        {"pid beyond 32 bits", Json::json_pointer("/projects/0/sessions/0/pid"), Json(2147483648LL), false},
        {"pid -1", Json::json_pointer("/projects/0/sessions/0/pid"), Json(-1), true},
        {"fractional processes", Json::json_pointer("/total/sessions"), Json(2.5), false},
        {"whole bytes", Json::json_pointer("/total/bytes"), Json(2), true},
        {"fractional bytes", Json::json_pointer("/total/bytes"), Json(2.5), true},
        {"read as a number", Json::json_pointer("/read"), Json(1), false},
        {"a port as text", Json::json_pointer("/projects/0/sessions/0/means/0/ports/0"), Json("5173"), false},
        {"a refusal without reason", Json::json_pointer("/goodbye/refused/0/reason"), nullptr, false},
        {"an unknown key", Json::json_pointer("/later"), Json(true), true},
    };
    for (const auto& c : cases) {
        Json json = fixture();
        // An explicit JSON null and a removed key are both null values here, so the case name
        // tells them apart. Both decode, which makes goodbye optional.
        if (c.value.is_null() && c.why != std::string("goodbye null"))
            json[c.at.parent_pointer()].erase(c.at.back());
        else
            json[c.at] = c.value;
        EXPECT_EQ(codec::fromJson<AgentsFrame>(json).has_value(), c.readable) << c.why;
    }
}

TEST(AgentsFrame, GoodbyesDifferByTheOrderOfTheirRefusals) {
    const auto frame = codec::fromJson<AgentsFrame>(fixture());
    ASSERT_TRUE(frame && frame->goodbye);
    auto swapped = *frame->goodbye;
    // Same refusals in swapped order.
    std::swap(swapped.refused[0], swapped.refused[1]);
    EXPECT_FALSE(swapped == *frame->goodbye);
    // Two separate decodes compare equal, so equality compares contents in order.
    EXPECT_EQ(*frame->goodbye, codec::fromJson<AgentsFrame>(fixture())->goodbye.value());
}

} // namespace
} // namespace ombrix
