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

#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace ombrix::codec {

using Json = nlohmann::json;

// Documents nested deeper than this are refused before any record is read: no input may exhaust the stack.
inline constexpr int kMaxDepth = 200;

// Where a reading failed, for diagnostics only; the user is never shown a field.
struct Trail {
    std::string where;
    void push(std::string_view key) { where = where.empty() ? std::string(key) : std::string(key) + "." + where; }
};

template <typename R, typename M>
struct Field {
    std::string_view key;
    M R::*member;
};

constexpr std::string_view keyOf(std::string_view name) {
    return (!name.empty() && name.back() == '_') ? name.substr(0, name.size() - 1) : name;
}

template <typename T, typename = void>
struct IsRecord : std::false_type {};
template <typename T>
struct IsRecord<T, std::void_t<decltype(T::codecFields())>> : std::true_type {};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// ---- texts ----------------------------------------------------------------------------------------------------------

bool sameText(const QString& a, const QString& b);
QString textFrom(const std::string& utf8);
std::string utf8Of(const QString& text);

// ---- reading ----------------------------------------------------------------------------------------------------------

template <typename T>
bool read(const Json& json, T& out, Trail* trail);

inline bool readValue(const Json& json, QString& out, Trail*) {
    if (!json.is_string())
        return false;
    out = textFrom(json.get_ref<const std::string&>());
    return true;
}

inline bool readValue(const Json& json, bool& out, Trail*) {
    if (!json.is_boolean())
        return false;
    out = json.get<bool>();
    return true;
}

inline bool readValue(const Json& json, double& out, Trail*) {
    if (!json.is_number())
        return false;
    out = json.get<double>();
    return true;
}

bool readValue(const Json& json, qint64& out, Trail*);
bool readValue(const Json& json, qint32& out, Trail*);

template <typename T>
bool readValue(const Json& json, QList<T>& out, Trail* trail) {
    if (!json.is_array())
        return false;
    out.clear();
    out.reserve(qsizetype(json.size()));
    int index = 0;
    for (const auto& element : json) {
        T value{};
        if (!read(element, value, trail)) {
            if (trail)
                trail->push("[" + std::to_string(index) + "]");
            return false;
        }
        out.push_back(std::move(value));
        ++index;
    }
    return true;
}

template <typename T>
bool readValue(const Json& json, QMap<QString, T>& out, Trail* trail) {
    if (!json.is_object())
        return false;
    out.clear();
    for (auto it = json.begin(); it != json.end(); ++it) {
        T value{};
        if constexpr (IsOptional<T>::value) {
            // "X or null": a null entry keeps its key with no value.
            if (!it.value().is_null()) {
                typename T::value_type inner{};
                if (!read(it.value(), inner, trail)) {
                    if (trail)
                        trail->push(it.key());
                    return false;
                }
                value = std::move(inner);
            }
        } else if (!read(it.value(), value, trail)) {
            if (trail)
                trail->push(it.key());
            return false;
        }
        out.insert(textFrom(it.key()), std::move(value));
    }
    return true;
}

template <typename R, typename M>
bool readField(const Json& object, R& record, const Field<R, M>& field, Trail* trail) {
    const auto found = object.find(field.key);
    M& target = record.*(field.member);
    if constexpr (IsOptional<M>::value) {
        if (found == object.end() || found->is_null()) {
            target.reset();
            return true;
        }
        typename M::value_type value{};
        if (!read(*found, value, trail)) {
            if (trail)
                trail->push(field.key);
            return false;
        }
        target = std::move(value);
        return true;
    } else {
        if (found == object.end() || found->is_null() || !read(*found, target, trail)) {
            if (trail)
                trail->push(field.key);
            return false;
        }
        return true;
    }
}

template <typename R>
bool readRecord(const Json& json, R& out, Trail* trail) {
    if (!json.is_object())
        return false;
    bool ok = true;
    std::apply(
        [&](const auto&... field) {
            // Fields are read in declaration order and the first failure stops the reading.
            ((ok = ok && readField(json, out, field, trail)), ...);
        },
        R::codecFields());
    return ok;
}

template <typename T>
bool read(const Json& json, T& out, Trail* trail) {
    if constexpr (IsRecord<T>::value)
        return readRecord(json, out, trail);
    else
        return readValue(json, out, trail);
}

// ---- writing ----------------------------------------------------------------------------------------------------------

template <typename T>
Json write(const T& value);

inline Json writeValue(const QString& value) { return Json(utf8Of(value)); }
inline Json writeValue(bool value) { return Json(value); }
inline Json writeValue(double value) { return std::isfinite(value) ? Json(value) : Json(0.0); }
inline Json writeValue(qint64 value) { return Json(static_cast<std::int64_t>(value)); }
inline Json writeValue(qint32 value) { return Json(static_cast<std::int32_t>(value)); }

template <typename T>
Json writeValue(const QList<T>& list) {
    Json array = Json::array();
    for (const auto& element : list)
        array.push_back(write(element));
    return array;
}

template <typename T>
Json writeValue(const QMap<QString, T>& map) {
    Json object = Json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if constexpr (IsOptional<T>::value)
            object[utf8Of(it.key())] = it.value() ? write(*it.value()) : Json(nullptr);
        else
            object[utf8Of(it.key())] = write(it.value());
    }
    return object;
}

template <typename R>
Json writeRecord(const R& record) {
    Json object = Json::object();
    std::apply(
        [&](const auto&... field) {
            (
                [&] {
                    const auto& value = record.*(field.member);
                    using M = std::decay_t<decltype(value)>;
                    if constexpr (IsOptional<M>::value) {
                        if (value)
                            object[std::string(field.key)] = write(*value);
                    } else {
                        object[std::string(field.key)] = write(value);
                    }
                }(),
                ...);
        },
        R::codecFields());
    return object;
}

template <typename T>
Json write(const T& value) {
    if constexpr (IsRecord<T>::value)
        return writeRecord(value);
    else
        return writeValue(value);
}

// ---- equality ---------------------------------------------------------------------------------------------------------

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

template <typename R>
bool equalRecords(const R& a, const R& b) {
    return std::apply([&](const auto&... field) { return (equal(a.*(field.member), b.*(field.member)) && ...); },
                      R::codecFields());
}

template <typename T>
bool equal(const T& a, const T& b) {
    if constexpr (IsRecord<T>::value)
        return equalRecords(a, b);
    else
        return equalValue(a, b);
}

// ---- documents --------------------------------------------------------------------------------------------------------

// Parses one JSON document: strict UTF-8, no comments, nesting within kMaxDepth. Never throws.
std::optional<Json> parseDocument(std::string_view text);

template <typename T>
std::optional<T> fromJson(const Json& json, Trail* trail = nullptr) {
    T value{};
    if (!read(json, value, trail))
        return std::nullopt;
    return value;
}

template <typename T>
std::optional<T> decode(std::string_view text, Trail* trail = nullptr) {
    const auto json = parseDocument(text);
    if (!json)
        return std::nullopt;
    return fromJson<T>(*json, trail);
}

template <typename T>
Json toJson(const T& value) {
    return write(value);
}

// Compact JSON text; "/" is never escaped.
std::string dump(const Json& json);

template <typename T>
std::string encode(const T& value) {
    return dump(toJson(value));
}

} // namespace ombrix::codec

// ---- the declaration macro --------------------------------------------------------------------------------------------

#define OMBRIX_CODEC_EXPAND(x) x
#define OMBRIX_CODEC_FIELD(name)                                                                                       \
    ::ombrix::codec::Field<Self, decltype(Self::name)> { ::ombrix::codec::keyOf(#name), &Self::name }

#define OMBRIX_CODEC_FE_1(m, x) m(x)
#define OMBRIX_CODEC_FE_2(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_1(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_3(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_2(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_4(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_3(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_5(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_4(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_6(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_5(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_7(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_6(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_8(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_7(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_9(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_8(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_10(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_9(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_11(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_10(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_12(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_11(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_13(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_12(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_14(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_13(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_15(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_14(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_16(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_15(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_17(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_16(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_18(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_17(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_19(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_18(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_20(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_19(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_21(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_20(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_22(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_21(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_23(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_22(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_24(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_23(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_25(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_24(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_26(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_25(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_27(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_26(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_28(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_27(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_29(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_28(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_30(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_29(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_31(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_30(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_32(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_31(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_33(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_32(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_34(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_33(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_35(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_34(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_36(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_35(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_37(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_36(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_38(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_37(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_39(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_38(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_40(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_39(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_41(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_40(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_42(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_41(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_43(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_42(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_44(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_43(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_45(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_44(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_46(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_45(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_47(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_46(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_48(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_47(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_49(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_48(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_50(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_49(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_51(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_50(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_52(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_51(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_53(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_52(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_54(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_53(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_55(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_54(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_56(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_55(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_57(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_56(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_58(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_57(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_59(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_58(m, __VA_ARGS__))
#define OMBRIX_CODEC_FE_60(m, x, ...) m(x), OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_FE_59(m, __VA_ARGS__))
#define OMBRIX_CODEC_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20,   \
                          _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38,    \
                          _39, _40, _41, _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56,    \
                          _57, _58, _59, _60, NAME, ...)                                                               \
    NAME
#define OMBRIX_CODEC_FOR_EACH(m, ...)                                                                                  \
    OMBRIX_CODEC_EXPAND(OMBRIX_CODEC_PICK(                                                                             \
        __VA_ARGS__, OMBRIX_CODEC_FE_60, OMBRIX_CODEC_FE_59, OMBRIX_CODEC_FE_58, OMBRIX_CODEC_FE_57,                   \
        OMBRIX_CODEC_FE_56, OMBRIX_CODEC_FE_55, OMBRIX_CODEC_FE_54, OMBRIX_CODEC_FE_53, OMBRIX_CODEC_FE_52,            \
        OMBRIX_CODEC_FE_51, OMBRIX_CODEC_FE_50, OMBRIX_CODEC_FE_49, OMBRIX_CODEC_FE_48, OMBRIX_CODEC_FE_47,            \
        OMBRIX_CODEC_FE_46, OMBRIX_CODEC_FE_45, OMBRIX_CODEC_FE_44, OMBRIX_CODEC_FE_43, OMBRIX_CODEC_FE_42,            \
        OMBRIX_CODEC_FE_41, OMBRIX_CODEC_FE_40, OMBRIX_CODEC_FE_39, OMBRIX_CODEC_FE_38, OMBRIX_CODEC_FE_37,            \
        OMBRIX_CODEC_FE_36, OMBRIX_CODEC_FE_35, OMBRIX_CODEC_FE_34, OMBRIX_CODEC_FE_33, OMBRIX_CODEC_FE_32,            \
        OMBRIX_CODEC_FE_31, OMBRIX_CODEC_FE_30, OMBRIX_CODEC_FE_29, OMBRIX_CODEC_FE_28, OMBRIX_CODEC_FE_27,            \
        OMBRIX_CODEC_FE_26, OMBRIX_CODEC_FE_25, OMBRIX_CODEC_FE_24, OMBRIX_CODEC_FE_23, OMBRIX_CODEC_FE_22,            \
        OMBRIX_CODEC_FE_21, OMBRIX_CODEC_FE_20, OMBRIX_CODEC_FE_19, OMBRIX_CODEC_FE_18, OMBRIX_CODEC_FE_17,            \
        OMBRIX_CODEC_FE_16, OMBRIX_CODEC_FE_15, OMBRIX_CODEC_FE_14, OMBRIX_CODEC_FE_13, OMBRIX_CODEC_FE_12,            \
        OMBRIX_CODEC_FE_11, OMBRIX_CODEC_FE_10, OMBRIX_CODEC_FE_9, OMBRIX_CODEC_FE_8, OMBRIX_CODEC_FE_7,               \
        OMBRIX_CODEC_FE_6, OMBRIX_CODEC_FE_5, OMBRIX_CODEC_FE_4, OMBRIX_CODEC_FE_3, OMBRIX_CODEC_FE_2,                 \
        OMBRIX_CODEC_FE_1)(m, __VA_ARGS__))

// Declares a record's fields (in declaration order) and its equality; reading and writing follow from it.
#define OMBRIX_RECORD(Type, ...)                                                                                       \
    static auto codecFields() {                                                                                        \
        using Self = Type;                                                                                             \
        return std::make_tuple(OMBRIX_CODEC_FOR_EACH(OMBRIX_CODEC_FIELD, __VA_ARGS__));                                \
    }                                                                                                                  \
    friend bool operator==(const Type& a, const Type& b) { return ::ombrix::codec::equalRecords(a, b); }
