/*
 * Checks that each request input record encodes to exactly the expected JSON object, with empty
 * optional fields left out rather than written as null. It also checks that decoding follows the
 * same rules: a round trip gives back an equal input, and a missing required field or a fractional
 * integer is refused.
 */
#include "accounts/records/AccountsRequestInputs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ombrix {
namespace {

using Json = codec::Json;

TEST(AccountsRequestInputs, WriteTheirFieldsAndLeaveAbsentOnesOut) {
    struct Case {
        const char* why;
        Json written;
        Json expected;
    };
    // Each input is encoded once, when the array is built. The loop only compares the stored JSON.
    const Case cases[] = {
        {"switch",
         codec::toJson(
             AccountsSwitchSessionInput{"claude", 4242, QStringLiteral("row-1"), QStringLiteral("build"), "acc-2"}),
         Json::parse(R"({"kind": "claude", "holder": 4242, "rowId": "row-1", "name": "build", "to": "acc-2"})")},
        {"switch without row and name", codec::toJson(AccountsSwitchSessionInput{"codex", 7, {}, {}, "acc-3"}),
         Json::parse(R"({"kind": "codex", "holder": 7, "to": "acc-3"})")},
        {"control", codec::toJson(AccountsControlSessionInput{"claude", 9, "row", "n", "interrupt"}),
         Json::parse(R"({"kind": "claude", "holder": 9, "rowId": "row", "name": "n", "verb": "interrupt"})")},
        {"login for an ambient account", codec::toJson(AccountsLoginInput{"claude", "", "browser"}),
         Json::parse(R"({"kind": "claude", "name": "", "how": "browser"})")},
        {"open terminal", codec::toJson(AccountsOpenTerminalInput{"codex", "acc-1", QStringLiteral("terminal")}),
         Json::parse(R"({"kind": "codex", "name": "acc-1", "terminal": "terminal"})")},
        {"fleet open without terminals", codec::toJson(AccountsOpenSessionInput{"mini:s1", {}}),
         Json::parse(R"({"target": "mini:s1"})")},
        {"fleet open", codec::toJson(AccountsOpenSessionInput{"mini:s1", QStringLiteral("lanterm")}),
         Json::parse(R"({"target": "mini:s1", "terminal": "lanterm"})")},
        {"ready install without terminals", codec::toJson(AccountsInstallReadyInput{"git", {}}),
         Json::parse(R"({"what": "git"})")},
    };
    // The first check covers field names and values. The second catches any empty optional that
    // was written as an explicit null.
    for (const auto& c : cases) {
        EXPECT_EQ(c.written, c.expected) << c.why;
        // An empty string, as in the login case, is a value and is written. Only empty optionals
        // must vanish.
        EXPECT_EQ(c.written.dump().find("null"), std::string::npos) << c.why;
    }
    // The holder is a whole number in the body, never a float.
    EXPECT_TRUE(cases[0].written["holder"].is_number_integer());
}

// Reading uses the same rules as writing, so an encoded input decodes back to an equal one.
TEST(AccountsRequestInputs, ReadBackByTheSameRules) {
    // name is nullopt, so the round trip also checks that an omitted optional reads back as empty,
    // not as an empty string.
    const AccountsSwitchSessionInput input{"claude", 1, QStringLiteral("r"), std::nullopt, "a"};
    EXPECT_EQ(codec::decode<AccountsSwitchSessionInput>(codec::encode(input)), input);
    // The control input lacks its required verb, so decoding gives no value.
    EXPECT_FALSE(codec::decode<AccountsControlSessionInput>(R"({"kind": "k", "holder": 1, "rowId": "r",
        "name": "n"})"));
    // 1.5 is not a whole number, so the integer holder refuses it even though every other field is
    // valid.
    EXPECT_FALSE(codec::decode<AccountsSwitchSessionInput>(R"({"kind": "k", "holder": 1.5, "to": "a"})"));
}

} // namespace
} // namespace ombrix
