/*
 * Converts between nlohmann::json and the variant held by JSONValue, one case at a time, with
 * arrays and objects handled by recursion. Decoding goes through decodeValue, which fills a value
 * or an error and stops at the first failure. Encoding visits the variant and has no failure
 * result. The accessors return copies and never convert one case into another.
 */
#include "wire/JSONValue.h"

#include <cmath>
#include <limits>

namespace vidar {

// The lookup takes the string_view as it is, because Object compares with std::less<>. The result
// is a copy of the whole member, so changing it leaves this object alone.
std::optional<JSONValue> JSONValue::operator[](std::string_view key) const
{
    auto* object = std::get_if<Object>(&m_value);
    if (!object)
        return std::nullopt;
    auto it = object->find(key);
    if (it == object->end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> JSONValue::stringValue() const
{
    if (auto* text = std::get_if<std::string>(&m_value))
        return *text;
    return std::nullopt;
}

std::optional<bool> JSONValue::boolValue() const
{
    if (auto* value = std::get_if<bool>(&m_value))
        return *value;
    return std::nullopt;
}

// Writes `out` only on success: arrays and objects are built in a local and moved in at the end,
// so a failing element leaves no partial container. `depth` is the number of containers around
// this value.
static bool decodeValue(const nlohmann::json& json, int depth, JSONValue& out, WireDecodeError& error)
{
    using Type = nlohmann::json::value_t;
    switch (json.type()) {
    case Type::null:
        out = nullptr;
        return true;
    case Type::boolean:
        out = json.get<bool>();
        return true;
    case Type::number_integer:
        out = json.get<std::int64_t>();
        return true;
    case Type::number_unsigned: {
        // Above the signed 64-bit range an integer is kept as the double nearest to it.
        auto value = json.get<std::uint64_t>();
        // nlohmann's parser stores non-negative integers as unsigned, so a plain 1 arrives here
        // and must become the signed case to equal JSONValue(1). 9223372036854775807 still fits;
        // 9223372036854775808 becomes a double.
        if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            out = static_cast<std::int64_t>(value);
        else
            out = static_cast<double>(value);
        return true;
    }
    case Type::number_float:
        out = json.get<double>();
        return true;
    case Type::string:
        out = json.get_ref<const std::string&>();
        return true;
    case Type::array: {
        // The outermost container has depth 0, so 512 nested levels pass and the 513th is refused.
        // Scalars are not checked, as they recurse no further.
        if (depth >= JSONValue::kMaxDepth) {
            error.kind = WireDecodeError::Kind::nestingTooDeep;
            return false;
        }
        JSONValue::Array array;
        array.reserve(json.size());
        for (const auto& element : json) {
            JSONValue value;
            if (!decodeValue(element, depth + 1, value, error))
                return false;
            array.push_back(std::move(value));
        }
        out = std::move(array);
        return true;
    }
    case Type::object: {
        if (depth >= JSONValue::kMaxDepth) {
            error.kind = WireDecodeError::Kind::nestingTooDeep;
            return false;
        }
        JSONValue::Object object;
        for (const auto& [key, element] : json.items()) {
            JSONValue value;
            if (!decodeValue(element, depth + 1, value, error))
                return false;
            // nlohmann::json keeps its keys sorted by default, so each new key belongs at the end
            // and the hint saves a search of the map.
            object.emplace_hint(object.end(), key, std::move(value));
        }
        out = std::move(object);
        return true;
    }
    // These kinds have no JSON text of their own, so they leave the switch and end as the
    // unknownJSON error.
    case Type::binary:
    case Type::discarded:
        break;
    }
    error.kind = WireDecodeError::Kind::unknownJSON;
    return false;
}

core::Expected<JSONValue, WireDecodeError> JSONValue::decode(const nlohmann::json& json)
{
    JSONValue value;
    // The path stays empty even when the failure lies deep inside the value; decodeValue changes
    // only the kind.
    WireDecodeError error {
        .type = std::string(kTypeName), .kind = WireDecodeError::Kind::unknownJSON, .path = {}
    };
    if (!decodeValue(json, 0, value, error))
        return core::Unexpected<WireDecodeError>(std::move(error));
    return value;
}

nlohmann::json JSONValue::encode() const
{
    // One overload per case of the variant, so a case added to m_value has to be given its own
    // here. The array and object overloads call encode() again on each child.
    struct Encoder {
        nlohmann::json operator()(std::nullptr_t) const { return nullptr; }
        nlohmann::json operator()(bool value) const { return value; }
        nlohmann::json operator()(std::int64_t value) const { return value; }
        nlohmann::json operator()(double value) const { return value; }
        nlohmann::json operator()(const std::string& value) const { return value; }
        nlohmann::json operator()(const Array& values) const
        {
            auto array = nlohmann::json::array();
            for (const auto& value : values)
                array.push_back(value.encode());
            return array;
        }
        nlohmann::json operator()(const Object& members) const
        {
            auto object = nlohmann::json::object();
            for (const auto& [key, value] : members)
                object.emplace(key, value.encode());
            return object;
        }
    };
    return std::visit(Encoder {}, m_value);
}

// decoded() asks this before encoding, because JSON has no NaN or infinity and nlohmann would
// write them as null. The search goes through nested arrays and objects and stops at the first
// hit; integers always pass.
bool JSONValue::hasNonFiniteNumber() const
{
    if (auto* value = std::get_if<double>(&m_value))
        return !std::isfinite(*value);
    if (auto* array = std::get_if<Array>(&m_value)) {
        for (const auto& value : *array) {
            if (value.hasNonFiniteNumber())
                return true;
        }
    }
    if (auto* object = std::get_if<Object>(&m_value)) {
        for (const auto& [key, value] : *object) {
            if (value.hasNonFiniteNumber())
                return true;
        }
    }
    return false;
}

} // namespace vidar
