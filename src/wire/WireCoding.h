#pragma once

#include "core/Expected.h"
#include "wire/WireDecodeError.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// A wire type that can be read from JSON: `static core::Expected<T, WireDecodeError> decode(const
// nlohmann::json&)` and its unqualified name in `kTypeName`, which every decoding error carries.
template <typename T>
concept WireDecodable = requires(const nlohmann::json& json)
{
    {
        T::decode(json)
        } -> std::same_as<core::Expected<T, WireDecodeError>>;
    {
        T::kTypeName
        } -> std::convertible_to<std::string_view>;
};

// A wire type that can be written as JSON: `nlohmann::json encode() const`.
template <typename T>
concept WireEncodable = requires(const T& value)
{
    {
        value.encode()
        } -> std::same_as<nlohmann::json>;
};

// Parses JSON text without throwing; nothing when the text is not exactly one JSON value.
std::optional<nlohmann::json> parseJSONText(std::string_view text);

// Writes JSON text without throwing: text that is not valid UTF-8 is written with replacement characters
// rather than making the whole body fail.
std::string dumpJSON(const nlohmann::json& json);

// Decodes one message from its JSON text.
template <WireDecodable T> core::Expected<T, WireDecodeError> decodeWire(std::string_view text)
{
    auto json = parseJSONText(text);
    if (!json)
        return core::Unexpected<WireDecodeError>(
            WireDecodeError { std::string(T::kTypeName), WireDecodeError::Kind::notJSON, {} });
    return T::decode(*json);
}

// Encodes one message as JSON text.
template <WireEncodable T> std::string encodeWire(const T& value)
{
    return dumpJSON(value.encode());
}

} // namespace vidar
