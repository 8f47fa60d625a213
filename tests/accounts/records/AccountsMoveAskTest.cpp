/*
 * Tests AccountsMoveAsk, a request that is either a To case (kind, sid, target and optional cli)
 * or a From case (kind, sid and source). Each case is checked for its JSON form, its query items,
 * an encode/decode round trip, its read errors and its equality. A read error carries a kind. When
 * the text is JSON of the right shape but breaks a rule, the error also carries a message naming
 * that rule.
 */
#include "accounts/records/AccountsMoveAsk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace ombrix {
namespace {

using Json = codec::Json;
using ReadError = AccountsMoveAsk::ReadError;

TEST(AccountsMoveAsk, QueryAndBodyHoldExactlyTheCaseFields) {
    struct Case {
        const char* why;
        AccountsMoveAsk ask;
        Json expected;
    };
    // An absent cli leaves the key out while an empty cli string keeps it, so these two To asks
    // differ on the wire.
    const Case cases[] = {
        {"to without cli", AccountsMoveAsk::To{"claude", "s1", "mini", std::nullopt},
         Json::parse(R"({"kind": "claude", "sid": "s1", "to": "mini"})")},
        {"to with cli", AccountsMoveAsk::To{"claude", "s1", "mini", QStringLiteral("codex")},
         Json::parse(R"({"kind": "claude", "sid": "s1", "to": "mini", "cli": "codex"})")},
        {"to with empty cli", AccountsMoveAsk::To{"claude", "s1", "mini", QString()},
         Json::parse(R"({"kind": "claude", "sid": "s1", "to": "mini", "cli": ""})")},
        {"from", AccountsMoveAsk::From{"codex", "s/2", "Mac mini"},
         Json::parse(R"({"kind": "codex", "sid": "s/2", "from": "Mac mini"})")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.ask.toJson(), c.expected) << c.why;
        const auto query = c.ask.query();
        // The query holds exactly one item per JSON member, and each item carries that member's
        // string value.
        EXPECT_EQ(query.size(), qsizetype(c.expected.size())) << c.why;
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(query.value(QString::fromStdString(it.key())).toStdString(), it.value().get<std::string>())
                << c.why;
        // Writing and reading back gives an equal ask.
        const auto again = AccountsMoveAsk::decode(c.ask.encode());
        ASSERT_TRUE(again) << c.why;
        EXPECT_EQ(*again, c.ask) << c.why;
    }
    // The client sorts the items by key after the token: a `to` ask with cli yields cli, kind, sid, to.
    EXPECT_EQ(cases[1].ask.query().keys(), (QList<QString>{"cli", "kind", "sid", "to"}));
    // A From ask has no cli, so only three keys appear, again in sorted order.
    EXPECT_EQ(cases[3].ask.query().keys(), (QList<QString>{"from", "kind", "sid"}));
}

TEST(AccountsMoveAsk, ReadsByItsOwnRules) {
    struct Case {
        const char* json;
        std::optional<ReadError::Kind> error; // no error: the ask reads
        const char* message = "";
    };
    // The first two rows read: an unknown extra member is ignored, and a From ask tolerates a cli
    // member it does not keep.
    const Case cases[] = {
        {R"({"kind": "claude", "sid": "s1", "to": "mini", "cli": "codex", "extra": "x"})", std::nullopt},
        {R"({"kind": "claude", "sid": "s1", "from": "mini", "cli": "codex"})", std::nullopt},
        {R"({"kind": "claude", "sid": "s1", "to": "mini", "from": "mini"})", ReadError::Kind::CorruptData,
         "Move requires to or from"},
        {R"({"kind": "claude", "sid": "s1"})", ReadError::Kind::CorruptData, "Move requires to or from"},
        {R"({"kind": "claude", "to": "mini"})", ReadError::Kind::CorruptData, "Move requires kind and sid"},
        // kind and sid are checked first, whatever else is wrong.
        {R"({"kind": "claude", "to": "mini", "from": "mini"})", ReadError::Kind::CorruptData,
         "Move requires kind and sid"},
        {R"({"kind": "claude", "sid": 5, "to": "mini"})", ReadError::Kind::TypeMismatch},
        {R"({"kind": "claude", "sid": "s1", "to": null})", ReadError::Kind::TypeMismatch},
        {R"({"kind": "claude", "sid": "s1", "to": "mini", "cli": true})", ReadError::Kind::TypeMismatch},
        {R"(["kind", "sid"])", ReadError::Kind::TypeMismatch},
        {R"("kind")", ReadError::Kind::TypeMismatch},
        {R"({"kind": "claude", "sid": "s1", "to": "mini")", ReadError::Kind::NotJson},
    };
    for (const auto& c : cases) {
        ReadError error;
        const auto ask = AccountsMoveAsk::decode(c.json, &error);
        if (!c.error) {
            EXPECT_TRUE(ask) << c.json;
            continue;
        }
        EXPECT_FALSE(ask) << c.json;
        EXPECT_EQ(error.kind, *c.error) << c.json;
        // Only CorruptData errors have a fixed message. For the other kinds the test only requires
        // that the message is not the to-or-from text, so a type or parse failure is never
        // reported as a missing target.
        if (*c.error == ReadError::Kind::CorruptData)
            EXPECT_EQ(error.message.toStdString(), c.message) << c.json;
        else
            EXPECT_NE(error.message, QStringLiteral("Move requires to or from")) << c.json;
    }

    // A To ask keeps its cli even when an extra member sits beside it.
    const auto to = AccountsMoveAsk::decode(cases[0].json);
    ASSERT_TRUE(to && to->to());
    EXPECT_EQ(to->to()->cli, QStringLiteral("codex"));
    // The From case has no cli field, so the cli in the second row is dropped and the query keeps
    // only kind, sid and from.
    const auto from = AccountsMoveAsk::decode(cases[1].json);
    ASSERT_TRUE(from && from->from());
    EXPECT_EQ(from->query().size(), 3); // "cli" was dropped
}

// Asks compare by case first and then by field. An absent cli and an empty cli are unequal, and a
// To ask never equals a From ask with either one on the left.
TEST(AccountsMoveAsk, ComparesCaseAndFields) {
    const AccountsMoveAsk noCli = AccountsMoveAsk::To{"claude", "s1", "mini", std::nullopt};
    const AccountsMoveAsk emptyCli = AccountsMoveAsk::To{"claude", "s1", "mini", QString()};
    const AccountsMoveAsk from = AccountsMoveAsk::From{"claude", "s1", "mini"};
    EXPECT_EQ(noCli, (AccountsMoveAsk(AccountsMoveAsk::To{"claude", "s1", "mini", std::nullopt})));
    EXPECT_NE(noCli, emptyCli);
    EXPECT_NE(noCli, from);
    EXPECT_NE(from, noCli);
    EXPECT_EQ(from, (AccountsMoveAsk(AccountsMoveAsk::From{"claude", "s1", "mini"})));
    // Texts compare by canonical equivalence.
    EXPECT_EQ((AccountsMoveAsk(AccountsMoveAsk::From{"claude", "s1", QStringLiteral("caf\u00e9")})),
              (AccountsMoveAsk(AccountsMoveAsk::From{"claude", "s1", QStringLiteral("cafe\u0301")})));
}

} // namespace
} // namespace ombrix
