#pragma once

#include "model/CaseEnumeration.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// What people do together in a pair or a room. The raw value travels on the wire; the coffee
// break is locked until it is unlocked.
class TogetherActivity {
public:
    enum Value : uint8_t { idle, study, work, coffee, lofi, coffeeBreak };

    constexpr TogetherActivity(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // The case name, except "coffee_break".
    std::string_view rawValue() const;
    static std::optional<TogetherActivity> fromRawValue(std::string_view);
    static std::span<const TogetherActivity> allCases();

    std::string_view emoji() const;
    // What two other people do together ("учатся").
    std::string_view labelPair() const;
    // The infinitive on buttons ("учиться").
    std::string_view labelButton() const;
    // What the owner does with someone ("учитесь").
    std::string_view labelWithOwner() const;
    bool isLocked() const;

    // Every activity that is not locked or whose raw value has been unlocked, in declaration order.
    static std::vector<TogetherActivity> available(const std::set<std::string, std::less<>>& unlocks);

private:
    Value m_value;
};

} // namespace vidar
