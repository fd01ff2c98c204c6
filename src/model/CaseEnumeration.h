#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vidar {

// The closed enumerations of the model (moods, gestures, activities, axes, profiles) are small
// classes around a plain `enum Value`: the cases read as `Mood::sunny`, a value converts to its
// `Value` for `switch` and comparison, and the class carries the case's texts and the type's
// lookups (`rawValue()`, `fromRawValue()`, `allCases()`) next to the cases.
template <typename E>
concept CaseEnumeration = std::is_enum_v<typename E::Value> && std::is_convertible_v<E, typename E::Value>;

// A table from cases to their raw texts, in declaration order.
template <typename Value, size_t N> using RawValueTable = std::array<std::pair<Value, std::string_view>, N>;

template <typename Value, size_t N>
constexpr std::string_view rawValueIn(const RawValueTable<Value, N>& table, Value value)
{
    for (const auto& [candidate, raw] : table) {
        if (candidate == value)
            return raw;
    }
    return {};
}

// Exactly the listed texts: case-sensitive, whole text, no trimming.
template <typename Value, size_t N>
constexpr std::optional<Value> caseIn(const RawValueTable<Value, N>& table, std::string_view raw)
{
    for (const auto& [candidate, text] : table) {
        if (text == raw)
            return candidate;
    }
    return std::nullopt;
}

} // namespace vidar

template <vidar::CaseEnumeration E> struct std::hash<E> {
    size_t operator()(E value) const noexcept
    {
        using Value = typename E::Value;
        return std::hash<std::underlying_type_t<Value>>()(
            static_cast<std::underlying_type_t<Value>>(static_cast<Value>(value)));
    }
};
