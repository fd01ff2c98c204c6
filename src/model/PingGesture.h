#pragma once

#include "model/CaseEnumeration.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vidar {

// A hand gesture a person can send. The raw value (camel case, equal to the case name) travels
// on the wire and is kept in the history so a gesture not yet played can still be played.
class PingGesture {
public:
    enum Value : uint8_t { wave, hiFive, peace, knock, salute, fistBump, peek };

    constexpr PingGesture(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    std::string_view rawValue() const;
    static std::optional<PingGesture> fromRawValue(std::string_view);
    static std::span<const PingGesture> allCases();

    std::string_view emoji() const;
    std::string_view labelRU() const;

private:
    Value m_value;
};

} // namespace vidar
