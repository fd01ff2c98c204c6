/*
 * Checks how friend identities, the pinned order, the circle order and the present slots combine
 * into the feed, and what a change resets or reports. Identities are given to slots by their place
 * in the list, and orders of identities are then translated into orders of slots 0 to 4. A slot's
 * epoch is the evidence of a reset: it rises when the friend in that slot changes and stays put
 * when just the order does.
 */
#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

namespace shelf_scene_view_feed_test {

using Slots = std::vector<int64_t>;
using Ids = std::vector<std::optional<core::Uuid>>;

class ShelfSceneViewFeedTest : public test::ShelfSceneTest { };

core::Uuid uuid(int n)
{
    core::Uuid u {};
    u.data[15] = static_cast<uint8_t>(n);
    return u;
}

const core::Uuid A = uuid(1), B = uuid(2), C = uuid(3), D = uuid(4);

TEST_F(ShelfSceneViewFeedTest, OrdersByPinnedThenCircleThenSlot)
{
    vidar::OwnerProfileData profile;
    profile.pinnedOrder = { B };
    auto scene = makeScene(5, {}, profile);
    EXPECT_EQ(scene->pinnedOrder(), std::vector<core::Uuid> { B });
    scene->applyFriendIds({ A, std::nullopt, C, D, B }, { A, B, C });
    // B is pinned and sits in slot 4, so 4 leads; the circle adds A in slot 0 and C in slot 2.
    // Slots 1 and 3 follow by number, although 1 is empty and 3 holds D.
    EXPECT_EQ(scene->feedOrder(), (Slots { 4, 0, 2, 1, 3 }));
    // Identities reorder without animation: every card is already in its place.
    std::vector<double> xs;
    for (const auto& card : scene->cards())
        xs.push_back(card->frame().origin.x);
    // Listed by slot, not by position: position p stands at 78 + 100 * p, so slot 4 in position 0
    // is at 78 and slot 0 in position 1 at 178.
    EXPECT_EQ(xs, (std::vector<double> { 178, 378, 278, 478, 78 }));
}

TEST_F(ShelfSceneViewFeedTest, ReportingTheSameIdentitiesAgainChangesNothing)
{
    auto scene = makeScene();
    scene->applyFriendIds({ A, B }, { B, A });
    EXPECT_EQ(scene->friendIds(), (Ids { A, B, std::nullopt, std::nullopt, std::nullopt }));
    EXPECT_EQ(column(*scene, &vidar::SlotRecord::epoch), (Slots { 1, 1, 0, 0, 0 }));
    // A trailing empty entry means the same as a list that ends earlier, so no epoch moves.
    scene->applyFriendIds({ A, B, std::nullopt }, { B, A });
    EXPECT_EQ(column(*scene, &vidar::SlotRecord::epoch), (Slots { 1, 1, 0, 0, 0 }));
}

TEST_F(ShelfSceneViewFeedTest, AChangedFriendResetsOnlyItsSlot)
{
    auto scene = makeScene();
    scene->applyFriendIds({ A, B, C }, {});
    EXPECT_EQ(scene->sceneHydrated(), (std::set<int64_t> { 0, 1, 2 }));
    // The same id may fill two slots: A ends up in 0 and 4. The sixth entry is dropped.
    scene->applyFriendIds({ A, D, C, B, A, C }, {});
    // Extra ids beyond the shelf are ignored; slot 1 and the newly filled slots 3 and 4 changed.
    EXPECT_EQ(scene->friendIds(), (Ids { A, D, C, B, A }));
    EXPECT_EQ(column(*scene, &vidar::SlotRecord::epoch), (Slots { 1, 2, 1, 1, 1 }));
    // Each report schedules an unread refresh.
    EXPECT_TRUE(test::ShelfSceneProbe::unreadRefreshScheduled(*scene));
    // A shorter report leaves the remaining slots without a friend.
    scene->applyFriendIds({ A }, {});
    EXPECT_EQ(scene->friendIds(), (Ids { A, std::nullopt, std::nullopt, std::nullopt, std::nullopt }));
    // Losing a friend counts as a change too: slot 1 went from B to D to nobody and reaches 3,
    // while slot 0 kept A and stays at 1.
    EXPECT_EQ(column(*scene, &vidar::SlotRecord::epoch), (Slots { 1, 3, 2, 2, 2 }));
}

TEST_F(ShelfSceneViewFeedTest, OnlyANewCircleOrderReordersWithoutResettingSlots)
{
    auto scene = makeScene();
    scene->applyFriendIds({ A, B, C }, {});
    scene->applyFriendIds({ A, B, C }, { C, B, A });
    EXPECT_EQ(column(*scene, &vidar::SlotRecord::epoch), (Slots { 1, 1, 1, 0, 0 }));
    EXPECT_EQ(scene->feedOrder(), (Slots { 2, 1, 0, 3, 4 }));
    EXPECT_EQ(scene->circleOrder(), (std::vector<core::Uuid> { C, B, A }));
}

TEST_F(ShelfSceneViewFeedTest, ANewPinnedOrderIsReportedOnceForSaving)
{
    auto scene = makeScene();
    scene->applyFriendIds({ A, B, C }, {});
    std::vector<vidar::OwnerProfileData> saved;
    scene->onOwnerProfileChanged = [&](const vidar::OwnerProfileData& p) { saved.push_back(p); };
    scene->applyPinnedOrder({ C, A });
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].pinnedOrder, (std::vector<core::Uuid> { C, A }));
    EXPECT_EQ(saved[0].name, "Вика");
    EXPECT_EQ(scene->feedOrder(), (Slots { 2, 0, 1, 3, 4 }));
    // An order equal to the current one is not reported again.
    scene->applyPinnedOrder({ C, A });
    EXPECT_EQ(saved.size(), 1u);
    // With the hub open it is rebuilt for the new order.
    scene->panels().togetherHub->show({ 0, 0 });
    scene->applyPinnedOrder({ A });
    EXPECT_EQ(saved.size(), 2u);
    std::vector<int64_t> listed;
    for (const auto& item : scene->panels().togetherHub->friends())
        listed.push_back(item.index);
    EXPECT_EQ(listed, (std::vector<int64_t>(scene->feedOrder().begin(), scene->feedOrder().end())));
}

TEST_F(ShelfSceneViewFeedTest, PresentSlotsAndTheShownPairMakeTheFeed)
{
    using Item = vidar::ShelfSceneView::FeedItem;
    auto scene = makeScene();
    scene->setPresentSlots(std::set<int64_t> { 0, 2 });
    EXPECT_EQ(scene->feedItems(), (std::vector<Item> { Item::single(0), Item::single(2) }));
    // The order asked for is kept and absent slots are filtered out, so 4, 3, 2, 1, 0 leaves 2, 0.
    EXPECT_EQ(scene->singleSlots({ 4, 3, 2, 1, 0 }), (Slots { 2, 0 }));
    scene->together()->show({ 0, 2 }, false);
    EXPECT_EQ(scene->feedItems(), (std::vector<Item> { Item::pair() }));
    // The owner's own room is shown even with members who are not present here.
    scene->together()->show({ 5, 1 }, false);
    // Index 5, one past the last card, is the owner. Slot 1 is not present, so both singles remain
    // and the pair comes after them.
    EXPECT_EQ(scene->feedItems(), (std::vector<Item> { Item::single(0), Item::single(2), Item::pair() }));
}

} // namespace shelf_scene_view_feed_test
