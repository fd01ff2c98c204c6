/*
 * Turns two optional strings into a head choice, and that choice plus a slot index into a rig
 * style.
 */
#include "shelf/HeadChoice.h"

#include <algorithm>

namespace vidar {

HeadChoice HeadChoice::fromEnvironment(
    std::optional<std::string_view> rive, std::optional<std::string_view> style)
{
    HeadChoice choice;
    // An unset optional compares unequal to the literal, so none gives false here and falls
    // through the style tests below.
    choice.vectorHeads = rive == "1";
    if (style == "sticker")
        choice.style = Style::sticker;
    else if (style == "hybrid")
        choice.style = Style::hybrid;
    else if (style == "mix")
        choice.style = Style::mix;
    return choice;
}

RigStyle HeadChoice::rigStyle(int64_t index) const
{
    switch (style) {
    case Style::standard:
        break;
    case Style::sticker:
        return RigStyle::sticker;
    case Style::hybrid:
        return RigStyle::hybrid;
    case Style::mix: {
        static constexpr RigStyle mix[] = { RigStyle::kawaii, RigStyle::kawaii, RigStyle::sticker,
            RigStyle::sticker, RigStyle::hybrid, RigStyle::hybrid };
        // Indexes outside the table take its nearest end: -3 gives kawaii, 3 gives sticker and 9
        // gives hybrid.
        return mix[std::clamp<int64_t>(index, 0, 5)];
    }
    }
    return RigStyle::kawaii;
}

} // namespace vidar
