#pragma once

#include "wire/WireCoding.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace vidar {

// A dynamic JSON value with an exact round trip: a 64-bit integer and a double stay distinct cases (1 never
// equals 1.0), objects compare as maps, arrays element by element.
class JSONValue {
public:
    using Array = std::vector<JSONValue>;
    using Object = std::map<std::string, JSONValue, std::less<>>;

    enum class Kind : std::uint8_t { null, boolean, integer, floating, string, array, object };

    static constexpr std::string_view kTypeName { "JSONValue" };
    // Deeper input is refused rather than risk exhausting the stack on a hostile frame.
    static constexpr int kMaxDepth = 512;

    JSONValue() = default;
    JSONValue(std::nullptr_t) { }
    JSONValue(bool value)
        : m_value(value)
    {
    }
    // An unsigned value past the signed 64-bit range becomes a double, as it does when decoded, rather
    // than wrapping round to a negative integer.
    template <std::integral I>
    requires(!std::same_as<I, bool>) JSONValue(I value)
    {
        if constexpr (std::is_unsigned_v<I>) {
            if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                m_value = static_cast<double>(value);
                return;
            }
        }
        m_value = static_cast<std::int64_t>(value);
    }
    JSONValue(double value)
        : m_value(value)
    {
    }
    JSONValue(std::string value)
        : m_value(std::move(value))
    {
    }
    JSONValue(const char* value)
        : m_value(std::string(value))
    {
    }
    JSONValue(Array value)
        : m_value(std::move(value))
    {
    }
    JSONValue(Object value)
        : m_value(std::move(value))
    {
    }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }

    // The member of an object stored under the key (a JSON null member is the null case); nothing for a
    // missing key or for any value that is not an object.
    std::optional<JSONValue> operator[](std::string_view key) const;
    // The text of a string value; nothing for every other case (nothing is converted).
    std::optional<std::string> stringValue() const;
    // The boolean of a bool value; nothing for every other case (numbers are not converted).
    std::optional<bool> boolValue() const;

    // The value read as a wire type, as if written out and read back; nothing on any failure.
    template <WireDecodable T> std::optional<T> decoded() const
    {
        if (hasNonFiniteNumber())
            return std::nullopt;
        auto result = T::decode(encode());
        if (!result)
            return std::nullopt;
        return std::move(*result);
    }

    // Reads any JSON value: null, bool, an integer that fits 64 signed bits, every other number as a double,
    // string, array, object. Fails with "неизвестный JSON" for anything else, and beyond kMaxDepth levels.
    static core::Expected<JSONValue, WireDecodeError> decode(const nlohmann::json& json);
    // Writes the value as one JSON value.
    nlohmann::json encode() const;

    bool operator==(const JSONValue&) const = default;

private:
    bool hasNonFiniteNumber() const;

    std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object> m_value;
};

} // namespace vidar
