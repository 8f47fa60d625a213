#include "accounts/records/AccountsJSONValue.h"

namespace ombrix {

AccountsJSONValue::Kind AccountsJSONValue::kind() const {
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

AccountsJSONValue AccountsJSONValue::fromJson(const codec::Json& json) {
    // Booleans are tried before numbers, so true never reads as 1 and 0 never reads as false.
    switch (json.type()) {
    case codec::Json::value_t::boolean:
        return AccountsJSONValue(json.get<bool>());
    case codec::Json::value_t::number_integer:
    case codec::Json::value_t::number_unsigned:
    case codec::Json::value_t::number_float:
        return AccountsJSONValue(json.get<double>());
    case codec::Json::value_t::string:
        return AccountsJSONValue(codec::textFrom(json.get_ref<const std::string&>()));
    case codec::Json::value_t::array: {
        Array array;
        array.reserve(qsizetype(json.size()));
        for (const auto& element : json)
            array.push_back(fromJson(element));
        return AccountsJSONValue(std::move(array));
    }
    case codec::Json::value_t::object: {
        Object object;
        for (auto it = json.begin(); it != json.end(); ++it)
            object.insert(codec::textFrom(it.key()), fromJson(it.value()));
        return AccountsJSONValue(std::move(object));
    }
    default:
        return AccountsJSONValue();
    }
}

codec::Json AccountsJSONValue::toJson() const {
    switch (kind()) {
    case Kind::Object: {
        codec::Json json = codec::Json::object();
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
    case Kind::Number:
        return codec::writeValue(*number());
    case Kind::Bool:
        return codec::Json(*boolean());
    case Kind::Null:
        break;
    }
    return codec::Json(nullptr);
}

std::optional<AccountsJSONValue> AccountsJSONValue::decode(std::string_view text) {
    const auto json = codec::parseDocument(text);
    if (!json)
        return std::nullopt;
    return fromJson(*json);
}

std::string AccountsJSONValue::encode() const { return codec::dump(toJson()); }

bool operator==(const AccountsJSONValue& a, const AccountsJSONValue& b) {
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case AccountsJSONValue::Kind::Object:
        return codec::equalValue(*a.object(), *b.object());
    case AccountsJSONValue::Kind::Array:
        return codec::equalValue(*a.array(), *b.array());
    case AccountsJSONValue::Kind::String:
        return codec::sameText(*a.string(), *b.string());
    case AccountsJSONValue::Kind::Number:
        return *a.number() == *b.number();
    case AccountsJSONValue::Kind::Bool:
        return *a.boolean() == *b.boolean();
    case AccountsJSONValue::Kind::Null:
        return true;
    }
    return false;
}

} // namespace ombrix
