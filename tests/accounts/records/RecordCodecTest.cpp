#include "foundation/RecordCodec.h"
#include "accounts/records/AccountsJSONValue.h"

#include <gtest/gtest.h>

#include <string>

namespace ombrix {
namespace {

// Small records that exercise every coded type, nested records and the keyword rule.
struct Inner {
    qint64 count = 0;
    std::optional<QString> note;
    OMBRIX_RECORD(Inner, count, note)
};

struct Sample {
    QString name;
    bool on = false;
    double share = 0;
    std::optional<qint64> limit;
    std::optional<bool> sounds;
    QList<Inner> items;
    std::optional<QMap<QString, std::optional<QString>>> byKind;
    std::optional<Inner> inner;
    std::optional<QString> default_;
    OMBRIX_RECORD(Sample, name, on, share, limit, sounds, items, byKind, inner, default_)
};

std::optional<Sample> decodeSample(const std::string& text) { return codec::decode<Sample>(text); }

TEST(RecordCodec, ReadsEveryTypeAndOptionalPresence) {
    const auto sample = decodeSample(R"({"name":"a","on":true,"share":2,"limit":3.0,"sounds":null,
        "items":[{"count":1},{"count":2,"note":"x"}],"byKind":{"codex":null,"claude":"c"},
        "inner":{"count":9},"default":"d","unknown":[1,{"deep":true}]})");
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->name, "a");
    EXPECT_TRUE(sample->on);
    EXPECT_EQ(sample->share, 2.0);
    EXPECT_EQ(sample->limit, 3);
    EXPECT_FALSE(sample->sounds.has_value());
    ASSERT_EQ(sample->items.size(), 2);
    EXPECT_EQ(sample->items[1].note, QStringLiteral("x"));
    ASSERT_TRUE(sample->byKind);
    EXPECT_TRUE(sample->byKind->contains("codex"));
    EXPECT_FALSE(sample->byKind->value("codex").has_value());
    EXPECT_EQ(sample->byKind->value("claude"), QStringLiteral("c"));
    EXPECT_EQ(sample->inner->count, 9);
    EXPECT_EQ(sample->default_, QStringLiteral("d"));
}

TEST(RecordCodec, RefusesWhatTheRulesRefuse) {
    struct Case {
        const char* why;
        std::string json;
    };
    const std::string base = R"("name":"a","on":true,"share":1,"items":[])";
    const Case cases[] = {
        {"not an object", R"([1,2])"},
        {"top-level null", "null"},
        {"missing required key", R"({"on":true,"share":1,"items":[]})"},
        {"required key null", R"({"name":null,"on":true,"share":1,"items":[]})"},
        {"number as text", R"({"name":1,"on":true,"share":1,"items":[]})"},
        {"1 as boolean", R"({"name":"a","on":1,"share":1,"items":[]})"},
        {"string as boolean", R"({"name":"a","on":"true","share":1,"items":[]})"},
        {"string as number", R"({"name":"a","on":true,"share":"1","items":[]})"},
        {"fraction as integer", "{" + base + R"(,"limit":2.5})"},
        {"integer beyond 64 bits", "{" + base + R"(,"limit":9223372036854775808})"},
        {"huge float as integer", "{" + base + R"(,"limit":1e300})"},
        {"optional of wrong type", "{" + base + R"(,"sounds":"yes"})"},
        {"bad list element", R"({"name":"a","on":true,"share":1,"items":[{"count":1},{"count":"2"}]})"},
        {"bad map value", "{" + base + R"(,"byKind":{"codex":1}})"},
        {"bad nested optional record", "{" + base + R"(,"inner":{"note":"n"}})"},
        {"truncated", R"({"name":"a","on":tr)"},
        {"trailing garbage", "{" + base + "} x"},
        {"invalid UTF-8", "{\"name\":\"\xff\",\"on\":true,\"share\":1,\"items\":[]}"},
        {"comment", "{" + base + "/* c */}"},
        {"empty", ""},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(decodeSample(c.json)) << c.why;
}

TEST(RecordCodec, IntegerBoundaries) {
    struct Case {
        std::string value;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"3e0", 3},
        {"-0.0", 0},
        {"9.3e18", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"0.5", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto sample = decodeSample(R"({"name":"a","on":true,"share":1,"items":[],"limit":)" + c.value + "}");
        if (c.expected) {
            ASSERT_TRUE(sample) << c.value;
            EXPECT_EQ(sample->limit, c.expected) << c.value;
        } else {
            EXPECT_FALSE(sample) << c.value;
        }
    }
}

TEST(RecordCodec, WritesRequiredAlwaysAndAbsentOptionalsNever) {
    Sample sample;
    sample.name = QStringLiteral("a/b");
    sample.byKind = QMap<QString, std::optional<QString>>{{"codex", std::nullopt}, {"claude", QStringLiteral("c")}};
    sample.default_ = QStringLiteral("d");
    const auto json = codec::toJson(sample);
    EXPECT_EQ(json, codec::Json::parse(R"({"name":"a/b","on":false,"share":0.0,"items":[],
        "byKind":{"codex":null,"claude":"c"},"default":"d"})"));
    EXPECT_EQ(codec::encode(sample).find("\\/"), std::string::npos);
}

TEST(RecordCodec, RoundTripsAndComparesTextsByCanonicalEquivalence) {
    const auto first = decodeSample(R"({"name":"caf\u00e9","on":true,"share":0.25,"items":[{"count":4}]})");
    ASSERT_TRUE(first);
    const auto again = codec::decode<Sample>(codec::encode(*first));
    ASSERT_TRUE(again);
    EXPECT_EQ(*first, *again);

    auto decomposed = *first;
    decomposed.name = QStringLiteral("cafe\u0301");
    EXPECT_EQ(*first, decomposed);
    decomposed.items[0].count = 5;
    EXPECT_NE(*first, decomposed);

    auto withAbsent = *first;
    withAbsent.sounds = false;
    EXPECT_NE(*first, withAbsent);
}

TEST(RecordCodec, SurvivesHostileDocuments) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(codec::parseDocument(deep));
    EXPECT_FALSE(AccountsJSONValue::decode(deep));
    const std::string deepObject = "{\"name\":" + std::string(5000, '[') + "}";
    EXPECT_FALSE(decodeSample(deepObject));
    // Brackets inside strings do not count as nesting.
    const std::string bracketsInText = R"({"name":")" + std::string(5000, '[') + R"(","on":true,"share":1,"items":[]})";
    EXPECT_TRUE(decodeSample(bracketsInText));
    std::string binary;
    for (int i = 0; i < 4096; ++i)
        binary.push_back(char(i * 37));
    EXPECT_FALSE(decodeSample(binary));
}

} // namespace
} // namespace ombrix
