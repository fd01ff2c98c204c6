#pragma once

#include "kit/Geometry.h"

#include <array>
#include <map>
#include <optional>
#include <string_view>

namespace vidar {

// Where the profile's plates go around the card the profile belongs to: whether the card is lifted,
// which plates stand above and below it, where the side column goes, and how far everything moves to
// stay inside the scene. Pure geometry in the overlay's points, y up; it keeps no state and draws
// nothing, so any thread may ask it (the program asks on the main thread).
struct ProfileBento {
    ProfileBento() = delete;

    // The plates of a profile, in the order they are laid out and revealed.
    enum class Plate {
        header,
        now,
        actions,
        about,
        mutuals,
    };
    static constexpr std::array<Plate, 5> allPlates { Plate::header, Plate::now, Plate::actions, Plate::about,
        Plate::mutuals };
    static std::string_view rawValue(Plate);

    // Where the side column (about and mutuals) went.
    enum class Side {
        right,
        left,
        below,
    };
    static std::string_view rawValue(Side);

    // The horizontal band a side column must fit into.
    struct Band {
        double left { 0 };
        double right { 0 };
        bool operator==(const Band&) const = default;
    };
    // The free vertical room of the screen from the overlay's origin: how far it reaches below y = 0,
    // and the y of its top.
    struct Room {
        double below { 0 };
        double above { 0 };
        bool operator==(const Room&) const = default;
    };

    struct Plan {
        // The frame of every plate that was given a size.
        std::map<Plate, kit::Rect> rects;
        // `right` also when there is no side plate at all.
        Side side { Side::right };
        // The centre column did not fit under the card and stands above it.
        bool flipped { false };
        // The lifted card fits under the top limit: the caller lifts the real card.
        bool liftsCard { false };
        // The card (lifted or not, never shifted) and every plate (after the shift).
        kit::Rect union_ {};

        bool operator==(const Plan&) const = default;
    };

    static constexpr double gap = 8;
    static constexpr double margin = 12;
    static constexpr double sideWidth = 156;
    static constexpr double centerMaxWidth = 256;
    static constexpr double lift = 1.12;
    static constexpr double platePad = 12;
    static constexpr double plateRowGap = 8;

    // The plates' frames around `anchor` for the scene's width, the band (0 to the scene's width when
    // none) and the room (unlimited when none). Only plates with a size get a frame.
    static Plan plan(const kit::Rect& anchor, kit::Size scene, const std::optional<Band>& band,
        const std::optional<Room>& room, const std::map<Plate, kit::Size>& sizes);
    // The card grown by 12 % about its bottom centre: its bottom edge stays, it grows upward.
    static kit::Rect lifted(const kit::Rect& card);
    // Whether the plan stays 4 points inside the room vertically; always without a room.
    static bool fits(const Plan& plan, const std::optional<Room>& room);
    // A card-sized frame in the middle of the band, 82 points further left when a side column comes.
    static kit::Rect outsideAnchor(const Band& band, bool hasSide);
    // Typical plate sizes of the owner's or a friend's profile.
    static std::map<Plate, kit::Size> referenceSizes(bool owner, bool about, bool mutuals);
};

} // namespace vidar
