/*
 * Checks what happens to the shelf when the owner accepts or declines friend requests, takes
 * friends off or puts them on, and drags them within the pinned row. Tests build a scene, install
 * callbacks that record reports, then act either through the together hub's handlers or by calling
 * the scene directly. The results are read from the callbacks, the history, the friend lists and
 * the open panels, so one action is followed into the places it should reach. Who owns the friend
 * list, the local side or the server, decides whether an accept changes that list or is only
 * reported. Setup has to be finished before the recorders and "before" counts are taken, or its
 * own effects would be counted too.
 */
#include "HubProbe.h"
#include "PanelProbe.h"
#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace shelf_scene_view_seating_test {

using test::ShelfSceneProbe;
using vidar::HistoryEntry;
using vidar::ShelfSceneView;
using vidar::VitalMode;
using CardState = ShelfSceneView::CardState;

// Gives a repeatable id for a small number: n goes into the last byte, and 0x40 in byte 6 sets the
// version digit to 4, so even uuid(0) is not all zeros. Only the low 8 bits of n survive, so
// uuid(256) would equal uuid(0); keep n between 0 and 255.
core::Uuid uuid(int n)
{
    core::Uuid u {};
    u.data[6] = 0x40;
    u.data[15] = static_cast<uint8_t>(n);
    return u;
}

class ShelfSceneViewSeatingTest : public test::ShelfSceneTest {
protected:
    // The tagline, tags and preset step are the same for every request, and the accept test looks
    // for exactly these values on the friend it creates. Change them here and the expectations
    // there must follow.
    static ShelfSceneView::IncomingInvite invite(
        int64_t id, const std::string& name, const std::string& handle)
    {
        return { .id = id,
            .name = name,
            .handle = handle,
            .tagline = "рисую котов",
            .tags = { "кофе", "лофай" },
            .presetStep = 4 };
    }

    // Finds the first entry on the asked side that belongs to a friend; entries with a negative
    // friendIndex are skipped. The result points at the entry itself rather than a copy, so read
    // it before the history changes again, and check for null first.
    static const HistoryEntry* entryOf(const ShelfSceneView& scene, bool mine)
    {
        const auto& entries = scene.history()->entries();
        const auto found = std::ranges::find_if(
            entries, [&](const HistoryEntry& e) { return e.mine == mine && e.friendIndex >= 0; });
        return found == entries.end() ? nullptr : &*found;
    }
};

// Follows a whole accept on a locally kept list: the request leaves, the friend is added from the
// request's own data, two history entries are written, one knock is sent and the three open panels
// catch up.
TEST_F(ShelfSceneViewSeatingTest, AcceptingLocallyAddsTheFriendWithTheMomentAndTheOwnersWave)
{
    auto scene = makeScene(5);
    // The panels are open before the accept, so the checks at the end see them being refreshed in
    // place and not merely built correctly on a first opening.
    scene->panels().togetherHub->show({ 0, 0 });
    scene->panels().friendSearch->show({ 0, 0 });
    scene->panels().historyPanel->show({ 0, 0 });
    // The candidate has the same handle as the request below, which is what lets the search row
    // turn from addable to added once the request is accepted.
    scene->setFriendCandidates(
        { { .name = "Юки", .handle = "@yuki", .tagline = "", .presetStep = 4, .relation = "" } });
    // Кай takes list position 0, so Юки lands at position 1 and her friendIndex becomes 5 cards +
    // 1 = 6. With an empty list a wrong offset would be harder to notice.
    scene->addFriend("Кай", "@kai", std::nullopt, {}, 2, "тут", false, uuid(9));
    scene->receiveFriendInvite(invite(7, "Юки", "@yuki"));
    // Looked up while the request is still listed, so its history entry can be checked after the
    // request is gone.
    const core::Uuid requestEntry = scene->incomingInviteHistoryId().at(7);
    // Leaves an outgoing request pending. The local accept is expected to clear it, although it
    // was sent to another handle.
    scene->requestFriend("@nina");
    std::vector<HistoryEntry> knocks;
    scene->onKnock = [&](const HistoryEntry& entry) { knocks.push_back(entry); };
    std::vector<int64_t> reported;
    scene->onAcceptFriendRequest = [&](int64_t id) { reported.push_back(id); };
    const size_t entriesBefore = scene->history()->entries().size();
    const auto hubBefore = test::hubBuild(*scene);
    ASSERT_EQ(scene->panels().friendSearch->rows().size(), 1u);
    EXPECT_EQ(scene->panels().friendSearch->rows()[0]->state(), vidar::AddPill::State::addable);
    // Event, sequence number 12 and sender are parked on the scene for the next appearance entry.
    // The accept must use them up, leaving nothing pending for a later entry.
    const auto event = core::randomUuid();
    const auto sender = core::randomUuid();
    scene->setPendingDurable(event, 12, sender);
    // Moving the date after the request arrived means a readAt equal to it can only have been
    // written by the accept.
    date = date + 30;

    scene->panels().togetherHub->onAcceptIncoming(7);

    EXPECT_TRUE(scene->incomingInvites().empty());
    EXPECT_EQ(scene->history()->entry(requestEntry)->readAt, date);
    EXPECT_FALSE(scene->people()->pendingFriendHandle().has_value());
    // A local accept is settled on the spot, so the callback that reports accepted requests stays
    // silent.
    EXPECT_TRUE(reported.empty());
    ASSERT_EQ(scene->addedFriends().size(), 2u);
    const auto& yuki = scene->addedFriends()[1];
    EXPECT_EQ(yuki.name, "Юки");
    EXPECT_EQ(yuki.profile.handle, "@yuki");
    EXPECT_EQ(yuki.profile.tagline, "рисую котов");
    EXPECT_EQ(yuki.profile.tags, (std::vector<std::string> { "кофе", "лофай" }));
    EXPECT_EQ(yuki.presetStep, 4);
    EXPECT_EQ(yuki.nowText, "на месте");
    EXPECT_TRUE(yuki.alive);
    // No account id came with the request, so the friend gets one derived from the handle, which
    // the test can compute again.
    EXPECT_EQ(yuki.userId, ShelfSceneView::syntheticListFriendId("@yuki"));
    EXPECT_FALSE(yuki.appearance.has_value());
    EXPECT_FALSE(yuki.isBot);

    // Two entries for the new friend at index cardCount + the list's previous size: the friend's
    // appearance under the inbox event's identity, and the owner's wave, already read.
    EXPECT_EQ(scene->history()->entries().size(), entriesBefore + 2);
    const auto appeared = scene->history()->entry(event);
    ASSERT_TRUE(appeared);
    EXPECT_EQ(appeared->kind, HistoryEntry::Kind::appeared());
    EXPECT_EQ(appeared->friendIndex, 6);
    EXPECT_EQ(appeared->name, "Юки");
    EXPECT_FALSE(appeared->mine);
    EXPECT_FALSE(appeared->readAt.has_value());
    EXPECT_EQ(appeared->seq, 12);
    EXPECT_EQ(appeared->friendUserId, sender);
    EXPECT_FALSE(scene->pendingDurable().has_value());
    const auto* wave = entryOf(*scene, true);
    ASSERT_NE(wave, nullptr);
    EXPECT_NE(wave->id, event);
    EXPECT_EQ(wave->friendIndex, 6);
    EXPECT_EQ(wave->name, "Юки");
    EXPECT_EQ(wave->readAt, date);
    EXPECT_EQ(wave->kind, HistoryEntry::Kind::gesture("👋", "привет"));
    // The sender and sequence number belong to the appearance alone. If the wave carried them too,
    // two entries would claim one inbox event.
    EXPECT_FALSE(wave->friendUserId.has_value());
    EXPECT_FALSE(wave->seq.has_value());
    EXPECT_FALSE(wave->gestureRaw.has_value());
    EXPECT_FALSE(wave->performed);
    ASSERT_EQ(knocks.size(), 1u);
    // Of the two new entries only the friend's appearance knocks; the owner's own wave does not.
    EXPECT_EQ(knocks[0], *appeared);
    // The open hub was rebuilt: the request is gone and the new friend listed.
    EXPECT_NE(test::hubBuild(*scene), hubBefore);
    EXPECT_TRUE(scene->panels().togetherHub->incoming().empty());
    EXPECT_EQ(test::hubNames(*scene).back(), "Юки");
    // The open search shows the new friend as one.
    ASSERT_EQ(scene->panels().friendSearch->rows().size(), 1u);
    EXPECT_EQ(scene->panels().friendSearch->rows()[0]->state(), vidar::AddPill::State::added);
    // The shown history panel was rebuilt with the new entries.
    EXPECT_TRUE(test::shownIds(*scene->panels().historyPanel).contains(event));
    EXPECT_TRUE(test::shownIds(*scene->panels().historyPanel).contains(wave->id));

    // The same request again: nothing more.
    scene->panels().togetherHub->onAcceptIncoming(7);
    EXPECT_EQ(scene->addedFriends().size(), 2u);
    EXPECT_EQ(scene->history()->entries().size(), entriesBefore + 2);
    EXPECT_EQ(knocks.size(), 1u);
}

// With the server owning the list, an accept resolves the request and reports its id, but adds no
// friend, writes no entry and sends no knock.
TEST_F(ShelfSceneViewSeatingTest, AcceptingWithAServerOwnedListOnlyReports)
{
    auto scene = makeScene(5);
    scene->people()->setServerAuthoritativeFriends(true);
    scene->panels().togetherHub->show({ 0, 0 });
    scene->receiveFriendInvite(invite(7, "Юки", "@yuki"));
    scene->receiveFriendInvite(invite(8, "Лео", "@leo"));
    // A second listing of the same request goes with the first.
    ShelfSceneProbe::incomingInvites(*scene).push_back(invite(7, "Юки", "@yuki"));
    const core::Uuid requestEntry = scene->incomingInviteHistoryId().at(7);
    scene->requestFriend("@nina");
    std::vector<int64_t> reported;
    scene->onAcceptFriendRequest = [&](int64_t id) { reported.push_back(id); };
    int knocks = 0;
    scene->onKnock = [&](const HistoryEntry&) { ++knocks; };
    const size_t entriesBefore = scene->history()->entries().size();
    const auto hubBefore = test::hubBuild(*scene);

    scene->acceptIncomingFriend(7);

    EXPECT_EQ(reported, std::vector<int64_t> { 7 });
    ASSERT_EQ(scene->incomingInvites().size(), 1u);
    EXPECT_EQ(scene->incomingInvites()[0].id, 8);
    EXPECT_EQ(scene->history()->entry(requestEntry)->readAt, date);
    EXPECT_TRUE(scene->addedFriends().empty());
    EXPECT_EQ(scene->history()->entries().size(), entriesBefore);
    EXPECT_EQ(knocks, 0);
    // Unlike the local accept, this one leaves the owner's outgoing request pending.
    EXPECT_EQ(scene->people()->pendingFriendHandle(), "@nina");
    EXPECT_NE(test::hubBuild(*scene), hubBefore);
    ASSERT_EQ(scene->panels().togetherHub->incoming().size(), 1u);
    EXPECT_EQ(scene->panels().togetherHub->incoming()[0].id, 8);

    // Nothing with id 7 is listed any more, so the repeat must not report a second time.
    scene->acceptIncomingFriend(7);
    EXPECT_EQ(reported.size(), 1u);
}

// Declining behaves the same whoever owns the list: it reports the id, marks that request's entry
// read and removes it from the open hub. A fresh scene for each mode keeps the two runs apart.
TEST_F(ShelfSceneViewSeatingTest, DecliningResolvesTheRequestInEitherMode)
{
    for (const bool serverOwned : { false, true }) {
        SCOPED_TRACE(serverOwned ? "server-owned list" : "local list");
        auto scene = makeScene(5);
        scene->people()->setServerAuthoritativeFriends(serverOwned);
        scene->panels().togetherHub->show({ 0, 0 });
        scene->receiveFriendInvite(invite(7, "Юки", "@yuki"));
        scene->receiveFriendInvite(invite(8, "Лео", "@leo"));
        const core::Uuid requestEntry = scene->incomingInviteHistoryId().at(7);
        const core::Uuid otherEntry = scene->incomingInviteHistoryId().at(8);
        std::vector<int64_t> declined;
        scene->onDeclineFriendRequest = [&](int64_t id) { declined.push_back(id); };
        const size_t entriesBefore = scene->history()->entries().size();
        const auto hubBefore = test::hubBuild(*scene);

        scene->panels().togetherHub->onDeclineIncoming(7);
        EXPECT_EQ(declined, std::vector<int64_t> { 7 });
        ASSERT_EQ(scene->incomingInvites().size(), 1u);
        EXPECT_EQ(scene->incomingInvites()[0].id, 8);
        EXPECT_EQ(scene->history()->entry(requestEntry)->readAt, date);
        // Only the declined request's entry is marked read; the one still waiting stays unread.
        EXPECT_FALSE(scene->history()->entry(otherEntry)->readAt.has_value());
        EXPECT_TRUE(scene->addedFriends().empty());
        EXPECT_EQ(scene->history()->entries().size(), entriesBefore);
        const auto hubAfter = test::hubBuild(*scene);
        EXPECT_NE(hubAfter, hubBefore);
        ASSERT_EQ(scene->panels().togetherHub->incoming().size(), 1u);
        EXPECT_EQ(scene->panels().togetherHub->incoming()[0].id, 8);

        // An id that is no longer listed is ignored, and the hub is left alone.
        scene->declineIncomingFriend(7);
        scene->declineIncomingFriend(99);
        EXPECT_EQ(declined.size(), 1u);
        EXPECT_EQ(test::hubBuild(*scene), hubAfter);
    }
}

// Gives each test five named friends in slots 0 to 4 with ids uuid(0) to uuid(4), and records
// every seat change the shelf reports. The names matter, because the confirmation notices are
// compared word for word.
class ShelfSceneSeatChangeTest : public ShelfSceneViewSeatingTest {
protected:
    void SetUp() override
    {
        scene = makeScene(5);
        scene->apply({ CardState { .name = "Аня", .mode = VitalMode::awake(1) },
            CardState { .name = "Бо", .mode = VitalMode::awake(1) },
            CardState { .name = "Вера", .mode = VitalMode::awake(1) },
            CardState { .name = "Гоша", .mode = VitalMode::awake(1) },
            CardState { .name = "Даня", .mode = VitalMode::awake(1) } });
        scene->applyFriendIds({ uuid(0), uuid(1), uuid(2), uuid(3), uuid(4) }, {});
        // Stores into the fixture's own list, so tests clear `reported` between steps instead of
        // installing a new callback.
        scene->onSetFriendOnShelf = [this](int64_t index, bool on) { reported.emplace_back(index, on); };
    }

    // The owner sits together with Вера (slot 2).
    void sitWithVera() { scene->together()->show({ 2, scene->cardCount() }, false); }

    // In a session the index cardCount(), here 5, stands for the owner, one past the last friend's
    // slot. That is why sitWithVera pairs it with slot 2.
    std::shared_ptr<ShelfSceneView> scene;
    std::vector<std::pair<int64_t, bool>> reported;
};

// Taking off a friend who is in a session needs two requests less than six seconds apart: the
// first only shows the question, the second is reported.
TEST_F(ShelfSceneSeatChangeTest, TakingABusyFriendOffAsksFirstForSixSeconds)
{
    sitWithVera();
    scene->setFriendOnShelf(2, false);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(scene->roomNotice(), "снять Вера? сессия закончится");

    // Within the six seconds the second request goes through.
    time.advance(5.9);
    scene->setFriendOnShelf(2, false);
    EXPECT_EQ(reported, (std::vector<std::pair<int64_t, bool>> { { 2, false } }));

    // Once they have passed the shelf asks again, and the repeat after that goes through.
    reported.clear();
    // The confirmed request used up the question, so this one asks anew. The next comes 6.1
    // seconds later, too late to confirm, and becomes a fresh question itself; the one a second
    // after that is reported.
    scene->setFriendOnShelf(2, false);
    time.advance(6.1);
    scene->setFriendOnShelf(2, false);
    EXPECT_TRUE(reported.empty());
    time.advance(1);
    scene->setFriendOnShelf(2, false);
    EXPECT_EQ(reported, (std::vector<std::pair<int64_t, bool>> { { 2, false } }));
}

TEST_F(ShelfSceneSeatChangeTest, AFriendInAnotherPairIsBusyToo)
{
    ShelfSceneView::RemoteRoom pair;
    pair.members = { 3, 1 };
    // Бо (slot 1) sits with Гоша (slot 3) and the owner is in no session, so being busy does not
    // depend on sitting with the owner.
    test::ShelfSceneProbe::listPairs(*scene, { pair });
    // Nobody sits with the owner: the question goes under the owner's card.
    scene->setFriendOnShelf(1, false);
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(scene->studioNotice(), "снять Бо? сессия закончится");
    scene->setFriendOnShelf(1, false);
    EXPECT_EQ(reported, (std::vector<std::pair<int64_t, bool>> { { 1, false } }));
}

TEST_F(ShelfSceneSeatChangeTest, AnythingThatGoesThroughReportsAtOnceAndDropsTheQuestion)
{
    sitWithVera();
    struct Case {
        const char* name;
        int64_t index;
        bool on;
    };
    const Case cases[] = {
        { "a friend who is not busy comes off", 3, false },
        { "a busy friend goes on", 2, true },
        { "a friend beyond the shelf goes on", 6, true },
    };
    // Each round opens a question about Вера, lets a different request through, then tries Вера
    // again. A count still at one shows that her question was dropped and asked anew.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        scene->setFriendOnShelf(2, false);
        ASSERT_TRUE(reported.empty());
        scene->setFriendOnShelf(c.index, c.on);
        EXPECT_EQ(reported, (std::vector<std::pair<int64_t, bool>> { { c.index, c.on } }));
        // The question is gone: taking Вера off asks again.
        scene->setFriendOnShelf(2, false);
        EXPECT_EQ(reported.size(), 1u);
        // Seven seconds outlast the six-second wait, so the question left by this round cannot
        // confirm the opening request of the next.
        time.advance(7);
    }
}

// Only one question is open at a time, and it remembers both the friend and the moment it was
// asked.
TEST_F(ShelfSceneSeatChangeTest, AQuestionForAnotherFriendReplacesTheFirstAndRestartsTheWait)
{
    sitWithVera();
    ShelfSceneView::RemoteRoom pair;
    pair.members = { 0, 4 };
    test::ShelfSceneProbe::listPairs(*scene, { pair });

    scene->setFriendOnShelf(2, false);
    time.advance(4);
    scene->setFriendOnShelf(4, false);
    EXPECT_EQ(scene->roomNotice(), "снять Даня? сессия закончится");
    // The first question's wait would have ended here; the second one's has not.
    time.advance(5);
    // Nine seconds after Вера's question but only five after Даня's, so this counts as his
    // confirmation. Had the wait kept running from the first question, it would only ask again.
    scene->setFriendOnShelf(4, false);
    EXPECT_EQ(reported, (std::vector<std::pair<int64_t, bool>> { { 4, false } }));

    // Вера's question was replaced: she needs two requests again.
    reported.clear();
    scene->setFriendOnShelf(4, false);
    scene->setFriendOnShelf(2, false);
    EXPECT_TRUE(reported.empty());
    scene->setFriendOnShelf(2, false);
    EXPECT_EQ(reported, (std::vector<std::pair<int64_t, bool>> { { 2, false } }));
}

// The shelf does not rearrange itself on such a request: with no one to report to, its order and
// ids stay as they were.
TEST_F(ShelfSceneSeatChangeTest, WithoutTheCallbackNothingMoves)
{
    scene->onSetFriendOnShelf = nullptr;
    const auto order = scene->feedOrder();
    const auto ids = scene->friendIds();
    scene->setFriendOnShelf(3, false);
    scene->setFriendOnShelf(6, true);
    EXPECT_EQ(scene->feedOrder(), order);
    EXPECT_EQ(scene->friendIds(), ids);
}

TEST_F(ShelfSceneViewSeatingTest, DraggingAFriendClampsTheRankToThePinnedRow)
{
    struct Case {
        const char* name;
        int64_t slot;
        // The wanted place in the pinned row, counted from 0 with the dragged friend already
        // lifted out. Slot 1 at rank 99 is clamped to 3: lifting it leaves 0, 2, 4, and it goes in
        // last. Slot 4 at rank 7 is clamped to 3 as well, where it already stands, so nothing is
        // reported.
        int64_t rank;
        // The pinned order reported, or none when nothing moves.
        std::optional<std::vector<int>> pinned;
    };
    // Slot 3 has nobody; the pinned row is slots 0, 1, 2, 4.
    const Case cases[] = {
        { "beyond the end goes last", 1, 99, std::vector { 0, 2, 4, 1 } },
        { "a negative rank goes first", 2, -5, std::vector { 2, 0, 1, 4 } },
        { "one place down", 0, 1, std::vector { 1, 0, 2, 4 } },
        { "the last place to the second", 4, 1, std::vector { 0, 4, 1, 2 } },
        { "the own place", 1, 1, std::nullopt },
        { "the own place by clamping", 4, 7, std::nullopt },
        { "a slot without a friend", 3, 0, std::nullopt },
        { "no slot at all", 9, 0, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene(5);
        scene->applyFriendIds({ uuid(0), uuid(1), uuid(2), std::nullopt, uuid(4) }, {});
        scene->applyPinnedOrder({ uuid(0), uuid(1), uuid(2), uuid(4) });
        // Pinned friends come first in the feed and the empty slot 3 follows them. A failed
        // precondition here would make the results below meaningless.
        ASSERT_EQ(scene->feedOrder(), (std::vector<int64_t> { 0, 1, 2, 4, 3 }));
        std::vector<std::vector<core::Uuid>> saved;
        scene->onOwnerProfileChanged
            = [&](const vidar::OwnerProfileData& p) { saved.push_back(p.pinnedOrder); };

        scene->panels().togetherHub->onReorderFriend(c.slot, c.rank);

        if (!c.pinned) {
            EXPECT_TRUE(saved.empty());
            EXPECT_EQ(scene->feedOrder(), (std::vector<int64_t> { 0, 1, 2, 4, 3 }));
            continue;
        }
        // Builds both expectations from one list of slots: their ids for the saved order, and the
        // slots themselves for the feed, with the unpinned slot 3 added at the end.
        std::vector<core::Uuid> expected;
        std::vector<int64_t> expectedFeed;
        for (int n : *c.pinned) {
            expected.push_back(uuid(n));
            expectedFeed.push_back(n);
        }
        expectedFeed.push_back(3);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0], expected);
        EXPECT_EQ(scene->feedOrder(), expectedFeed);
    }
}

TEST_F(ShelfSceneViewSeatingTest, TheHubsHandlersReachTheShelfAndDoNothingOnceItIsGone)
{
    auto scene = makeScene(5);
    scene->applyFriendIds({ uuid(0), uuid(1), uuid(2), uuid(3), uuid(4) }, {});
    scene->receiveFriendInvite(invite(7, "Юки", "@yuki"));
    scene->receiveFriendInvite(invite(8, "Лео", "@leo"));
    // This copy keeps the hub alive after the scene is released, so its handlers can still be
    // called.
    auto hub = scene->panels().togetherHub;

    // While the shelf lives each handler does its work.
    int seated = 0;
    scene->onSetFriendOnShelf = [&](int64_t, bool) { ++seated; };
    // Nobody is in a session here, so the first request is reported without a question.
    hub->onSetOnShelf(3, false);
    EXPECT_EQ(seated, 1);
    hub->onDeclineIncoming(8);
    EXPECT_EQ(scene->incomingInvites().size(), 1u);
    hub->onAcceptIncoming(7);
    EXPECT_TRUE(scene->incomingInvites().empty());
    EXPECT_EQ(scene->addedFriends().size(), 1u);
    // Rank 4 is the last of five places, so slot 0 ends up at the back of the feed.
    hub->onReorderFriend(0, 4);
    EXPECT_EQ(scene->feedOrder().back(), 0);

    std::weak_ptr<ShelfSceneView> weak = scene;
    scene.reset();
    // Shows that no handler owns the shelf. One that held it by shared pointer would keep it alive
    // through the hub, and the calls below would prove nothing.
    ASSERT_TRUE(weak.expired());
    // Under the address sanitizer a handler that reached the dead shelf would fail here.
    hub->onAcceptIncoming(7);
    hub->onDeclineIncoming(8);
    hub->onSetOnShelf(3, false);
    hub->onReorderFriend(1, 0);
}

} // namespace shelf_scene_view_seating_test
