/*
 * Tests AccountsJSONValue, a value that can hold any JSON case. The tests cover decoding each
 * kind, writing it back unchanged through toJson and encode, the rules of equality, and bare
 * top-level scalars.
 */
#include "accounts/records/AccountsJSONValue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ombrix {
namespace {

TEST(AccountsJSONValue, ReadsEveryCaseAndWritesItBackUnchanged) {
    const auto value = AccountsJSONValue::decode(R"([1, "a", true, null, {"b": []}])");
    ASSERT_TRUE(value);
    ASSERT_EQ(value->kind(), AccountsJSONValue::Kind::Array);
    const auto& array = *value->array();
    ASSERT_EQ(array.size(), 5);
    EXPECT_EQ(array[0].kind(), AccountsJSONValue::Kind::Number);
    EXPECT_EQ(array[1].kind(), AccountsJSONValue::Kind::String);
    EXPECT_EQ(array[2].kind(), AccountsJSONValue::Kind::Bool);
    EXPECT_EQ(array[3].kind(), AccountsJSONValue::Kind::Null);
    ASSERT_EQ(array[4].kind(), AccountsJSONValue::Kind::Object);
    EXPECT_EQ(array[4].object()->value("b"), AccountsJSONValue(AccountsJSONValue::Array{}));
    EXPECT_EQ(value->toJson(), codec::Json::parse(R"([1, "a", true, null, {"b": []}])"));
    // Round trip: encoding and then decoding again must give an equal optional value.
    EXPECT_EQ(AccountsJSONValue::decode(value->encode()), value);
}

TEST(AccountsJSONValue, Equality) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Numbers never equal bools, 1 equals 1.0, object key order is ignored but array order is not,
    // strings compare by canonical equivalence, and a null member differs from an absent one.
    const Case cases[] = {
        {"1", "true", false},
        {"0", "false", false},
        {"1", "1.0", true},
        {"null", "null", true},
        {R"({"x":1,"y":[2]})", R"({"y":[2],"x":1})", true},
        {"[1,2]", "[2,1]", false},
        {"\"\\u00e9\"", "\"e\\u0301\"", true},
        {R"({"x":null})", "{}", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(*AccountsJSONValue::decode(c.a) == *AccountsJSONValue::decode(c.b), c.equal) << c.a << " vs " << c.b;
}

TEST(AccountsJSONValue, TopLevelScalarsAreValues) {
    EXPECT_EQ(AccountsJSONValue::decode("null"), AccountsJSONValue());
    EXPECT_EQ(AccountsJSONValue::decode("\"x\""), AccountsJSONValue("x"));
    // Text that is not JSON gives an empty result rather than a value.
    EXPECT_FALSE(AccountsJSONValue::decode("<html>"));
}

} // namespace
} // namespace ombrix
