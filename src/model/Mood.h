#pragma once

#include "model/CaseEnumeration.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vidar {

// The mood bucket a head shows. Its raw value is also the owner's mood as the presence heartbeat
// sends it.
class Mood {
public:
    enum Value : uint8_t { sunny, neutral, tired, down };

    constexpr Mood(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    std::string_view rawValue() const;
    static std::optional<Mood> fromRawValue(std::string_view);
    static std::span<const Mood> allCases();

private:
    Value m_value;
};

} // namespace vidar
