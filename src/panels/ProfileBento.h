#pragma once

#include "kit/Geometry.h"

namespace vidar {

// The arrangement of the profile popover's plates around its anchor card.
struct ProfileBento {
    ProfileBento() = delete;

    // The plates of a profile, each placed at most once.
    enum class Plate {
        header,
        now,
        actions,
        about,
        mutuals,
    };

    // Where the plates go for one anchor.
    struct Plan {
        // The anchor card is lifted under the profile.
        bool liftsCard { false };
        // The rectangle every plate covers, in scene coordinates.
        kit::Rect union_ {};

        bool operator==(const Plan&) const = default;
    };
};

} // namespace vidar
