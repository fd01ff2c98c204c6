/*
 * Checks how a drag along a row of evenly spaced cards turns pointer travel into a card offset, a
 * preview order and new places for the other cards. Each test builds a session on a Row, then
 * drives it with move or preview. The session asks the Row which slots of an order stand on the
 * row and reports back through it. Row stores those reports, and the tests compare them with
 * previewOrder.
 */
#include "shelf/CardDragSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace {

using vidar::CardDragSession;
using Placement = CardDragSession::Placement;

constexpr double kPitch = CardDragSession::pitch;

// A row of three single cards one pitch apart; other slots of the feed (pairs, rooms) stand elsewhere.
struct Row final : CardDragSession::Delegate {
    std::set<int64_t> singles { 0, 1, 2 };
    std::vector<std::pair<int64_t, double>> follows;
    std::vector<std::vector<Placement>> rooms;

    // Keeps the sequence of the given order; the set is asked for membership alone, so its own
    // sorting does not matter.
    std::vector<int64_t> dragRow(const std::vector<int64_t>& order) const override
    {
        std::vector<int64_t> row;
        std::copy_if(order.begin(), order.end(), std::back_inserter(row),
            [&](int64_t s) { return singles.contains(s); });
        return row;
    }
    void dragFollow(int64_t slot, double offset) override { follows.emplace_back(slot, offset); }
    void dragMakeRoom(const std::vector<Placement>& placements) override { rooms.push_back(placements); }

    static std::vector<double> pins() { return { 10, 10 + kPitch, 10 + 2 * kPitch }; }
};

TEST(CardDragSession, TheCardFollowsThePointerButNeverLeavesTheRow)
{
    struct Case {
        double dx;
        double offset;
    };
    // The middle card starts at 10 + kPitch and the outer positions are one pitch away on either
    // side, so the offset is held between -kPitch and kPitch. Travel of 500 is cut to kPitch, and
    // zero travel is still reported.
    const Case cases[] = { { 30, 30 }, { -30, -30 }, { 500, kPitch }, { -500, -kPitch }, { 0, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        Row row;
        CardDragSession session(row, 1, 10 + kPitch, Row::pins(), { 0, 1, 2 });
        session.move(c.dx);
        ASSERT_EQ(row.follows.size(), 1u);
        EXPECT_EQ(row.follows.front(), std::make_pair(int64_t { 1 }, c.offset));
    }
}

TEST(CardDragSession, HalfAPitchPastAPositionCountsAsTheNextOne)
{
    struct Case {
        double dx;
        std::vector<int64_t> order;
    };
    // The middle card: half a pitch to the right already rounds up; to the left it must pass the half.
    const Case cases[] = {
        { kPitch / 2 - 1, { 0, 1, 2 } },
        { kPitch / 2, { 0, 2, 1 } },
        { -kPitch / 2, { 0, 1, 2 } },
        { -kPitch / 2 - 1, { 1, 0, 2 } },
        { 2 * kPitch, { 0, 2, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        Row row;
        CardDragSession session(row, 1, 10 + kPitch, Row::pins(), { 0, 1, 2 });
        session.move(c.dx);
        EXPECT_EQ(session.previewOrder(), c.order);
        // Room is requested only when the order changes, so a move that rounds back to the home
        // position must leave rooms empty.
        EXPECT_EQ(row.rooms.empty(), c.order == std::vector<int64_t>({ 0, 1, 2 }));
    }
}

TEST(CardDragSession, TheOtherCardsMakeRoomAtTheirNewPositions)
{
    Row row;
    CardDragSession session(row, 0, 10, Row::pins(), { 0, 1, 2 });
    session.move(2 * kPitch);
    EXPECT_EQ(session.previewOrder(), (std::vector<int64_t> { 1, 2, 0 }));
    // The dragged card is left to the pointer.
    ASSERT_EQ(row.rooms.size(), 1u);
    // The row now reads 1, 2, 0, so slot 1 takes the first x and slot 2 the second.
    EXPECT_EQ(row.rooms.back(),
        (std::vector<Placement> { { .slot = 1, .x = 10 }, { .slot = 2, .x = 10 + kPitch } }));

    // Back home: the feed order again, and the others return.
    session.move(0);
    EXPECT_EQ(session.previewOrder(), (std::vector<int64_t> { 0, 1, 2 }));
    ASSERT_EQ(row.rooms.size(), 2u);
    EXPECT_EQ(row.rooms.back(),
        (std::vector<Placement> { { .slot = 1, .x = 10 + kPitch }, { .slot = 2, .x = 10 + 2 * kPitch } }));
    // Staying over one position previews nothing again.
    session.move(5);
    EXPECT_EQ(row.rooms.size(), 2u);
}

TEST(CardDragSession, SlotsOutsideTheRowKeepTheirPlacesInTheOrder)
{
    struct Case {
        const char* name;
        int64_t slot;
        double homeX;
        double dx;
        std::vector<int64_t> feed;
        std::vector<int64_t> order;
    };
    // Slot 3 stands in the feed between the singles (a pair, say) but not on the row.
    const Case cases[] = {
        { "to the front: before its new right neighbour", 2, 10 + 2 * kPitch, -2 * kPitch, { 0, 3, 1, 2 },
            { 2, 0, 3, 1 } },
        { "to the end: after its new left neighbour", 0, 10, 2 * kPitch, { 0, 3, 1, 2 }, { 3, 1, 2, 0 } },
        { "one step right: before its new right neighbour", 0, 10, kPitch, { 0, 3, 1, 2 }, { 3, 1, 0, 2 } },
        { "between neighbours the other slot parts: still before the right one", 0, 10, kPitch,
            { 0, 1, 3, 2 }, { 1, 3, 0, 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Row row;
        // The dragged slot is taken out and put back beside a row neighbour. In the third case 0,
        // 3, 1, 2 without 0 is 3, 1, 2; the row becomes 1, 0, 2, so 0 goes in before 2 and gives
        // 3, 1, 0, 2.
        CardDragSession session(row, c.slot, c.homeX, Row::pins(), c.feed);
        session.move(c.dx);
        EXPECT_EQ(session.previewOrder(), c.order);
    }
}

TEST(CardDragSession, ARowThatNoLongerMatchesItsPositionsOnlyFollows)
{
    struct Case {
        const char* name;
        std::set<int64_t> singles;
        std::vector<double> pins;
        size_t follows;
    };
    // The first case has four cards for three positions. In the second the counts agree, so the
    // absence of the dragged slot alone blocks the preview. Without positions there is no range to
    // hold the offset in, and no follow is sent.
    const Case cases[] = {
        { "a card joined the row", { 0, 1, 2, 4 }, Row::pins(), 1 },
        { "the dragged card is no single card", { 0, 2 }, { 10, 10 + kPitch }, 1 },
        { "no positions at all", { 0, 1, 2 }, {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Row row;
        row.singles = c.singles;
        CardDragSession session(row, 1, 10 + kPitch, c.pins, { 0, 1, 2, 4 });
        session.move(kPitch);
        EXPECT_EQ(row.follows.size(), c.follows);
        EXPECT_TRUE(row.rooms.empty());
        EXPECT_EQ(session.previewOrder(), (std::vector<int64_t> { 0, 1, 2, 4 }));
    }
}

TEST(CardDragSession, APreviewOutsideTheRowChangesNothing)
{
    // Both numbers are positions in a row of three, so 0 to 2 is valid. Two pairs start outside
    // that range and two end outside it.
    const std::pair<int64_t, int64_t> moves[] = { { -1, 0 }, { 0, -1 }, { 3, 0 }, { 1, 3 } };
    for (const auto& [from, to] : moves) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        Row row;
        CardDragSession session(row, 1, 10 + kPitch, Row::pins(), { 0, 1, 2 });
        session.preview(from, to);
        EXPECT_EQ(session.previewOrder(), (std::vector<int64_t> { 0, 1, 2 }));
        EXPECT_TRUE(row.rooms.empty());
    }
}

} // namespace
