#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace test::json {

// A member of an object read without throwing: none when the value is no object, the key is missing or the
// member has another type.
inline std::optional<std::string> stringAt(const nlohmann::json& object, const char* key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_string())
        return std::nullopt;
    return object[key].get<std::string>();
}

inline std::optional<bool> boolAt(const nlohmann::json& object, const char* key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_boolean())
        return std::nullopt;
    return object[key].get<bool>();
}

inline std::optional<std::int64_t> intAt(const nlohmann::json& object, const char* key)
{
    if (!object.is_object() || !object.contains(key) || !object[key].is_number_integer())
        return std::nullopt;
    return object[key].get<std::int64_t>();
}

// Sets the member only when there is a value: absent stays absent, never null.
template <typename T> void putIf(nlohmann::json& object, const char* key, const std::optional<T>& value)
{
    if (value)
        object[key] = *value;
}

} // namespace test::json
