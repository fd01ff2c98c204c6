#pragma once

// The shared coding rules of every wire type, for the codecs of this folder: reading members of an object
// (a required member must be present, not null and of its type; an optional one may be missing or null, but
// a present value of the wrong type still fails), and writing them (an absent optional member is left out).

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

// Each readValue reads one JSON value as a member type. On failure it fills `error`'s kind and the path
// inside the value, and returns false.
bool readValue(const nlohmann::json&, std::string& out, WireDecodeError& error);
bool readValue(const nlohmann::json&, bool& out, WireDecodeError& error);
// Integers must be exact: 1.5 is refused, 2.0 reads as 2, and a value outside 64 signed bits fails.
bool readValue(const nlohmann::json&, std::int64_t& out, WireDecodeError& error);
// Any JSON number.
bool readValue(const nlohmann::json&, double& out, WireDecodeError& error);

template <WireDecodable T> bool readValue(const nlohmann::json& json, T& out, WireDecodeError& error)
{
    auto result = T::decode(json);
    if (!result) {
        error.kind = result.error().kind;
        error.path = result.error().path;
        return false;
    }
    out = std::move(*result);
    return true;
}

template <typename T> bool readValue(const nlohmann::json& json, std::vector<T>& out, WireDecodeError& error)
{
    if (!json.is_array()) {
        error.kind = WireDecodeError::Kind::wrongType;
        return false;
    }
    out.clear();
    out.reserve(json.size());
    std::size_t index = 0;
    for (const auto& element : json) {
        if (element.is_null()) {
            error.kind = WireDecodeError::Kind::nullValue;
            error.path = "[" + std::to_string(index) + "]";
            return false;
        }
        T value {};
        if (!readValue(element, value, error)) {
            error.path = joinPath("[" + std::to_string(index) + "]", error.path);
            return false;
        }
        out.push_back(std::move(value));
        ++index;
    }
    return true;
}

// Reads the members of one JSON object, keeping the first failure; after a failure every read returns a
// default and `finish` reports the failure instead of the value.
class ObjectReader {
public:
    ObjectReader(const nlohmann::json& json, std::string_view typeName);

    template <typename T> T required(std::string_view key)
    {
        T out {};
        if (m_error)
            return out;
        auto* member = find(key);
        if (!member) {
            fail(WireDecodeError::Kind::missingKey, key, {});
            return out;
        }
        if (member->is_null()) {
            fail(WireDecodeError::Kind::nullValue, key, {});
            return out;
        }
        WireDecodeError error;
        if (!readValue(*member, out, error))
            fail(error.kind, key, error.path);
        return out;
    }

    template <typename T> std::optional<T> optional(std::string_view key)
    {
        if (m_error)
            return std::nullopt;
        auto* member = find(key);
        if (!member || member->is_null())
            return std::nullopt;
        T out {};
        WireDecodeError error;
        if (!readValue(*member, out, error)) {
            fail(error.kind, key, error.path);
            return std::nullopt;
        }
        return out;
    }

    // The member as it stands, for the few members with rules of their own; nothing when it is missing.
    const nlohmann::json* find(std::string_view key) const;

    bool failed() const { return m_error.has_value(); }

    template <typename T> core::Expected<T, WireDecodeError> finish(T&& value)
    {
        if (m_error)
            return core::Unexpected<WireDecodeError>(std::move(*m_error));
        return std::forward<T>(value);
    }

private:
    void fail(WireDecodeError::Kind, std::string_view key, std::string_view innerPath);

    const nlohmann::json* m_object { nullptr };
    std::string_view m_typeName;
    std::optional<WireDecodeError> m_error;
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
