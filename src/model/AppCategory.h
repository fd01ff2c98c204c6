#pragma once

#include "model/CaseEnumeration.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vidar {

// What a person is doing, judged by the kind of application in front. The owner sensor produces
// it; everyone else receives an optional value, where none means no known application is in front.
class AppCategory {
public:
    enum Value : uint8_t { coding, drawing, gaming, listening, neutral };

    constexpr AppCategory(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // Equal to the case name.
    std::string_view rawValue() const;
    static std::optional<AppCategory> fromRawValue(std::string_view);
    static std::span<const AppCategory> allCases();

private:
    Value m_value;
};

} // namespace vidar
