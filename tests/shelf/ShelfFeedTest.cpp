/*
 * Checks the functions that decide who stands on the shelf and in which order. sortedFeedOrder
 * turns the friend ids per slot into a list of slot numbers, shownRoomMembers decides whether a
 * room is shown, singleSlots keeps what is left of the order, and ladderCount tells how many
 * inviting places to add. The tests run tables of cases and trace the case on failure.
 */
#include "shelf/ShelfFeed.h"

#include <gtest/gtest.h>

namespace shelf_feed_test {

using core::Uuid;
using Ids = std::vector<std::optional<Uuid>>;
using Slots = std::vector<int64_t>;

// Only the last byte carries n, so ids are distinct for n from 0 to 255.
Uuid id(int n)
{
    Uuid u {};
    u.data[15] = static_cast<uint8_t>(n);
    return u;
}

const Uuid A = id(1), B = id(2), C = id(3), D = id(4), E = id(5);

TEST(ShelfFeed, SortsByPinnedRankThenCircleRankThenSlot)
{
    // ids is indexed by slot, and order lists slot numbers, not ids. In the first row pinned B
    // sits in slot 4, A and C follow from the circle as 0 and 2, and slots 1 and 3 close the row.
    struct Case {
        const char* name;
        Ids ids;
        std::vector<Uuid> pinned, circle;
        Slots order;
    };
    const Case cases[] = {
        // Slot 1 has no friend, D is in neither list.
        { "pinned, then circle, then the rest by slot", { A, std::nullopt, C, D, B }, { B }, { A, B, C },
            { 4, 0, 2, 1, 3 } },
        { "no orders at all keeps the slots", { A, B, C, D, E }, {}, {}, { 0, 1, 2, 3, 4 } },
        { "the first position of a duplicate counts", { A, B, C, std::nullopt, std::nullopt }, { C, A, C },
            { B, A, B }, { 2, 0, 1, 3, 4 } },
        { "a circle order alone reorders", { A, B, C, D, E }, {}, { E, D, C, B, A }, { 4, 3, 2, 1, 0 } },
        { "slots past the reported ids have no friend", { C }, {}, { A, B }, { 0, 1, 2, 3, 4 } },
        { "pinned ids of nobody on the shelf are skipped", { A, B, C, D, E }, { id(9), D }, { B },
            { 3, 1, 0, 2, 4 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vidar::sortedFeedOrder(5, c.ids, c.pinned, c.circle), c.order);
    }
    EXPECT_TRUE(vidar::sortedFeedOrder(0, {}, {}, {}).empty());
}

TEST(ShelfFeed, ARoomLeavesTheRowOnlyWhenItIsShown)
{
    using Present = std::optional<std::set<int64_t>>;
    // present without a value means every slot is there; an empty set means none is. Slot 5 equals
    // the shelf size passed below, one past the friends' slots, and is the owner's.
    struct Case {
        const char* name;
        Slots members;
        Present present;
        Slots shown;
        Slots singles;
    };
    const Slots order { 0, 1, 2, 3, 4 };
    const Case cases[] = {
        { "no room", {}, std::nullopt, {}, { 0, 1, 2, 3, 4 } },
        { "every slot present", { 1, 3 }, std::nullopt, { 1, 3 }, { 0, 2, 4 } },
        { "hidden slots never stand as singles", {}, std::set<int64_t> { 0, 2 }, {}, { 0, 2 } },
        { "a pair of the two present slots is the whole feed", { 0, 2 }, std::set<int64_t> { 0, 2 }, { 0, 2 },
            {} },
        { "a room with an absent member is not shown", { 0, 3 }, std::set<int64_t> { 0, 2 }, {}, { 0, 2 } },
        { "the owner's room is always shown", { 5, 3, 0 }, std::set<int64_t> { 0, 2 }, { 5, 3, 0 }, { 2 } },
        { "an empty present set shows nothing", { 1 }, std::set<int64_t> {}, {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = vidar::shownRoomMembers(c.members, c.present, 5);
        EXPECT_EQ(shown, c.shown);
        // singleSlots gets the members actually shown, so a refused room leaves its present
        // members in the row.
        EXPECT_EQ(vidar::singleSlots(order, c.present, shown), c.singles);
    }
}

TEST(ShelfFeed, LadderSlotsInviteUntilThreeFriendsStand)
{
    struct Case {
        int64_t pins;
        bool waiting;
        int64_t ladder;
    };
    // From one pin on, the count is what is lacking to three: 1 gives 2, 3 gives 0. Waiting raises
    // it to at least 1, as 5 pins show. With no pins or a negative number it stays 0 even while
    // waiting.
    const Case cases[] = { { 0, false, 0 }, { 0, true, 0 }, { 1, false, 2 }, { 2, false, 1 }, { 3, false, 0 },
        { 5, false, 0 }, { 1, true, 2 }, { 3, true, 1 }, { 5, true, 1 }, { -1, true, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pins << " pins, waiting " << c.waiting);
        EXPECT_EQ(vidar::ladderCount(c.pins, c.waiting), c.ladder);
    }
}

} // namespace shelf_feed_test
