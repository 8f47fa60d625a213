/*
 * Tests AccountsMovePlanView, the reply to a move plan request. It holds ok, an optional plan, an
 * optional back part, and why and code for refusals. fixturePlan reads the shared move-plan.json,
 * and most checks start from it. The tests cover a full forward plan, refusals and back replies,
 * which removed members break reading, the hand-off mode, and the prettified text with its sorted
 * keys and unescaped slashes.
 */
#include "accounts/records/AccountsMovePlanView.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace ombrix {
namespace {

using Json = codec::Json;

// Returns empty when move-plan.json does not decode, so callers assert on the result before using
// it.
std::optional<AccountsMovePlanView> fixturePlan() {
    return codec::decode<AccountsMovePlanView>(test::readFixture("move-plan.json").toStdString());
}

TEST(AccountsMovePlanView, ReadsAPlanForwardWithEveryPart) {
    const auto reply = fixturePlan();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->ok);
    EXPECT_FALSE(reply->back);
    EXPECT_FALSE(reply->why);
    ASSERT_TRUE(reply->plan);
    const auto& plan = *reply->plan;
    EXPECT_EQ(plan.session.src, "claude");
    EXPECT_EQ(plan.to.name, "Mac mini");
    EXPECT_FALSE(plan.isHandOff());
    EXPECT_EQ(plan.carries.files, 4);
    ASSERT_TRUE(plan.carries.workspace);
    EXPECT_EQ(plan.carries.workspace->repo.root, "/Users/me/code/app");
    EXPECT_EQ(plan.carries.workspace->changed, 3);
    ASSERT_TRUE(plan.placement);
    ASSERT_EQ(plan.placement->bases.size(), 2);
    EXPECT_TRUE(plan.placement->bases[0].default_);
    EXPECT_FALSE(plan.placement->bases[1].repo);
    // Encoding and decoding again must give the same reply, including every optional part.
    EXPECT_EQ(codec::decode<AccountsMovePlanView>(codec::encode(*reply)), reply);
}

TEST(AccountsMovePlanView, RefusalsBringBackAndBrokenPlans) {
    const auto refusal = codec::decode<AccountsMovePlanView>(R"({"ok": false, "why": "Offline", "code": "offline"})");
    ASSERT_TRUE(refusal);
    EXPECT_FALSE(refusal->plan);
    EXPECT_FALSE(refusal->back);
    EXPECT_EQ(refusal->code, QStringLiteral("offline"));

    // A back reply with no plan still reads; its account stays absent while live is set.
    const auto back = codec::decode<AccountsMovePlanView>(R"({"ok": true, "back": {"from": "mini", "live": true}})");
    ASSERT_TRUE(back);
    ASSERT_TRUE(back->back);
    EXPECT_FALSE(back->back->account);
    EXPECT_EQ(back->back->live, true);

    // Required parts of a plan, each removed in turn, make the whole reply unreadable; optional ones do not.
    const auto base = Json::parse(test::readFixture("move-plan.json").toStdString());
    struct Case {
        std::vector<std::string> path;
        bool readable;
    };
    const Case cases[] = {
        {{"plan", "refusals"}, false},
        {{"plan", "leaves"}, false},
        {{"plan", "carries", "companions"}, false},
        {{"plan", "session", "sid"}, false},
        {{"plan", "to", "chosen"}, false},
        {{"plan", "carries", "workspace", "repo", "root"}, false},
        {{"plan", "placement", "rule"}, false},
        {{"ok"}, false},
        {{"plan", "carries", "workspace"}, true},
        {{"plan", "carries", "files"}, true},
        {{"plan", "carries", "transcriptBytes"}, true},
        {{"plan", "placement"}, true},
        {{"plan", "from"}, true},
    };
    // Walks every key but the last to reach the parent object, then erases the last key. Each case
    // therefore removes exactly one member from a fresh copy of the fixture.
    for (const auto& c : cases) {
        Json json = base;
        Json* parent = &json;
        for (size_t i = 0; i + 1 < c.path.size(); ++i)
            parent = &(*parent)[c.path[i]];
        parent->erase(c.path.back());
        EXPECT_EQ(codec::fromJson<AccountsMovePlanView>(json).has_value(), c.readable) << c.path.back();
    }

    struct ModeCase {
        qint64 mode;
        bool handOff;
    };
    // Only mode 2 counts as a hand-off; the neighbouring values 0, 1 and 3 do not.
    for (const auto& c : {ModeCase{2, true}, ModeCase{0, false}, ModeCase{1, false}, ModeCase{3, false}}) {
        MovePlan plan;
        plan.mode = c.mode;
        EXPECT_EQ(plan.isHandOff(), c.handOff) << c.mode;
    }
}

// Whether every object in the text lists its keys in ascending order.
bool keysAscendingEverywhere(const nlohmann::ordered_json& json) {
    // Compares each key with the one before it using std::string ordering, which is byte order,
    // and recurses into every value, so nested objects and objects inside arrays are checked too.
    // Equal neighbouring keys also fail, because the comparison is strict.
    if (json.is_object()) {
        std::string previous;
        bool first = true;
        for (auto it = json.begin(); it != json.end(); ++it) {
            if (!first && !(previous < it.key()))
                return false;
            previous = it.key();
            first = false;
            if (!keysAscendingEverywhere(it.value()))
                return false;
        }
    } else if (json.is_array()) {
        for (const auto& element : json)
            if (!keysAscendingEverywhere(element))
                return false;
    }
    return true;
}

TEST(AccountsMovePlanView, PrettifiedJsonSortsKeysAndKeepsSlashes) {
    const auto reply = fixturePlan();
    ASSERT_TRUE(reply);
    const auto text = reply->prettifiedJSON();
    ASSERT_TRUE(text);
    const auto utf8 = text->toStdString();

    // No escaped slash may appear anywhere, while the repo root and node_modules/ must appear
    // verbatim.
    EXPECT_EQ(utf8.find("\\/"), std::string::npos);
    EXPECT_NE(utf8.find("\"/Users/me/code/app\""), std::string::npos);
    EXPECT_NE(utf8.find("\"node_modules/\""), std::string::npos);
    EXPECT_NE(utf8.find('\n'), std::string::npos); // indented over several lines
    // ordered_json keeps keys in the order the text lists them. A plain json would re-sort them
    // and so hide the very order under test.
    EXPECT_TRUE(keysAscendingEverywhere(nlohmann::ordered_json::parse(utf8)));

    // Absent optional fields are left out at every level, and members the record does not define are gone.
    const auto parsed = Json::parse(utf8);
    // Parsing the text back gives exactly the record's own JSON, so prettifying neither adds
    // members nor drops any.
    EXPECT_EQ(parsed, codec::toJson(*reply));
    EXPECT_FALSE(parsed.contains("why"));
    EXPECT_FALSE(parsed.contains("servedBy"));
    EXPECT_FALSE(parsed["plan"]["placement"]["bases"][1].contains("repo"));
    EXPECT_EQ(utf8.find("null"), std::string::npos);

    // Prettifying has no hidden state: calling it twice on one record yields identical text.
    EXPECT_EQ(reply->prettifiedJSON(), text); // the same record gives the same text

    // A refusal whose why holds a slash prints back to the same two members.
    const auto refusal = codec::decode<AccountsMovePlanView>(R"({"ok": false, "why": "a/b"})");
    ASSERT_TRUE(refusal);
    EXPECT_EQ(Json::parse(refusal->prettifiedJSON()->toStdString()), Json::parse(R"({"ok": false, "why": "a/b"})"));
}

} // namespace
} // namespace ombrix
