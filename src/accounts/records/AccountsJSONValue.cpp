/*
 * Converts between the codec's JSON values and the variant held by AccountsJSONValue, recursing
 * through arrays and objects, and compares two values structurally. kind() maps the variant's slot
 * order to Kind, so that order and the switch must change together. decode parses a document and
 * converts its root; encode and the free writeValue both go through toJson.
 */
#include "accounts/records/AccountsJSONValue.h"

#include <nlohmann/json.hpp>

namespace ombrix {

AccountsJSONValue::Kind AccountsJSONValue::kind() const {
    // Index 0 is the monostate of a default-built value and reads as Null; the other indices
    // follow the variant's declared alternatives.
    switch (m_value.index()) {
    case 1:
        return Kind::Object;
    case 2:
        return Kind::Array;
    case 3:
        return Kind::String;
    case 4:
        return Kind::Number;
    case 5:
        return Kind::Bool;
    default:
        return Kind::Null;
    }
}

AccountsJSONValue AccountsJSONValue::fromJson(const codec::Json& json) { return fromValue(codec::Value::of(json)); }

AccountsJSONValue AccountsJSONValue::fromValue(const codec::Value& value) {
    // Booleans are tried before numbers, so true never reads as 1 and 0 never reads as false.
    switch (value.kind()) {
    case codec::Value::Kind::Boolean: {
        bool flag = false;
        value.readBoolean(flag);
        return AccountsJSONValue(flag);
    }
    case codec::Value::Kind::Number: {
        double number = 0;
        value.readNumber(number);
        return AccountsJSONValue(number);
    }
    case codec::Value::Kind::String: {
        QString text;
        value.readText(text);
        return AccountsJSONValue(std::move(text));
    }
    case codec::Value::Kind::Array: {
        Array array;
        // Each element converts recursively; returning true keeps the walk going.
        array.reserve(qsizetype(value.size()));
        value.eachElement([&](const codec::Value& element) {
            array.push_back(fromValue(element));
            return true;
        });
        return AccountsJSONValue(std::move(array));
    }
    case codec::Value::Kind::Object: {
        // Of a key given twice the last value stays.
        Object object;
        value.eachMember([&](std::string_view key, const codec::Value& member) {
            // The QMap keeps keys sorted, so member order is lost: {"b":1,"a":2} comes back with a
            // before b.
            object.insert(codec::textFrom(key), fromValue(member));
            return true;
        });
        return AccountsJSONValue(std::move(object));
    }
    case codec::Value::Kind::Null:
    // Null and a missing value both give the default null value.
    case codec::Value::Kind::Missing:
        break;
    }
    return AccountsJSONValue();
}

codec::Json AccountsJSONValue::toJson() const {
    switch (kind()) {
    case Kind::Object: {
        codec::Json json = codec::Json::object();
        // Keys are written in the QMap's ascending order.
        for (auto it = object()->cbegin(); it != object()->cend(); ++it)
            json[codec::utf8Of(it.key())] = it.value().toJson();
        return json;
    }
    case Kind::Array: {
        codec::Json json = codec::Json::array();
        for (const auto& element : *array())
            json.push_back(element.toJson());
        return json;
    }
    case Kind::String:
        return codec::Json(codec::utf8Of(*string()));
    case Kind::Number: {
        codec::Json json;
        codec::writeValue(*number(), json);
        return json;
    }
    case Kind::Bool:
        return codec::Json(*boolean());
    case Kind::Null:
        break;
    }
    return codec::Json(nullptr);
}

std::optional<AccountsJSONValue> AccountsJSONValue::decode(std::string_view text) {
    std::optional<AccountsJSONValue> value;
    // The answer stays empty unless withDocument hands over a root, so a document that is
    // literally null still gives a value holding Null, which differs from no value.
    codec::withDocument(text, [&](const codec::Value& root) { value = fromValue(root); });
    return value;
}

std::string AccountsJSONValue::encode() const { return codec::dump(toJson()); }

void writeValue(const AccountsJSONValue& value, codec::Json& out) { out = value.toJson(); }

bool operator==(const AccountsJSONValue& a, const AccountsJSONValue& b) {
    // Values of different kinds are never equal, so 1 and true differ.
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case AccountsJSONValue::Kind::Object:
        // Objects and arrays compare member by member, reaching nested values through the
        // equalValue overload for AccountsJSONValue.
        return codec::equalValue(*a.object(), *b.object());
    case AccountsJSONValue::Kind::Array:
        return codec::equalValue(*a.array(), *b.array());
    case AccountsJSONValue::Kind::String:
        return codec::sameText(*a.string(), *b.string());
    case AccountsJSONValue::Kind::Number:
        // Numbers compare with ==, so a NaN never equals itself.
        return *a.number() == *b.number();
    case AccountsJSONValue::Kind::Bool:
        return *a.boolean() == *b.boolean();
    case AccountsJSONValue::Kind::Null:
        return true;
    }
    return false;
}

} // namespace ombrix
