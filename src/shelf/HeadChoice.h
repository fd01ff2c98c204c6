#pragma once

#include "model/RigPreset.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vidar {

// Which heads the shelf draws: vector animations or procedural rigs, and the rigs' style. The
// application reads it once at launch from VIDAR_RIVE and VIDAR_STYLE and hands it to the scene; a
// plain value.
struct HeadChoice {
    enum class Style {
        standard,
        sticker,
        hybrid,
        // Two slots of each style in turn, so that the three can be compared side by side.
        mix,
    };

    bool vectorHeads { false };
    Style style { Style::standard };

    // From the variables' values, none when unset: vector heads only for VIDAR_RIVE exactly "1";
    // VIDAR_STYLE exactly "sticker", "hybrid" or "mix", anything else the standard style.
    static HeadChoice fromEnvironment(
        std::optional<std::string_view> rive, std::optional<std::string_view> style);

    // The procedural style of a slot, or of a list friend's preset step.
    RigStyle rigStyle(int64_t index) const;

    bool operator==(const HeadChoice&) const = default;
};

} // namespace vidar
