/*
 * Translates a gesture to and from its raw string and gives its emoji and Russian label. One table
 * serves both raw directions, so the two cannot drift apart. A new gesture needs an entry in the
 * enum, the table, the case list and both switches.
 */
#include "model/PingGesture.h"

namespace vidar {

namespace {

constexpr RawValueTable<PingGesture::Value, 7> kRawValues { {
    { PingGesture::wave, "wave" },
    { PingGesture::hiFive, "hiFive" },
    { PingGesture::peace, "peace" },
    { PingGesture::knock, "knock" },
    { PingGesture::salute, "salute" },
    { PingGesture::fistBump, "fistBump" },
    { PingGesture::peek, "peek" },
} };

// PingGesture has no default constructor, so listing fewer than seven gestures here does not
// compile.
constexpr std::array<PingGesture, 7> kAllCases { PingGesture::wave, PingGesture::hiFive, PingGesture::peace,
    PingGesture::knock, PingGesture::salute, PingGesture::fistBump, PingGesture::peek };

} // namespace

std::string_view PingGesture::rawValue() const
{
    return rawValueIn(kRawValues, m_value);
}

std::optional<PingGesture> PingGesture::fromRawValue(std::string_view raw)
{
    auto value = caseIn(kRawValues, raw);
    if (!value)
        return std::nullopt;
    return PingGesture(*value);
}

std::span<const PingGesture> PingGesture::allCases()
{
    return kAllCases;
}

std::string_view PingGesture::emoji() const
{
    // Only the peace sign carries the variation selector; the open hand is the bare U+1F590.
    switch (m_value) {
    case wave:
        return "\U0001F44B"; // 👋
    case hiFive:
        return "\U0001F590"; // 🖐
    case peace:
        return "\u270C\uFE0F"; // ✌️
    case knock:
        return "\U0001F44A"; // 👊
    case salute:
        return "\U0001FAE1"; // 🫡
    case fistBump:
        return "\U0001F91C"; // 🤜
    case peek:
        return "\U0001F440"; // 👀
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; the
    // result is then empty. The switch has no default, so compilers can warn about a gesture left
    // out.
    return {};
}

std::string_view PingGesture::labelRU() const
{
    switch (m_value) {
    case wave:
        return "привет";
    case hiFive:
        return "пять!";
    case peace:
        return "мир";
    case knock:
        return "тук-тук";
    case salute:
        return "есть!";
    case fistBump:
        return "кулак";
    case peek:
        return "ку-ку";
    }
    return {};
}

} // namespace vidar
