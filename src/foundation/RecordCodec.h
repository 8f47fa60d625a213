#pragma once

// The one codec of every record exchanged with the engine.
//
// A record is a plain struct that lists its fields once with OMBRIX_RECORD:
//
//     struct AccountsSessionCopy {
//         QString id;
//         std::optional<QString> title;
//         OMBRIX_RECORD(AccountsSessionCopy, id, title)
//     };
//
// Reading, writing and equality all come from that list. A member's type says how its key is coded:
//   QString                 text                 bool          boolean
//   double                  number               qint64        integer (whole value within 64 signed bits)
//   qint32                  integer (whole value within 32 signed bits, such as a process id)
//   a record                nested object        QList<X>      array
//   QMap<QString, X>        object of entries    std::optional<X>   optional field (missing or null = absent);
//                                                                   as a map value: "X or null"
// Every other member is required: a missing key or a null value makes the whole record unreadable.
// The JSON key is the member's name; a member named after a C++ keyword carries a trailing underscore
// (`default_` is coded under "default").
//
// Documents are read from a parsed tape (`decode`) or from a JSON tree (`fromJson`) by the same rules; both go
// through `Value`, so a rule is written once. Writing builds a JSON tree.

#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace ombrix::codec {

using Json = nlohmann::json;

// Documents nested deeper than this are refused while they are parsed: no value, an empty array or object included,
// sits inside more containers. No input may exhaust the stack.
inline constexpr int kMaxDepth = 200;

// Where a reading failed, for diagnostics only; the user is never shown a field.
struct Trail {
    std::string where;
    void push(std::string_view key) { where = where.empty() ? std::string(key) : std::string(key) + "." + where; }
};

// ---- a parsed JSON value --------------------------------------------------------------------------------------------

// A read-only view of one value inside a parsed document or a JSON tree; it lives no longer than either.
// A default Value holds nothing: it stands for a key that an object does not have.
class Value {
public:
    enum class Kind { Missing, Null, Boolean, Number, String, Array, Object };

    Value() = default;
    // A value of a JSON tree, which must outlive it.
    static Value of(const Json& json);

    Kind kind() const;
    bool exists() const { return m_source != Source::None; }
    bool isNull() const { return kind() == Kind::Null; }

    // Each reading takes only its own JSON type and leaves `out` untouched when it refuses.
    bool readText(QString& out) const;
    bool readBoolean(bool& out) const;
    bool readNumber(double& out) const;
    // A number with a whole value within 64 signed bits; 2.0 and 2e0 read as 2.
    bool readInteger(qint64& out) const;

    // The number of elements of an array, or of members of an object; 0 for any other value.
    std::size_t size() const;

    // Calls visit(const Value&) for each element in order while it returns true. False when this is not an array or
    // a visit returned false.
    template <typename F>
    bool eachElement(F&& visit) const {
        using Visit = std::remove_reference_t<F>;
        return visitElements(
            &visit, [](void* context, const Value& element) { return bool((*static_cast<Visit*>(context))(element)); });
    }

    // Calls visit(std::string_view key, const Value&) for each member in document order, duplicates included, while
    // it returns true. False when this is not an object or a visit returned false.
    template <typename F>
    bool eachMember(F&& visit) const {
        using Visit = std::remove_reference_t<F>;
        return visitMembers(&visit, [](void* context, std::string_view key, const Value& value) {
            return bool((*static_cast<Visit*>(context))(key, value));
        });
    }

    // Finds the members named by `keys` in one pass: found[i] is the value of keys[i], or holds nothing. Of a key
    // given twice the last value counts, as a JSON tree keeps it. False when this is not an object.
    // `order` (count + 1 entries) guesses which key comes first (order[count]) and which after each key (order[i]);
    // the pass keeps it up to date, so members in the order last seen are found at the first try.
    bool members(const std::string_view* keys, std::size_t count, Value* found, std::size_t* order) const;

private:
    friend struct Tape;

    enum class Source : unsigned char { None, Tree, Tape };
    using ElementVisit = bool (*)(void*, const Value&);
    using MemberVisit = bool (*)(void*, std::string_view, const Value&);

    bool visitElements(void* context, ElementVisit visit) const;
    bool visitMembers(void* context, MemberVisit visit) const;

    Source m_source = Source::None;
    const void* m_node = nullptr; // the tree's node, or the parsed document of a tape
    std::size_t m_index = 0;      // the value's place on the tape
};

// Parses `text` as one JSON document (strict UTF-8, no comments, nothing after the value, nesting within kMaxDepth;
// a leading byte order mark is skipped) and calls visit(root) while the parsed document lives. False, without a
// visit, when the text is not such a document. Never throws.
bool visitDocument(std::string_view text, void* context, void (*visit)(void*, const Value&));

template <typename F>
bool withDocument(std::string_view text, F&& visit) {
    using Visit = std::remove_reference_t<F>;
    return visitDocument(text, &visit, [](void* context, const Value& root) { (*static_cast<Visit*>(context))(root); });
}

// ---- the fields of a record -----------------------------------------------------------------------------------------

constexpr std::string_view keyOf(std::string_view name) {
    return (!name.empty() && name.back() == '_') ? name.substr(0, name.size() - 1) : name;
}

template <typename T, typename = void>
struct IsRecord : std::false_type {};
template <typename T>
struct IsRecord<T, std::void_t<decltype(T::codecNames())>> : std::true_type {};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

constexpr bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr std::size_t nameCount(std::string_view names) {
    std::size_t count = 1;
    for (const char c : names)
        count += c == ',' ? 1 : 0;
    return count;
}

// The keys of a record from its field list as the preprocessor spells it: "id, title, default_".
template <std::size_t N>
constexpr std::array<std::string_view, N> keysFrom(std::string_view names) {
    std::array<std::string_view, N> keys{};
    for (std::size_t i = 0; i < N; ++i) {
        const std::size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        while (!name.empty() && isSpace(name.front()))
            name.remove_prefix(1);
        while (!name.empty() && isSpace(name.back()))
            name.remove_suffix(1);
        keys[i] = keyOf(name);
        names.remove_prefix(comma == std::string_view::npos ? names.size() : comma + 1);
    }
    return keys;
}

template <typename R>
inline constexpr std::size_t kFieldCount = std::tuple_size_v<decltype(std::declval<const R&>().codecTie())>;

template <typename R>
constexpr auto keysOf() {
    static_assert(nameCount(R::codecNames()) == kFieldCount<R>, "every field of a record is named once");
    return keysFrom<kFieldCount<R>>(R::codecNames());
}

// The JSON keys of a record's fields, in declaration order.
template <typename R>
inline constexpr auto kKeys = keysOf<R>();

// ---- texts ----------------------------------------------------------------------------------------------------------

bool sameText(const QString& a, const QString& b);
// Every text of a JSON document becomes a QString here: strict UTF-8 in, each character kept, a leading U+FEFF too.
QString textFrom(std::string_view utf8);
std::string utf8Of(const QString& text);

// ---- reading --------------------------------------------------------------------------------------------------------

inline constexpr std::size_t kReservedElements = 1024;

template <typename T>
bool read(const Value& value, T& out, Trail* trail);

inline bool readValue(const Value& value, QString& out, Trail*) { return value.readText(out); }
inline bool readValue(const Value& value, bool& out, Trail*) { return value.readBoolean(out); }
inline bool readValue(const Value& value, double& out, Trail*) { return value.readNumber(out); }
inline bool readValue(const Value& value, qint64& out, Trail*) { return value.readInteger(out); }
bool readValue(const Value& value, qint32& out, Trail*);

template <typename T>
bool readValue(const Value& value, QList<T>& out, Trail* trail) {
    if (value.kind() != Value::Kind::Array)
        return false;
    out.clear();
    // Only a hint: an array of tiny elements must not reserve room for as many large records before one is read.
    out.reserve(qsizetype(std::min<std::size_t>(value.size(), kReservedElements)));
    return value.eachElement([&](const Value& element) {
        // Read in place: an element that fails fails the list, which is then not used.
        if (!read(element, out.emplace_back(), trail)) {
            if (trail)
                trail->push("[" + std::to_string(out.size() - 1) + "]");
            return false;
        }
        return true;
    });
}

template <typename T>
bool readEntry(const Value& value, T& out, Trail* trail) {
    if constexpr (IsOptional<T>::value) {
        // "X or null": a null entry keeps its key with no value.
        out.reset();
        if (value.isNull())
            return true;
        typename T::value_type inner{};
        if (!read(value, inner, trail))
            return false;
        out = std::move(inner);
        return true;
    } else {
        return read(value, out, trail);
    }
}

template <typename T>
bool readValue(const Value& value, QMap<QString, T>& out, Trail* trail) {
    if (value.kind() != Value::Kind::Object)
        return false;
    out.clear();
    // Of a key given twice only the last value counts, so an unreadable value fails the map only when no later
    // member of the same key replaces it.
    std::vector<std::pair<std::string_view, std::string>> unreadable; // key, and where inside its value
    value.eachMember([&](std::string_view key, const Value& member) {
        if (!unreadable.empty())
            std::erase_if(unreadable, [&](const auto& failure) { return failure.first == key; });
        T entry{};
        Trail inner;
        if (readEntry(member, entry, trail ? &inner : nullptr))
            out.insert(textFrom(key), std::move(entry));
        else
            unreadable.emplace_back(key, std::move(inner.where));
        return true;
    });
    if (unreadable.empty())
        return true;
    if (trail) {
        trail->where = std::move(unreadable.front().second);
        trail->push(unreadable.front().first);
    }
    return false;
}

template <typename M>
bool readField(const Value& value, M& target, std::string_view key, Trail* trail) {
    if constexpr (IsOptional<M>::value) {
        if (!value.exists() || value.isNull()) {
            target.reset();
            return true;
        }
        if (!read(value, target.emplace(), trail)) {
            target.reset();
            if (trail)
                trail->push(key);
            return false;
        }
        return true;
    } else {
        if (!value.exists() || value.isNull() || !read(value, target, trail)) {
            if (trail)
                trail->push(key);
            return false;
        }
        return true;
    }
}

template <typename Fields, std::size_t... I>
bool readFields(const Value* found, const std::string_view* keys, Fields fields, Trail* trail,
                std::index_sequence<I...>) {
    // Fields are read in declaration order and the first failure stops the reading.
    return (readField(found[I], std::get<I>(fields), keys[I], trail) && ...);
}

// Declaration order, as the first guess of the order in which a record's keys come.
template <std::size_t N>
constexpr std::array<std::size_t, N + 1> declarationOrder() {
    std::array<std::size_t, N + 1> order{};
    for (std::size_t i = 0; i < N; ++i)
        order[i] = i + 1 < N ? i + 1 : 0;
    return order;
}

template <typename R>
bool readRecord(const Value& value, R& out, Trail* trail) {
    constexpr std::size_t count = kFieldCount<R>;
    // The order in which this thread last met the record's keys: the rows of one writer share it.
    thread_local std::array<std::size_t, count + 1> order = declarationOrder<count>();
    std::array<Value, count> found{};
    if (!value.members(kKeys<R>.data(), count, found.data(), order.data()))
        return false;
    return readFields(found.data(), kKeys<R>.data(), out.codecTie(), trail, std::make_index_sequence<count>{});
}

template <typename T>
bool read(const Value& value, T& out, Trail* trail) {
    if constexpr (IsRecord<T>::value)
        return readRecord(value, out, trail);
    else
        return readValue(value, out, trail);
}

// ---- writing --------------------------------------------------------------------------------------------------------

// Writing fills a JSON tree in place; these steps keep the tree's full definition out of every record's header.
void writeValue(const QString& value, Json& out);
void writeValue(bool value, Json& out);
void writeValue(double value, Json& out); // not a finite number: written as 0
void writeValue(qint64 value, Json& out);
void writeValue(qint32 value, Json& out);
void writeNull(Json& out);
void makeArray(Json& out);
void makeObject(Json& out);
Json& appendTo(Json& array);                        // a new last element of the array
Json& memberOf(Json& object, std::string_view key); // the object's member, made when missing

template <typename T>
void write(const T& value, Json& out);

template <typename T>
void writeValue(const QList<T>& list, Json& out) {
    makeArray(out);
    for (const auto& element : list)
        write(element, appendTo(out));
}

template <typename T>
void writeValue(const QMap<QString, T>& map, Json& out) {
    makeObject(out);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        Json& member = memberOf(out, utf8Of(it.key()));
        if constexpr (IsOptional<T>::value) {
            if (it.value())
                write(*it.value(), member);
            else
                writeNull(member);
        } else {
            write(it.value(), member);
        }
    }
}

template <typename M>
void writeField(const M& value, std::string_view key, Json& out) {
    if constexpr (IsOptional<M>::value) {
        if (value)
            write(*value, memberOf(out, key));
    } else {
        write(value, memberOf(out, key));
    }
}

template <typename R, std::size_t... I>
void writeFields(const R& record, Json& out, std::index_sequence<I...>) {
    const auto fields = record.codecTie();
    (writeField(std::get<I>(fields), kKeys<R>[I], out), ...);
}

template <typename T>
void write(const T& value, Json& out) {
    if constexpr (IsRecord<T>::value) {
        makeObject(out);
        writeFields(value, out, std::make_index_sequence<kFieldCount<T>>{});
    } else {
        writeValue(value, out);
    }
}

// ---- equality -------------------------------------------------------------------------------------------------------

template <typename T>
bool equal(const T& a, const T& b);

inline bool equalValue(const QString& a, const QString& b) { return sameText(a, b); }
inline bool equalValue(bool a, bool b) { return a == b; }
inline bool equalValue(double a, double b) { return a == b; }
inline bool equalValue(qint64 a, qint64 b) { return a == b; }
inline bool equalValue(qint32 a, qint32 b) { return a == b; }

template <typename T>
bool equalValue(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || equal(*a, *b);
}

template <typename T>
bool equalValue(const QList<T>& a, const QList<T>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!equal(a[i], b[i]))
            return false;
    return true;
}

template <typename T>
bool equalValue(const QMap<QString, T>& a, const QMap<QString, T>& b) {
    if (a.size() != b.size())
        return false;
    for (auto it = a.cbegin(), other = b.cbegin(); it != a.cend(); ++it, ++other)
        if (it.key() != other.key() || !equal(it.value(), other.value()))
            return false;
    return true;
}

template <typename R, std::size_t... I>
bool equalFields(const R& a, const R& b, std::index_sequence<I...>) {
    const auto x = a.codecTie();
    const auto y = b.codecTie();
    return (equal(std::get<I>(x), std::get<I>(y)) && ...);
}

template <typename R>
bool equalRecords(const R& a, const R& b) {
    return equalFields(a, b, std::make_index_sequence<kFieldCount<R>>{});
}

template <typename T>
bool equal(const T& a, const T& b) {
    if constexpr (IsRecord<T>::value)
        return equalRecords(a, b);
    else
        return equalValue(a, b);
}

// ---- documents ------------------------------------------------------------------------------------------------------

// The document as a JSON tree, for callers that look into it before (or instead of) reading a record.
// The same documents parse as for `decode`.
std::optional<Json> parseDocument(std::string_view text);

template <typename T>
std::optional<T> fromJson(const Json& json, Trail* trail = nullptr) {
    T value{};
    if (!read(Value::of(json), value, trail))
        return std::nullopt;
    return value;
}

template <typename T>
std::optional<T> decode(std::string_view text, Trail* trail = nullptr) {
    std::optional<T> result;
    withDocument(text, [&](const Value& root) {
        T value{};
        if (read(root, value, trail))
            result = std::move(value);
    });
    return result;
}

// `J` only defers the use of the full JSON type to the caller, which holds the tree it gets.
template <typename T, typename J = Json>
J toJson(const T& value) {
    J json;
    write(value, json);
    return json;
}

// Compact JSON text; "/" is never escaped.
std::string dump(const Json& json);

std::string encodeWith(const void* value, void (*fill)(const void*, Json&));

template <typename T>
std::string encode(const T& value) {
    return encodeWith(&value, [](const void* v, Json& out) { write(*static_cast<const T*>(v), out); });
}

} // namespace ombrix::codec

// ---- the declaration macro ------------------------------------------------------------------------------------------

// Declares a record's fields (in declaration order) and its equality; reading and writing follow from it. The list is
// taken twice: as text for the keys and as a tie of the members, so no field count is ever too many. A record that
// nobody compares is no fault (clang warns of an equality left unused in a file's own records).
#define OMBRIX_RECORD(Type, ...)                                                                                       \
    static constexpr ::std::string_view codecNames() { return #__VA_ARGS__; }                                          \
    auto codecTie() { return ::std::tie(__VA_ARGS__); }                                                                \
    auto codecTie() const { return ::std::tie(__VA_ARGS__); }                                                          \
    [[maybe_unused]] friend bool operator==(const Type& a, const Type& b) {                                            \
        return ::ombrix::codec::equalRecords(a, b);                                                                    \
    }
