#pragma once

#include "model/OwnerAppearance.h"

#include <optional>
#include <string>
#include <vector>

namespace vidar {

// The ready-made looks the onboarding panel offers (the demo card wears the first), and the first
// statuses it offers. Immutable tables, built once on first use.
struct HeadPresets {
    HeadPresets() = delete;

    // One first status: a button reading its emoji, two spaces and its (English) title, which
    // becomes a now-status with this activity key and, when there is one, this availability key.
    struct StartState {
        std::string title;
        std::string emoji;
        std::string activity;
        std::optional<std::string> availability;

        bool operator==(const StartState&) const = default;
    };

    // Ten looks, all in the kawaii style.
    static const std::vector<OwnerAppearance>& all();
    // "Working", "Chilling", "Gaming" and "Free", in that order.
    static const std::vector<StartState>& startStates();
};

} // namespace vidar
