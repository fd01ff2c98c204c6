#pragma once

// The shared coding rules of every wire type, for the codecs of this folder: reading members of an object
// (a required member must be present, not null and of its type; an optional one may be missing or null, but
// a present value of the wrong type still fails), and writing them (an absent optional member is left out).

#include "core/JsonReader.h"
#include "wire/WireCoding.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar::wire {

// "key", "key[3]" or "key.inner": where a failure happened, in the schema's own terms.
std::string joinPath(std::string_view prefix, std::string_view inner);

// Reads the members of one wire object by core's rules, and reports the first failure as a decoding
// error of the type being decoded.
class ObjectReader : public core::JsonReader {
public:
    ObjectReader(const nlohmann::json& json, std::string_view typeName)
        : core::JsonReader(json)
        , m_typeName(typeName)
    {
    }

    template <typename T> core::Expected<std::decay_t<T>, WireDecodeError> finish(T&& value) const
    {
        if (failed())
            return core::Unexpected<WireDecodeError>(WireDecodeError::from(m_typeName, error()));
        return std::forward<T>(value);
    }

private:
    std::string_view m_typeName;
};

inline nlohmann::json toJSON(const std::string& value)
{
    return value;
}
inline nlohmann::json toJSON(bool value)
{
    return value;
}
inline nlohmann::json toJSON(std::int64_t value)
{
    return value;
}
inline nlohmann::json toJSON(double value)
{
    return value;
}

template <WireEncodable T> nlohmann::json toJSON(const T& value)
{
    return value.encode();
}

template <typename T> nlohmann::json toJSON(const std::vector<T>& values)
{
    auto array = nlohmann::json::array();
    for (const auto& value : values)
        array.push_back(toJSON(value));
    return array;
}

template <typename T> void put(nlohmann::json& object, std::string_view key, const T& value)
{
    object[std::string(key)] = toJSON(value);
}

// Writes the member only when it is present; an absent member is never written as null.
template <typename T>
void putIfPresent(nlohmann::json& object, std::string_view key, const std::optional<T>& value)
{
    if (value)
        object[std::string(key)] = toJSON(*value);
}

// The one encoder of the two bodies that name a person by handle or user identifier: each member only when
// present, so a body with neither is {}.
nlohmann::json encodePersonBody(
    const std::optional<std::string>& handle, const std::optional<std::string>& userId);

} // namespace vidar::wire

namespace vidar {

// A wire type as a member of another: core's reader finds it beside the type.
template <WireDecodable T>
[[nodiscard]] bool readJsonValue(const nlohmann::json& json, T& out, core::JsonError& error)
{
    auto result = T::decode(json);
    if (!result) {
        error.kind = result.error().kind;
        error.path.clear();
        if (!result.error().path.empty())
            error.path.push_back(result.error().path);
        return false;
    }
    out = std::move(*result);
    return true;
}

} // namespace vidar
