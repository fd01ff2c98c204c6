#pragma once

#include "model/Tokens.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vidar {

// What the shelf row must show: the friend cards of the feed and every optional element around
// them. Built by the scene's relayout pass from its state. A plain value.
struct ShelfComposition {
    // A temporary new-slot card is waiting to be shown.
    bool newSlot { false };
    // Friend cards in the feed; a negative count counts as none.
    int64_t pins { 0 };
    // The feed ends with the together card.
    bool pair { false };
    // People in the shown pair or room.
    int64_t pairSize { 0 };
    // The unread card exists.
    bool unread { false };
    // The feed is empty and the placeholder is wanted.
    bool placeholder { false };
    // Ladder slots wanted; a negative count counts as none.
    int64_t ladder { 0 };
    // The demo card is wanted.
    bool demo { false };

    bool operator==(const ShelfComposition&) const = default;
};

// Where each shown element of the row goes: a horizontal slot per element, in scene points, x
// being the left edge. A plain value.
struct ShelfPlan {
    struct Slot {
        double x { 0 };
        double width { 0 };

        double maxX() const { return x + width; }
        double midX() const { return x + width / 2; }

        bool operator==(const Slot&) const = default;
    };

    std::optional<Slot> newSlot {};
    std::optional<Slot> placeholder {};
    // One per friend card, in feed order.
    std::vector<Slot> pins {};
    // The ladder slots that survived shrinking.
    std::vector<Slot> ladder {};
    std::optional<Slot> demo {};
    std::optional<Slot> pair {};
    std::optional<Slot> unread {};
    Slot studio {};
    Slot console {};
    // The composition asked for the new slot and the row had no room left for it.
    bool newDropped { false };
    // The unread card is shrunk to its pill width.
    bool unreadPill { false };
    // The together card is shrunk to a single card's width.
    bool pairCompact { false };

    // The right edge of the row: the console's.
    double contentRight() const { return console.maxX(); }

    bool operator==(const ShelfPlan&) const = default;
};

// The row for a composition on a shelf of `layout.cardCount` slots. When the row is wider than the
// content budget it shrinks, one step at a time and always in this order, until it fits: ladder slots
// go one by one, then the unread card becomes a pill, then the together card takes a single card's
// width, and last the new slot is dropped. When nothing is left to shrink the row stays too wide.
// Pure: the same composition and shelf size always give the same plan.
ShelfPlan plan(const Tokens::Layout& layout, const ShelfComposition& composition);

// The transparent side insets of the shelf window around the scene's content. Compact: 24 on both
// sides. Otherwise 78 on the left and, on the right, the room left of the content budget beyond the
// console in its hovered position (30 points right of rest), never below 78.
struct PanelInsets {
    double left { 0 };
    double right { 0 };

    bool operator==(const PanelInsets&) const = default;
};
PanelInsets panelInsets(const Tokens::Layout& layout, double studioOriginX, bool compact);

} // namespace vidar
