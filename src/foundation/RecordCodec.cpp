#include "foundation/RecordCodec.h"

#include "foundation/NumberConversion.h"

#include <QStringDecoder>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace ombrix::codec {

namespace dom = simdjson::dom;

// A tape value is kept in a Value as the two words of simdjson's element (its document and its place on the tape),
// so that the record headers never see the parser.
struct ElementWords {
    const void* document;
    std::size_t index;
};
static_assert(sizeof(ElementWords) == sizeof(dom::element) && std::is_trivially_copyable_v<dom::element>);

struct Tape {
    static Value value(dom::element element) {
        const auto words = std::bit_cast<ElementWords>(element);
        Value value;
        value.m_source = Value::Source::Tape;
        value.m_node = words.document;
        value.m_index = words.index;
        return value;
    }
    static dom::element element(const Value& value) {
        return std::bit_cast<dom::element>(ElementWords{value.m_node, value.m_index});
    }
    static bool isTape(const Value& value) { return value.m_source == Value::Source::Tape; }
    static const Json& tree(const Value& value) { return *static_cast<const Json*>(value.m_node); }
};

namespace {

const Json& treeOf(const void* node) { return *static_cast<const Json*>(node); }

bool wholeNumber(double value, qint64& out) {
    // 3.0 and 3e0 are whole numbers; a double that reached -2^63 is taken as that bound.
    if (std::trunc(value) != value)
        return false;
    const std::optional<qint64> whole = wholeInt64(value);
    if (!whole)
        return false;
    out = *whole;
    return true;
}

bool unsignedInteger(std::uint64_t value, qint64& out) {
    if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
        return false;
    out = qint64(value);
    return true;
}

Value::Kind kindOf(const Json& json) {
    switch (json.type()) {
    case Json::value_t::null:
        return Value::Kind::Null;
    case Json::value_t::boolean:
        return Value::Kind::Boolean;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return Value::Kind::Number;
    case Json::value_t::string:
        return Value::Kind::String;
    case Json::value_t::array:
        return Value::Kind::Array;
    case Json::value_t::object:
        return Value::Kind::Object;
    default:
        return Value::Kind::Missing; // binary and discarded values never come out of a parsed document
    }
}

Value::Kind kindOf(dom::element element) {
    switch (element.type()) {
    case dom::element_type::NULL_VALUE:
        return Value::Kind::Null;
    case dom::element_type::BOOL:
        return Value::Kind::Boolean;
    case dom::element_type::INT64:
    case dom::element_type::UINT64:
    case dom::element_type::DOUBLE:
        return Value::Kind::Number;
    case dom::element_type::STRING:
        return Value::Kind::String;
    case dom::element_type::ARRAY:
        return Value::Kind::Array;
    case dom::element_type::OBJECT:
        return Value::Kind::Object;
    }
    return Value::Kind::Missing;
}

} // namespace

// ---- Value ----------------------------------------------------------------------------------------------------------

Value Value::of(const Json& json) {
    Value value;
    value.m_source = Source::Tree;
    value.m_node = &json;
    return value;
}

Value::Kind Value::kind() const {
    switch (m_source) {
    case Source::Tree:
        return kindOf(treeOf(m_node));
    case Source::Tape:
        return kindOf(Tape::element(*this));
    case Source::None:
        break;
    }
    return Kind::Missing;
}

bool Value::readText(QString& out) const {
    if (m_source == Source::Tree) {
        const Json& json = treeOf(m_node);
        if (!json.is_string())
            return false;
        out = textFrom(json.get_ref<const std::string&>());
        return true;
    }
    if (m_source == Source::Tape) {
        std::string_view text;
        if (Tape::element(*this).get_string().get(text) != simdjson::SUCCESS)
            return false;
        out = textFrom(text);
        return true;
    }
    return false;
}

bool Value::readBoolean(bool& out) const {
    if (m_source == Source::Tree) {
        const Json& json = treeOf(m_node);
        if (!json.is_boolean())
            return false;
        out = json.get<bool>();
        return true;
    }
    if (m_source == Source::Tape)
        return Tape::element(*this).get_bool().get(out) == simdjson::SUCCESS;
    return false;
}

bool Value::readNumber(double& out) const {
    if (m_source == Source::Tree) {
        const Json& json = treeOf(m_node);
        if (!json.is_number())
            return false;
        out = json.get<double>();
        return true;
    }
    if (m_source == Source::Tape) {
        const dom::element element = Tape::element(*this);
        switch (element.type()) {
        case dom::element_type::INT64:
            out = double(element.get_int64().value_unsafe());
            return true;
        case dom::element_type::UINT64:
            out = double(element.get_uint64().value_unsafe());
            return true;
        case dom::element_type::DOUBLE:
            out = element.get_double().value_unsafe();
            return true;
        default:
            return false;
        }
    }
    return false;
}

bool Value::readInteger(qint64& out) const {
    if (m_source == Source::Tree) {
        const Json& json = treeOf(m_node);
        switch (json.type()) {
        case Json::value_t::number_integer:
            out = json.get<std::int64_t>();
            return true;
        case Json::value_t::number_unsigned:
            return unsignedInteger(json.get<std::uint64_t>(), out);
        case Json::value_t::number_float:
            return wholeNumber(json.get<double>(), out);
        default:
            return false;
        }
    }
    if (m_source == Source::Tape) {
        const dom::element element = Tape::element(*this);
        switch (element.type()) {
        case dom::element_type::INT64:
            out = element.get_int64().value_unsafe();
            return true;
        case dom::element_type::UINT64:
            return unsignedInteger(element.get_uint64().value_unsafe(), out);
        case dom::element_type::DOUBLE:
            return wholeNumber(element.get_double().value_unsafe(), out);
        default:
            return false;
        }
    }
    return false;
}

std::size_t Value::size() const {
    if (m_source == Source::Tree) {
        const Json& json = treeOf(m_node);
        return json.is_array() || json.is_object() ? json.size() : 0;
    }
    if (m_source == Source::Tape) {
        const dom::element element = Tape::element(*this);
        if (dom::array array; element.get_array().get(array) == simdjson::SUCCESS)
            return array.size();
        if (dom::object object; element.get_object().get(object) == simdjson::SUCCESS)
            return object.size();
    }
    return 0;
}

bool Value::visitElements(void* context, ElementVisit visit) const {
    if (m_source == Source::Tree) {
        const Json& json = treeOf(m_node);
        if (!json.is_array())
            return false;
        for (const auto& element : json)
            if (!visit(context, Value::of(element)))
                return false;
        return true;
    }
    if (m_source == Source::Tape) {
        dom::array array;
        if (Tape::element(*this).get_array().get(array) != simdjson::SUCCESS)
            return false;
        for (const dom::element element : array)
            if (!visit(context, Tape::value(element)))
                return false;
        return true;
    }
    return false;
}

bool Value::visitMembers(void* context, MemberVisit visit) const {
    if (m_source == Source::Tree) {
        const Json& json = treeOf(m_node);
        if (!json.is_object())
            return false;
        for (auto it = json.begin(); it != json.end(); ++it)
            if (!visit(context, it.key(), Value::of(it.value())))
                return false;
        return true;
    }
    if (m_source == Source::Tape) {
        dom::object object;
        if (Tape::element(*this).get_object().get(object) != simdjson::SUCCESS)
            return false;
        for (const dom::key_value_pair member : object)
            if (!visit(context, member.key, Tape::value(member.value)))
                return false;
        return true;
    }
    return false;
}

bool Value::members(const std::string_view* keys, std::size_t count, Value* found, std::size_t* order) const {
    if (m_source == Source::Tree) {
        const Json& json = treeOf(m_node);
        if (!json.is_object())
            return false;
        for (std::size_t i = 0; i < count; ++i)
            if (const auto it = json.find(keys[i]); it != json.end())
                found[i] = Value::of(*it);
        return true;
    }
    if (m_source == Source::Tape) {
        dom::object object;
        if (Tape::element(*this).get_object().get(object) != simdjson::SUCCESS)
            return false;
        std::size_t previous = count; // the place of "before the first key" in `order`
        for (const dom::key_value_pair member : object) {
            // The search starts at the key expected next and goes round once; an unknown key finds nothing.
            const std::size_t guess = order[previous];
            for (std::size_t tried = 0; tried < count; ++tried) {
                const std::size_t i = guess + tried < count ? guess + tried : guess + tried - count;
                if (keys[i] == member.key) {
                    found[i] = Tape::value(member.value);
                    order[previous] = i;
                    previous = i;
                    break;
                }
            }
        }
        return true;
    }
    return false;
}

bool readValue(const Value& value, qint32& out, Trail*) {
    qint64 wide = 0;
    if (!value.readInteger(wide) || wide < std::numeric_limits<qint32>::min() ||
        wide > std::numeric_limits<qint32>::max())
        return false;
    out = qint32(wide);
    return true;
}

// ---- texts ----------------------------------------------------------------------------------------------------------

bool sameText(const QString& a, const QString& b) {
    if (a == b)
        return true;
    // Canonical equivalence: "é" precomposed equals "e" followed by the combining accent.
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString textFrom(std::string_view utf8) {
    // QString::fromUtf8 drops a leading U+FEFF as if it marked the encoding; inside a document it is the text's own
    // first character, and a name or an identifier that starts with it must read as written.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

std::string utf8Of(const QString& text) { return text.toStdString(); }

// ---- documents ------------------------------------------------------------------------------------------------------

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Documents up to this size are parsed with a parser kept per thread; its buffers grow to about fourteen times the
// largest document it has read, so a larger document gets a parser of its own that is freed afterwards. The engine's
// frames, which may come by the thousand, fit (a tower frame is some 300 bytes); an accounts page (tens of KB, read
// when it changes) would leave a resting program holding a few hundred KB for nothing.
constexpr std::size_t kKeptParserCapacity = std::size_t(8) << 10;

struct KeptParser {
    dom::parser parser;
    bool busy = false;
};

// The parser refuses nesting beyond kMaxDepth in the same pass that builds the tape. It counts the level of the
// values inside the innermost container too, hence the one more. The depth it is made with stays when its buffers
// grow.
bool prepare(dom::parser& parser, std::size_t capacity) {
    return parser.allocate(std::max(capacity, dom::MINIMAL_DOCUMENT_CAPACITY), kMaxDepth + 1) == simdjson::SUCCESS;
}

// A cheap pass over the text that refuses nesting beyond kMaxDepth before the tree parser builds anything, by the
// tape parser's measure: any value, an empty container included, sits inside at most kMaxDepth containers.
bool depthWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == ']' || c == '}') {
            --depth;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (depth > kMaxDepth)
            return false; // the start of a value (or a key) too deep
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            ++depth;
    }
    return true;
}

// The tape parser refuses integers beyond 64 bits, which JSON allows: such a document is read from a tree, where
// they are numbers with a double's precision. The tree parser stops at a NUL byte as if the text ended there, so
// text holding one is refused first: a NUL can never be part of a JSON document.
bool visitTree(std::string_view text, void* context, void (*visit)(void*, const Value&)) {
    if (std::memchr(text.data(), 0, text.size()) != nullptr || !depthWithinLimit(text))
        return false;
    const Json json = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false,
                                  /*ignore_comments=*/false);
    if (json.is_discarded())
        return false;
    visit(context, Value::of(json));
    return true;
}

bool visitTape(dom::parser& parser, std::string_view text, void* context, void (*visit)(void*, const Value&)) {
    dom::element root;
    const simdjson::error_code error = parser.parse(text.data(), text.size()).get(root);
    if (error == simdjson::NUMBER_ERROR)
        return visitTree(text, context, visit);
    if (error != simdjson::SUCCESS)
        return false;
    visit(context, Tape::value(root));
    return true;
}

} // namespace

bool visitDocument(std::string_view text, void* context, void (*visit)(void*, const Value&)) {
    // A byte order mark before the document is tolerated, as JSON readers may.
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    thread_local KeptParser kept;
    if (kept.busy || text.size() > kKeptParserCapacity) {
        // A visit that decodes another document, or a large document: a parser of its own.
        dom::parser parser;
        return prepare(parser, text.size()) && visitTape(parser, text, context, visit);
    }
    if (kept.parser.capacity() == 0 && !prepare(kept.parser, 0))
        return false;
    // Marked busy for the whole visit, and freed again even when a visit throws.
    kept.busy = true;
    const std::unique_ptr<KeptParser, void (*)(KeptParser*)> release(&kept, [](KeptParser* p) { p->busy = false; });
    return visitTape(kept.parser, text, context, visit);
}

namespace {

Json treeFrom(dom::element element) {
    switch (element.type()) {
    case dom::element_type::OBJECT: {
        Json object = Json::object();
        // Of a key given twice the last value stays.
        // The object is held first: a range over a member of the temporary result would dangle.
        const dom::object members = element.get_object().value_unsafe();
        for (const dom::key_value_pair member : members)
            object[std::string(member.key)] = treeFrom(member.value);
        return object;
    }
    case dom::element_type::ARRAY: {
        Json array = Json::array();
        const dom::array children = element.get_array().value_unsafe();
        for (const dom::element child : children)
            array.push_back(treeFrom(child));
        return array;
    }
    case dom::element_type::STRING:
        return Json(std::string(element.get_string().value_unsafe()));
    case dom::element_type::INT64: {
        // Whole numbers keep the kinds the tree parser gives them: unsigned unless negative.
        const std::int64_t value = element.get_int64().value_unsafe();
        return value >= 0 ? Json(std::uint64_t(value)) : Json(value);
    }
    case dom::element_type::UINT64:
        return Json(element.get_uint64().value_unsafe());
    case dom::element_type::DOUBLE:
        return Json(element.get_double().value_unsafe());
    case dom::element_type::BOOL:
        return Json(element.get_bool().value_unsafe());
    case dom::element_type::NULL_VALUE:
        break;
    }
    return Json(nullptr);
}

} // namespace

std::optional<Json> parseDocument(std::string_view text) {
    std::optional<Json> tree;
    withDocument(text, [&](const Value& root) {
        if (Tape::isTape(root))
            tree = treeFrom(Tape::element(root));
        else
            tree = Tape::tree(root);
    });
    return tree;
}

std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string encodeWith(const void* value, void (*fill)(const void*, Json&)) {
    Json json;
    fill(value, json);
    return dump(json);
}

// ---- writing --------------------------------------------------------------------------------------------------------

void writeValue(const QString& value, Json& out) { out = utf8Of(value); }
void writeValue(bool value, Json& out) { out = value; }
void writeValue(double value, Json& out) { out = std::isfinite(value) ? value : 0.0; }
void writeValue(qint64 value, Json& out) { out = static_cast<std::int64_t>(value); }
void writeValue(qint32 value, Json& out) { out = static_cast<std::int32_t>(value); }
void writeNull(Json& out) { out = nullptr; }
void makeArray(Json& out) { out = Json::array(); }
void makeObject(Json& out) { out = Json::object(); }

Json& appendTo(Json& array) {
    array.push_back(nullptr);
    return array.back();
}

Json& memberOf(Json& object, std::string_view key) { return object[std::string(key)]; }

} // namespace ombrix::codec
