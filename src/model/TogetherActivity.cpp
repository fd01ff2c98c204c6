/*
 * Maps each activity to its wire name and its Russian labels and works out which activities a
 * person may choose. Two constant tables and one switch hold all the data, so every accessor is a
 * lookup by m_value without shared mutable state. The lock is decided from the wire name, the same
 * text that the set of unlocks holds.
 */
#include "model/TogetherActivity.h"

namespace vidar {

namespace {

// Serves both directions, rawValue and fromRawValue, so a name changed here changes for writing
// and reading together.
constexpr RawValueTable<TogetherActivity::Value, 6> kRawValues { {
    { TogetherActivity::idle, "idle" },
    { TogetherActivity::study, "study" },
    { TogetherActivity::work, "work" },
    { TogetherActivity::coffee, "coffee" },
    { TogetherActivity::lofi, "lofi" },
    { TogetherActivity::coffeeBreak, "coffee_break" },
} };

constexpr std::array<TogetherActivity, 6> kAllCases { TogetherActivity::idle, TogetherActivity::study,
    TogetherActivity::work, TogetherActivity::coffee, TogetherActivity::lofi, TogetherActivity::coffeeBreak };

// The views point at string literals, which live as long as the program, so an accessor can return
// one after its Labels temporary is gone.
struct Labels {
    std::string_view emoji;
    std::string_view pair;
    std::string_view button;
    std::string_view withOwner;
};

constexpr Labels labelsOf(TogetherActivity::Value value)
{
    switch (value) {
    case TogetherActivity::idle:
        return { "\U0001F6CB", "бездельничают", "бездельничать", "бездельничаете" }; // 🛋 (bare)
    case TogetherActivity::study:
        return { "\U0001F4D6", "учатся", "учиться", "учитесь" }; // 📖
    case TogetherActivity::work:
        return { "\U0001F4BB", "работают", "работать", "работаете" }; // 💻
    case TogetherActivity::coffee:
        return { "\u2615\uFE0F", "пьют кофе", "кофе", "пьёте кофе" }; // ☕️
    case TogetherActivity::lofi:
        return { "\U0001F3A7", "слушают lo-fi", "lo-fi", "слушаете lo-fi" }; // 🎧
    case TogetherActivity::coffeeBreak:
        return { "\u2615\uFE0F", "на Coffee Break", "Coffee Break", "на Coffee Break" }; // ☕️
    }
    // Reached only by a value outside the enumerators; all four labels are then empty.
    return {};
}

} // namespace

std::string_view TogetherActivity::rawValue() const
{
    return rawValueIn(kRawValues, m_value);
}

std::optional<TogetherActivity> TogetherActivity::fromRawValue(std::string_view raw)
{
    auto value = caseIn(kRawValues, raw);
    if (!value)
        return std::nullopt;
    return TogetherActivity(*value);
}

std::span<const TogetherActivity> TogetherActivity::allCases()
{
    return kAllCases;
}

std::string_view TogetherActivity::emoji() const
{
    return labelsOf(m_value).emoji;
}

std::string_view TogetherActivity::labelPair() const
{
    return labelsOf(m_value).pair;
}

std::string_view TogetherActivity::labelButton() const
{
    return labelsOf(m_value).button;
}

std::string_view TogetherActivity::labelWithOwner() const
{
    return labelsOf(m_value).withOwner;
}

bool TogetherActivity::isLocked() const
{
    return rawValue() == "coffee_break";
}

std::vector<TogetherActivity> TogetherActivity::available(const std::set<std::string, std::less<>>& unlocks)
{
    std::vector<TogetherActivity> result;
    for (auto activity : allCases()) {
        // The set's transparent comparator lets a string_view be looked up without building a
        // string. An empty set gives the five unlocked activities, one holding "coffee_break" all
        // six.
        if (!activity.isLocked() || unlocks.contains(activity.rawValue()))
            result.push_back(activity);
    }
    return result;
}

} // namespace vidar
