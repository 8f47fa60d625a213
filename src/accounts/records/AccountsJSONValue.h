#pragma once

#include "foundation/RecordCodec.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <variant>

namespace ombrix {

// Any JSON value, kept as it came: the body of a refused request and the request bodies whose values are of mixed
// type or may be null.
class AccountsJSONValue {
public:
    enum class Kind { Object, Array, String, Number, Bool, Null };
    using Object = QMap<QString, AccountsJSONValue>;
    using Array = QList<AccountsJSONValue>;

    AccountsJSONValue() = default; // null
    AccountsJSONValue(std::nullptr_t) {}
    AccountsJSONValue(bool value) : m_value(value) {}
    AccountsJSONValue(double value) : m_value(value) {}
    AccountsJSONValue(int value) : m_value(double(value)) {}
    AccountsJSONValue(const QString& value) : m_value(value) {}
    AccountsJSONValue(const char* value) : m_value(codec::textFrom(value)) {}
    AccountsJSONValue(Array value) : m_value(std::move(value)) {}
    AccountsJSONValue(Object value) : m_value(std::move(value)) {}

    Kind kind() const;
    bool isNull() const { return kind() == Kind::Null; }

    const Object* object() const { return std::get_if<Object>(&m_value); }
    const Array* array() const { return std::get_if<Array>(&m_value); }
    const QString* string() const { return std::get_if<QString>(&m_value); }
    const double* number() const { return std::get_if<double>(&m_value); }
    const bool* boolean() const { return std::get_if<bool>(&m_value); }

    // Never fails for a parsed JSON value; depth is bounded by the document parser.
    static AccountsJSONValue fromJson(const codec::Json& json);
    static AccountsJSONValue fromValue(const codec::Value& value);
    codec::Json toJson() const;

    static std::optional<AccountsJSONValue> decode(std::string_view text);
    std::string encode() const;

    friend bool operator==(const AccountsJSONValue& a, const AccountsJSONValue& b);

private:
    std::variant<std::monostate, Object, Array, QString, double, bool> m_value;
};

// Found by argument-dependent lookup, so that records and maps can hold AccountsJSONValue members.
inline bool readValue(const codec::Value& value, AccountsJSONValue& out, codec::Trail*) {
    out = AccountsJSONValue::fromValue(value);
    return true;
}
void writeValue(const AccountsJSONValue& value, codec::Json& out);
inline bool equalValue(const AccountsJSONValue& a, const AccountsJSONValue& b) { return a == b; }

} // namespace ombrix
