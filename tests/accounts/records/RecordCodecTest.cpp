/*
 * Exercises the record codec through two small test records. It covers decoding every coded field
 * type, refusing malformed or mistyped documents, integer range checks, writing required fields
 * always and empty optionals never, round trips, and equality that treats canonically equivalent
 * texts as equal. Several tests require the reading paths to accept and refuse the same inputs,
 * such as duplicate keys, byte order marks, out-of-range numbers and bad UTF-8. Those paths are
 * decoding straight from text, parseDocument then fromJson, and AccountsJSONValue::decode. Other
 * tests check the kMaxDepth nesting limit, huge or deep inputs, a decode nested inside
 * withDocument, and a seventy-field record.
 */
#include "foundation/RecordCodec.h"
#include "accounts/records/AccountsJSONValue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace ombrix {
namespace {

// Small records that exercise every coded type, nested records and the keyword rule.
struct Inner {
    qint64 count = 0;
    std::optional<QString> note;
    // Listing a field here makes it part of coding and of the equality these tests use.
    // Non-optional fields are required on reading, and optional ones may be absent or null.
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
    // The trailing underscore is dropped from the key, so this field reads and writes under
    // default, a C++ keyword.
    std::optional<QString> default_;
    OMBRIX_RECORD(Sample, name, on, share, limit, sounds, items, byKind, inner, default_)
};

std::optional<Sample> decodeSample(const std::string& text) { return codec::decode<Sample>(text); }

TEST(RecordCodec, ReadsEveryTypeAndOptionalPresence) {
    // limit given as 3.0 still reads as an integer because it is whole. sounds as null reads as
    // empty. The unknown key and its nested content are skipped without being checked against any
    // type.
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
    // A null map value keeps its key with an empty value, which differs from an absent key.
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
    // A valid body without its braces. Cases append one bad optional field to it, so that field
    // alone decides the outcome.
    const std::string base = R"("name":"a","on":true,"share":1,"items":[])";
    // Integers refuse fractions and anything beyond the signed 64-bit range. Booleans accept only
    // true and false, and text fields accept only strings. Strict JSON is required: no comments,
    // trailing text, truncation, empty input or invalid UTF-8.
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
    // A whole number written as 3e0 or -0.0 reads as an integer. 9.3e18 is whole but above
    // INT64_MAX, which is about 9.22e18, and the unsigned 64-bit maximum is out of range too.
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
    // One null and one set value inside the map show that a null inside a set optional map is
    // still written.
    sample.byKind = QMap<QString, std::optional<QString>>{{"codex", std::nullopt}, {"claude", QStringLiteral("c")}};
    sample.default_ = QStringLiteral("d");
    const auto json = codec::toJson(sample);
    // Required fields at their defaults appear, with share written as a number. limit, sounds,
    // items' empty optionals and inner are left out.
    EXPECT_EQ(json, codec::Json::parse(R"({"name":"a/b","on":false,"share":0.0,"items":[],
        "byKind":{"codex":null,"claude":"c"},"default":"d"})"));
    // A slash is written as is, never escaped with a backslash.
    EXPECT_EQ(codec::encode(sample).find("\\/"), std::string::npos);
}

TEST(RecordCodec, RoundTripsAndComparesTextsByCanonicalEquivalence) {
    // The escaped é is one code point, while the decomposed form below is e followed by a
    // combining accent.
    const auto first = decodeSample(R"({"name":"caf\u00e9","on":true,"share":0.25,"items":[{"count":4}]})");
    ASSERT_TRUE(first);
    const auto again = codec::decode<Sample>(codec::encode(*first));
    ASSERT_TRUE(again);
    EXPECT_EQ(*first, *again);

    auto decomposed = *first;
    decomposed.name = QStringLiteral("cafe\u0301");
    // The two spellings compare equal, so texts are compared by canonical equivalence rather than
    // code unit by code unit.
    EXPECT_EQ(*first, decomposed);
    decomposed.items[0].count = 5;
    // A real change in a nested record still makes the records unequal.
    EXPECT_NE(*first, decomposed);

    auto withAbsent = *first;
    withAbsent.sounds = false;
    // An empty optional and one holding false are different values.
    EXPECT_NE(*first, withAbsent);
}

// U+FEFF at the start of a text is the text's first character, not a mark of its encoding: a name, a key and a value
// that begin with it read and write back as they came, on every reading path.
TEST(RecordCodec, TextsStartingWithAByteOrderMarkReadAsWritten) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Row {
        const char* what;
        std::string before; // what precedes the document
        std::string text;   // the text as the document writes it, quotes included
        QString read;
    };
    // Each row puts the same text in the name, a map key and a map value. Only a mark before the
    // whole document is treated as an encoding mark and dropped. A mark inside a string is always
    // kept.
    const Row rows[] = {
        {"the mark as bytes", "", "\"" + mark + "ab\"", QStringLiteral("\uFEFFab")},
        {"the mark escaped", "", R"("\ufeffab")", QStringLiteral("\uFEFFab")},
        {"the mark alone", "", "\"" + mark + "\"", QStringLiteral("\uFEFF")},
        {"two marks", "", "\"" + mark + mark + "ab\"", QStringLiteral("\uFEFF\uFEFFab")},
        {"in a document that starts with a mark", mark, "\"" + mark + "ab\"", QStringLiteral("\uFEFFab")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string text = row.before + R"({"name":)" + row.text +
                                 R"(,"on":true,"share":1,"items":[],"byKind":{)" + row.text + ":" + row.text + "}}";
        // Checks that the name, the only map key and its value all read back with every mark kept.
        const auto expectAsWritten = [&](const std::optional<Sample>& sample, const char* path) {
            ASSERT_TRUE(sample) << path;
            EXPECT_EQ(sample->name, row.read) << path;
            ASSERT_TRUE(sample->byKind) << path;
            EXPECT_EQ(sample->byKind->keys(), QStringList{row.read}) << path;
            EXPECT_EQ(sample->byKind->first(), row.read) << path;
        };
        const auto decoded = decodeSample(text);
        expectAsWritten(decoded, "document");
        const auto tree = codec::parseDocument(text);
        // The tree path parses to a JSON tree first, then reads the record from it.
        expectAsWritten(tree ? codec::fromJson<Sample>(*tree) : std::nullopt, "tree");
        // Writing back needs a decoded record to start from.
        if (decoded)
            expectAsWritten(decodeSample(codec::encode(*decoded)), "written and read again");

        // AccountsJSONValue is a third reader. It must keep the mark in both a value and a key,
        // and its own encoding must decode back to an equal value.
        const auto value = AccountsJSONValue::decode(text);
        ASSERT_TRUE(value && value->object());
        const AccountsJSONValue name = value->object()->value(QStringLiteral("name"));
        ASSERT_TRUE(name.string());
        EXPECT_EQ(*name.string(), row.read);
        const AccountsJSONValue byKind = value->object()->value(QStringLiteral("byKind"));
        ASSERT_TRUE(byKind.object());
        EXPECT_EQ(byKind.object()->keys(), QStringList{row.read});
        EXPECT_EQ(AccountsJSONValue::decode(value->encode()), value);
    }
}

TEST(RecordCodec, SurvivesHostileDocuments) {
    // 100000 levels lie far past the nesting limit. Both readers must return empty instead of a
    // value.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_FALSE(codec::parseDocument(deep));
    EXPECT_FALSE(AccountsJSONValue::decode(deep));
    // An unclosed run of 5000 brackets inside a record is refused as well.
    const std::string deepObject = "{\"name\":" + std::string(5000, '[') + "}";
    EXPECT_FALSE(decodeSample(deepObject));
    // Brackets inside strings do not count as nesting.
    const std::string bracketsInText = R"({"name":")" + std::string(5000, '[') + R"(","on":true,"share":1,"items":[]})";
    // The same run inside a string is just text, and the document reads.
    EXPECT_TRUE(decodeSample(bracketsInText));
    std::string binary;
    // Bytes from char(i * 37) form text that is not a JSON document and must be refused.
    for (int i = 0; i < 4096; ++i)
        binary.push_back(char(i * 37));
    EXPECT_FALSE(decodeSample(binary));
}

// Where parsers commonly part ways, every reading path gives one answer: the record from the document, and the
// record from the document's tree.
TEST(RecordCodec, AnswersAlikeWhereParsersDiffer) {
    struct Case {
        const char* why;
        std::string json;
        bool readable;
    };
    const std::string base = R"("name":"a","on":true,"share":1,"items":[])";
    const std::string bom = "\xEF\xBB\xBF";
    // Duplicate keys keep the last value, inside maps too, and the duplicate is judged by that
    // value alone. Numbers beyond a double are refused even in unknown fields. An integer beyond
    // 64 bits is allowed where a double or an ignored value is expected. A byte order mark is
    // accepted only once and only as the very first bytes. NUL after a document counts as trailing
    // text.
    const Case cases[] = {
        {"duplicate key: the last value counts", R"({"on":1,"on":true,"name":"a","share":1,"items":[]})", true},
        {"duplicate key: an unreadable last value fails", R"({"on":true,"on":1,"name":"a","share":1,"items":[]})",
         false},
        {"duplicate map key: the last value counts", "{" + base + R"(,"byKind":{"codex":1,"codex":"x"}})", true},
        {"duplicate map key: an unreadable last value fails", "{" + base + R"(,"byKind":{"codex":"x","codex":1}})",
         false},
        {"duplicate map keys mended in turn", "{" + base + R"(,"byKind":{"a":1,"b":2,"a":"x","b":null}})", true},
        {"duplicate unknown key", "{" + base + R"(,"extra":1,"extra":"two"})", true},
        {"number beyond a double", "{" + base + R"(,"extra":1e400})", false},
        {"negative number beyond a double", R"({"name":"a","on":true,"share":-1e400,"items":[]})", false},
        {"tiny number", R"({"name":"a","on":true,"share":1e-400,"items":[]})", true},
        {"integer beyond 64 bits as number",
         R"({"name":"a","on":true,"share":123456789012345678901234567890,"items":[]})", true},
        {"integer beyond 64 bits as integer", "{" + base + R"(,"limit":18446744073709551616})", false},
        {"integer beyond 64 bits, unused", "{" + base + R"(,"extra":[-99999999999999999999999]})", true},
        {"minus zero as integer", "{" + base + R"(,"limit":-0})", true},
        {"whole fraction as integer", "{" + base + R"(,"limit":2.0})", true},
        {"invalid UTF-8 in a key", "{" + base + ",\"\xC3\":1}", false},
        {"invalid UTF-8 in an unknown value", "{" + base + ",\"extra\":\"\xE2\x82\"}", false},
        {"overlong UTF-8", "{\"name\":\"\xC0\xAF\",\"on\":true,\"share\":1,\"items\":[]}", false},
        {"UTF-8 encoded surrogate", "{\"name\":\"\xED\xA0\x80\",\"on\":true,\"share\":1,\"items\":[]}", false},
        {"lone surrogate escape", R"({"name":"\ud800","on":true,"share":1,"items":[]})", false},
        {"surrogate pair escape", R"({"name":"\ud83d\ude00","on":true,"share":1,"items":[]})", true},
        {"raw control character in a text", "{\"name\":\"a\tb\",\"on\":true,\"share\":1,\"items\":[]}", false},
        {"byte order mark at the start", bom + "{" + base + "}", true},
        {"byte order mark after space", " " + bom + "{" + base + "}", false},
        {"two byte order marks", bom + bom + "{" + base + "}", false},
        {"NUL after the document", "{" + base + "}" + std::string(1, '\0'), false},
        {"NUL after a document with an integer beyond 64 bits",
         "{" + base + R"(,"extra":99999999999999999999})" + std::string(1, '\0') + "x", false},
    };
    for (const auto& c : cases) {
        const auto decoded = decodeSample(c.json);
        EXPECT_EQ(decoded.has_value(), c.readable) << c.why;
        // The same text, parsed to a tree and read from there, must agree on whether it reads.
        // When both paths read, the records must also agree.
        const auto tree = codec::parseDocument(c.json);
        const auto fromTree = tree ? codec::fromJson<Sample>(*tree) : std::nullopt;
        EXPECT_EQ(fromTree.has_value(), c.readable) << c.why;
        if (decoded && fromTree) {
            EXPECT_EQ(*decoded, *fromTree) << c.why;
        }
    }

    // Pins the values these rules yield: the last name b, share as the nearest double, -0 read as
    // 0, and map entries a and b taken from their last values.
    const auto numbers = decodeSample(R"({"name":"a","name":"b","on":true,"share":123456789012345678901234567890,
        "items":[],"limit":-0,"byKind":{"a":1,"b":2,"a":"x","b":null}})");
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->name, "b");
    EXPECT_EQ(numbers->share, 123456789012345678901234567890.0);
    EXPECT_EQ(numbers->limit, 0);
    EXPECT_EQ(*numbers->byKind,
              (QMap<QString, std::optional<QString>>{{"a", QStringLiteral("x")}, {"b", std::nullopt}}));
}

TEST(RecordCodec, NestingLimitHoldsOnEveryPath) {
    // Wraps innermost in depth pairs of brackets.
    const auto nested = [](int depth, const std::string& innermost) {
        return std::string(size_t(depth), '[') + innermost + std::string(size_t(depth), ']');
    };
    // The limit counts the containers around each value; an empty container is a value. An integer beyond 64 bits
    // sends the document down the tree parser's path.
    struct Case {
        int depth;
        std::string innermost;
        bool readable;
    };
    // At kMaxDepth brackets, a scalar, an empty container or a string inside is allowed. [1] adds
    // one more container around 1 and goes one level over. An integer beyond 64 bits alone passes,
    // but one level deeper it fails, so the tree path keeps the same limit. kMaxDepth + 2 with
    // nothing inside leaves an empty array under kMaxDepth + 1 containers.
    const Case cases[] = {
        {codec::kMaxDepth, "1", true},
        {codec::kMaxDepth, "[]", true},
        {codec::kMaxDepth, "{}", true},
        {codec::kMaxDepth, "\"x\"", true},
        {codec::kMaxDepth, "99999999999999999999", true},
        {codec::kMaxDepth, "[99999999999999999999]", false},
        {codec::kMaxDepth + 1, "1", false},
        {codec::kMaxDepth, "[1]", false},
        {codec::kMaxDepth, R"({"a":1})", false},
        {codec::kMaxDepth, R"({"a":99999999999999999999})", false},
        {codec::kMaxDepth + 2, "", false},
    };
    for (const auto& c : cases) {
        const std::string text = nested(c.depth, c.innermost);
        EXPECT_EQ(codec::parseDocument(text).has_value(), c.readable) << c.depth << " " << c.innermost;
        EXPECT_EQ(AccountsJSONValue::decode(text).has_value(), c.readable) << c.depth << " " << c.innermost;
    }
    // The limit holds for documents large enough to grow the parser's buffers, or to get a parser of their own.
    for (const size_t size : {size_t(512) << 10, size_t(3) << 20}) {
        const std::string padding(size, ' ');
        EXPECT_FALSE(codec::parseDocument(padding + nested(codec::kMaxDepth + 1, "1"))) << size;
        EXPECT_TRUE(codec::parseDocument(padding + nested(codec::kMaxDepth, "1"))) << size;
    }
}

TEST(RecordCodec, ReadsLargeDocumentsAndDocumentsReadWhileReading) {
    std::string large = R"({"name":"a","on":true,"share":1,"items":[)";
    const int count = 120000; // well beyond a megabyte
    for (int i = 0; i < count; ++i)
        large += (i ? R"(,{"count":)" : R"({"count":)") + std::to_string(i) + "}";
    large += "]}";
    const auto sample = decodeSample(large);
    ASSERT_TRUE(sample);
    ASSERT_EQ(sample->items.size(), count);
    EXPECT_EQ(sample->items.back().count, count - 1);

    // A reading that decodes another document on the way leaves the outer document intact.
    const std::string outer = R"({"name":"outer","on":true,"share":1,"items":[{"count":1}],"inner":{"count":2}})";
    std::optional<Sample> inner;
    std::optional<Sample> read;
    // withDocument hands the callback the parsed root. The other document decoded inside the
    // callback must not disturb that root, and the read below checks this.
    codec::withDocument(outer, [&](const codec::Value& root) {
        inner = decodeSample(R"({"name":"inner","on":false,"share":0,"items":[]})");
        Sample value;
        // read fills value from the root and reports whether it succeeded. read is set only on
        // success.
        if (codec::read(root, value, nullptr))
            read = value;
    });
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->name, "inner");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "outer");
    EXPECT_EQ(read->inner->count, 2);
}

// A record with more fields than any list of macro cases would hold.
struct Wide {
    qint64 f00 = 0, f01 = 0, f02 = 0, f03 = 0, f04 = 0, f05 = 0, f06 = 0, f07 = 0, f08 = 0, f09 = 0, f10 = 0, f11 = 0,
           f12 = 0, f13 = 0, f14 = 0, f15 = 0, f16 = 0, f17 = 0, f18 = 0, f19 = 0, f20 = 0, f21 = 0, f22 = 0, f23 = 0,
           f24 = 0, f25 = 0, f26 = 0, f27 = 0, f28 = 0, f29 = 0, f30 = 0, f31 = 0, f32 = 0, f33 = 0, f34 = 0, f35 = 0,
           f36 = 0, f37 = 0, f38 = 0, f39 = 0, f40 = 0, f41 = 0, f42 = 0, f43 = 0, f44 = 0, f45 = 0, f46 = 0, f47 = 0,
           f48 = 0, f49 = 0, f50 = 0, f51 = 0, f52 = 0, f53 = 0, f54 = 0, f55 = 0, f56 = 0, f57 = 0, f58 = 0, f59 = 0,
           f60 = 0, f61 = 0, f62 = 0, f63 = 0, f64 = 0, f65 = 0, f66 = 0, f67 = 0, f68 = 0;
    std::optional<QString> last_;
    // Seventy fields in one macro call. last_ is coded under the key last.
    OMBRIX_RECORD(Wide, f00, f01, f02, f03, f04, f05, f06, f07, f08, f09, f10, f11, f12, f13, f14, f15, f16, f17, f18,
                  f19, f20, f21, f22, f23, f24, f25, f26, f27, f28, f29, f30, f31, f32, f33, f34, f35, f36, f37, f38,
                  f39, f40, f41, f42, f43, f44, f45, f46, f47, f48, f49, f50, f51, f52, f53, f54, f55, f56, f57, f58,
                  f59, f60, f61, f62, f63, f64, f65, f66, f67, f68, last_)
};

TEST(RecordCodec, RecordsHaveNoFieldCeiling) {
    // kKeys is a constant list of the record's keys, so its size is checked at compile time.
    static_assert(codec::kKeys<Wide>.size() == 70);
    EXPECT_EQ(codec::kKeys<Wide>.front(), "f00");
    EXPECT_EQ(codec::kKeys<Wide>[68], "f68");
    EXPECT_EQ(codec::kKeys<Wide>.back(), "last");

    Wide wide;
    wide.f00 = 1;
    wide.f68 = 68;
    wide.last_ = QStringLiteral("end");
    const std::string text = codec::encode(wide);
    EXPECT_NE(text.find(R"("f68":68)"), std::string::npos);
    EXPECT_NE(text.find(R"("last":"end")"), std::string::npos);
    auto again = codec::decode<Wide>(text);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, wide);
    again->f68 = 0;
    // Zeroing one late field makes the records differ, so equality covers fields this far down the
    // list.
    EXPECT_NE(*again, wide);
    // Each of the seventy keys is required in turn.
    EXPECT_FALSE(codec::decode<Wide>(std::string(text).replace(text.find(R"("f68")"), 5, R"("g68")")));
}

} // namespace
} // namespace ombrix
