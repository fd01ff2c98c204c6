#pragma once

#include "core/Uuid.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

namespace vidar {

// The pure rules behind the order of the shelf row: which friend stands where, who leaves the row of
// single cards for the together card, and how many ladder slots invite new friends. The shelf scene
// keeps the state and calls these.

// Every slot 0 to cardCount - 1, sorted by (rank in the pinned order, rank in the circle order, slot):
// pinned friends first in pinned order, then the rest of the circle in circle order, then by slot the
// friends in neither list and the slots without a friend (a missing id, or one past the end of
// `friendIds`). A rank is an id's first position in its list; a missing rank sorts last.
std::vector<int64_t> sortedFeedOrder(int64_t cardCount, std::span<const std::optional<core::Uuid>> friendIds,
    std::span<const core::Uuid> pinnedOrder, std::span<const core::Uuid> circleOrder);

// The members of the together card that the row shows as the pair: all of them when the owner (index
// `cardCount`) is among them, when every slot counts as present, or when every member is present;
// otherwise none, and they stay single cards.
std::vector<int64_t> shownRoomMembers(std::span<const int64_t> members,
    const std::optional<std::set<int64_t>>& presentSlots, int64_t cardCount);

// The slots of `order` shown as single cards, in that order: the present ones, less the shown members.
std::vector<int64_t> singleSlots(std::span<const int64_t> order,
    const std::optional<std::set<int64_t>>& presentSlots, std::span<const int64_t> shownMembers);

// Ladder slots the row asks for with `pins` friend cards: none on an empty row, two with one card, one
// with two, and with three or more one only while an invitation is out.
int64_t ladderCount(int64_t pins, bool waitingInvite);

} // namespace vidar
