/*
 * Checks how reactions, gestures and chat lines travel in a shared room, both those that members
 * send in and those the owner sends out. Incoming ones enter through the receiveInRoom calls and
 * are shown, dropped or, for gestures, queued, depending on the sender, the mute settings and
 * whether the room is in view. Outgoing ones start from the strip, the composer or the tray and
 * end in the scene's send callbacks. Timeouts run on the fixture's clock, which moves only when a
 * test advances it by hand in these steps.
 */
#include "ShelfTouchFixture.h"
#include "cards/BubbleComposerView.h"
#include "cards/CardActionTray.h"
#include "cards/PingStripView.h"
#include "kit/Layer.h"
#include "model/ReactionCatalog.h"
#include "rig/KawaiiRig.h"
#include "together/TogetherCardView.h"

#include <gtest/gtest.h>

#include <functional>

namespace shelf_scene_room_touches_test {

using vidar::AppSettings;
using vidar::PingGesture;
using vidar::ShelfSceneView;
using vidar::TogetherActivity;
using CardState = ShelfSceneView::CardState;
using Entry = vidar::RoomGestureQueue::Entry;

// The five friends named in makeRoom take 0 to 4, so the owner gets the next index. The owner's
// own chat lines carry it as their author.
constexpr int64_t kOwner = 5;

// The owner's room with Аня (0) and Боря (1) on the card.
class ShelfSceneRoomTouchesTest : public test::ShelfTouchTest {
protected:
    // The friends are applied first, then the room is created for 0 and 1, and each of the two is
    // joined. Friends 2 to 4 stay outside, which gives the tests a sender who is not on the card.
    std::shared_ptr<ShelfSceneView> makeRoom(
        AppSettings settings = {}, bool dnd = false, TogetherActivity activity = TogetherActivity::work)
    {
        auto scene = makeScene(5, settings, std::nullopt, dnd);
        std::vector<CardState> states;
        for (const char* name : { "Аня", "Боря", "Вера", "Гоша", "Даша" })
            states.push_back(CardState { .name = name, .mode = vidar::VitalMode::awake(1) });
        scene->apply(states);
        scene->createRoom(activity, std::nullopt, { 0, 1 }, true);
        scene->roomGuestJoined(0);
        scene->roomGuestJoined(1);
        return scene;
    }
    static bool playing(const ShelfSceneView& scene, int64_t member)
    {
        // The cast is to a reference, so a rig of another type throws and fails the test instead
        // of passing for one that is not playing.
        return dynamic_cast<const vidar::KawaiiRig&>(*scene.together()->rigs()[static_cast<size_t>(member)])
            .isPlayingGesture();
    }
    static bool hasColumn(const ShelfSceneView& scene) { return scene.together()->chatWrapper() != nullptr; }
};

TEST_F(ShelfSceneRoomTouchesTest, AMembersTouchIsWelcomeOnlyInTheRoomAndNotMuted)
{
    // One flag covers all three kinds of touch: reaction, gesture and line are expected to be
    // welcome or refused together.
    struct Case {
        const char* name;
        AppSettings settings;
        bool dnd;
        int64_t from;
        bool shown;
    };
    AppSettings quiet;
    quiet.quietHours = true;
    const Case cases[] = {
        { "a member", {}, false, 1, true },
        { "do not disturb", {}, true, 1, false },
        { "quiet hours", quiet, false, 1, false },
        { "the owner", {}, false, kOwner, false },
        { "not on the card", {}, false, 3, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeRoom(c.settings, c.dnd);
        scene->receiveInRoomReaction(c.from, "🔥");
        EXPECT_EQ(scene->incomingChips().contains(c.from), c.shown);
        scene->receiveInRoomGesture(c.from, PingGesture::wave);
        // The range check comes first so that the owner's index 5 is never used to look up a rig.
        // For the owner the whole expression is then false, as expected.
        EXPECT_EQ(c.from >= 0 && c.from < kOwner && playing(*scene, c.from), c.shown);
        // The spaces around the text must be gone from the stored line.
        scene->receiveInRoomBubble(c.from, "  привет  ");
        const std::vector<ShelfSceneView::RoomMessage> expected = c.shown
            ? std::vector<ShelfSceneView::RoomMessage> { { c.from, "привет" } }
            : std::vector<ShelfSceneView::RoomMessage> {};
        EXPECT_EQ(scene->roomChat(), expected);
        // Nothing waits in the queue either: with the room in view a welcome gesture plays at
        // once, and a refused one is dropped rather than kept for later.
        EXPECT_TRUE(scene->awaitedRoomGestures().empty());
    }
    // Outside a room nothing is welcome.
    auto scene = makeRoom();
    scene->endTogether();
    scene->startRoom(
        { 0, 1 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, 24);
    scene->receiveInRoomReaction(1, "🔥");
    EXPECT_FALSE(scene->incomingChips().contains(1));
}

TEST_F(ShelfSceneRoomTouchesTest, OutOfViewGesturesWaitForTheOwnersReturnAndReactionsAreLost)
{
    auto scene = makeRoom();
    scene->setOwnerAway(true);
    EXPECT_FALSE(scene->isRoomInView());
    scene->receiveInRoomReaction(1, "🔥");
    EXPECT_FALSE(scene->incomingChips().contains(1));
    // Five equal waves leave a single entry, so with the gesture from Аня six calls give two
    // entries, in order of arrival. A long absence does not turn into a long replay.
    for (int i = 0; i < 5; ++i)
        scene->receiveInRoomGesture(1, PingGesture::wave);
    scene->receiveInRoomGesture(0, PingGesture::peace);
    scene->receiveInRoomBubble(0, "тут?");
    // Lines are not queued as gestures are: one that arrives out of view is lost.
    EXPECT_TRUE(scene->roomChat().empty());
    EXPECT_EQ(scene->awaitedRoomGestures(),
        (std::vector<Entry> { { 1, PingGesture::wave }, { 0, PingGesture::peace } }));
    EXPECT_FALSE(playing(*scene, 1));
    // Аня leaves before the owner is back: her gesture is skipped.
    scene->roomGuestLeft(0);
    scene->setOwnerAway(false);
    // The queue is emptied whole. The skipped gesture is discarded, not held for another return.
    EXPECT_TRUE(scene->awaitedRoomGestures().empty());
    EXPECT_TRUE(playing(*scene, 1));
    EXPECT_FALSE(playing(*scene, 0));
    // A replay shows no chip.
    EXPECT_FALSE(scene->incomingChips().contains(1));
}

TEST_F(ShelfSceneRoomTouchesTest, CompactModeQueuesGesturesUntilItEnds)
{
    auto scene = makeRoom();
    // A line from before compact mode, so that the emptied chat below shows the effect of entering
    // it.
    scene->receiveInRoomBubble(0, "до компакта");
    ASSERT_EQ(scene->roomChat().size(), 1u);
    scene->setCompactMode(true);
    EXPECT_TRUE(scene->roomChat().empty());
    scene->receiveInRoomGesture(1, PingGesture::salute);
    EXPECT_EQ(scene->awaitedRoomGestures().size(), 1u);
    scene->setCompactMode(false);
    EXPECT_TRUE(scene->awaitedRoomGestures().empty());
    EXPECT_TRUE(playing(*scene, 1));
    // The session's end empties the queue.
    scene->setOwnerAway(true);
    // The owner is still away when the session ends, so this gesture cannot have been played; only
    // the end can have emptied the queue.
    scene->receiveInRoomGesture(1, PingGesture::peek);
    scene->endTogether();
    EXPECT_TRUE(scene->awaitedRoomGestures().empty());
}

TEST_F(ShelfSceneRoomTouchesTest, TheChatColumnKeepsSixLinesAndFallsSilentAfterThreeMinutes)
{
    auto scene = makeRoom();
    // Trimming leaves nothing of this line, so it is dropped and no column is built for it.
    scene->receiveInRoomBubble(1, "   ");
    EXPECT_TRUE(scene->roomChat().empty());
    EXPECT_FALSE(hasColumn(*scene));
    std::string longLine;
    for (int i = 0; i < 200; ++i)
        longLine += "ы";
    scene->receiveInRoomBubble(1, longLine);
    ASSERT_EQ(scene->roomChat().size(), 1u);
    // The limit is 120 letters, not bytes. This letter takes two bytes in UTF-8, so 240 bytes are
    // expected; a cut at 120 bytes would keep only 60 letters.
    EXPECT_EQ(scene->roomChat()[0].text.size(), std::string("ы").size() * 120);
    EXPECT_TRUE(hasColumn(*scene));
    // Each line comes 179 seconds after the one before, just inside the timeout, so every line has
    // to restart it. The long line and these six make seven, and the oldest, the long one, falls
    // out.
    for (int i = 0; i < 6; ++i) {
        time.advance(179);
        scene->sendRoomBubble("строка " + std::to_string(i));
    }
    ASSERT_EQ(scene->roomChat().size(), 6u);
    EXPECT_EQ(scene->roomChat().front().text, "строка 0");
    EXPECT_EQ(scene->roomChat().back().author, kOwner);
    // Without a window every line is drawn.
    size_t pills = 0;
    // Each comparison adds 0 or 1, so only the layers named as pills are counted.
    for (const auto& layer : scene->together()->chatWrapper()->sublayers().front()->sublayers())
        pills += layer->name() == "roomChatPill";
    EXPECT_EQ(pills, 6u);
    // The silence is counted from the last line, not for each line: "строка 0" is by now 5 * 179 +
    // 179 = 1074 seconds old and still there. One more second makes 180, and all six go at once.
    time.advance(179);
    EXPECT_EQ(scene->roomChat().size(), 6u);
    time.advance(1);
    EXPECT_TRUE(scene->roomChat().empty());
    EXPECT_FALSE(hasColumn(*scene));
}

TEST_F(ShelfSceneRoomTouchesTest, GoingAwayAndTheEndClearTheChat)
{
    auto scene = makeRoom();
    scene->receiveInRoomBubble(0, "привет");
    const auto epoch = scene->roomChatEpoch();
    scene->setOwnerAway(true);
    EXPECT_TRUE(scene->roomChat().empty());
    EXPECT_FALSE(hasColumn(*scene));
    EXPECT_GT(scene->roomChatEpoch(), epoch);
    // Coming back does not bring it back, and the stale timeout does nothing later.
    scene->setOwnerAway(false);
    EXPECT_TRUE(scene->roomChat().empty());
    scene->receiveInRoomBubble(0, "снова");
    // 100 seconds is short of the 180 second timeout, so the new line is still there and it is the
    // end of the session that clears it.
    time.advance(100);
    scene->endTogether();
    EXPECT_TRUE(scene->roomChat().empty());
}

TEST_F(ShelfSceneRoomTouchesTest, TheRoomStripAndComposerOpenUnderTheCardWithSomebodyInTheRoom)
{
    auto alone = makeScene();
    // A room without guests: both openers must do nothing, as there is nobody to send to.
    alone->createRoom(TogetherActivity::work, std::nullopt, {}, false);
    alone->openRoomPingPanel();
    alone->openRoomComposer();
    EXPECT_FALSE(alone->panels().pingStrip->isShown());
    EXPECT_FALSE(alone->composer()->isShown());

    for (TogetherActivity activity : { TogetherActivity::lofi, TogetherActivity::work }) {
        SCOPED_TRACE(activity.rawValue());
        auto scene = makeRoom({}, false, activity);
        scene->openRoomPingPanel();
        ASSERT_TRUE(scene->panels().pingStrip->isShown());
        EXPECT_TRUE(scene->subIsRoom());
        EXPECT_TRUE(scene->pairHovered());
        EXPECT_EQ(scene->panels().pingStrip->frame().origin,
            scene->roomSubPanelOrigin(scene->panels().pingStrip->frame().size));
        // The two activities differ in the strip's buttons: work shows the base reactions alone,
        // lofi adds the extras for listening.
        const auto extras = vidar::ReactionCatalog::contextual(vidar::AppCategory::listening, false);
        EXPECT_EQ(scene->panels().pingStrip->buttons().size(),
            vidar::ReactionCatalog::base().size() + (activity == TogetherActivity::lofi ? extras.size() : 0));
        // A reaction picked there goes to the room.
        std::vector<std::string> sent;
        // Set after the strip was opened, so the scene has to look the callback up when a reaction
        // is picked, not when the strip is shown.
        scene->onSendRoomReaction = [&](const std::string& emoji) { sent.push_back(emoji); };
        scene->panels().pingStrip->onPing("🔥");
        EXPECT_EQ(sent, (std::vector<std::string> { "🔥" }));
        EXPECT_FALSE(scene->panels().pingStrip->isShown());

        scene->openRoomComposer();
        ASSERT_TRUE(scene->composer()->isShown());
        // A composer for the room has no friend; subIsRoom is what tells it from a friend's
        // composer.
        EXPECT_FALSE(scene->composerFriend());
        EXPECT_TRUE(scene->subIsRoom());
    }
}

TEST_F(ShelfSceneRoomTouchesTest, WithOneOtherPersonTheOwnerStillSendsTouchesAndLinesFromTheTray)
{
    struct Case {
        const char* what;
        std::function<void(ShelfSceneView&)> start;
    };
    // Two ways to the same card of two people: a room that one guest joined, and an accepted pair.
    // The steps below must work alike for both.
    const Case cases[] = {
        { "a room with one guest",
            [](ShelfSceneView& s) {
                s.createRoom(TogetherActivity::work, std::nullopt, { 2 }, false);
                s.roomGuestJoined(2);
            } },
        { "a pair", [](ShelfSceneView& s) { s.acceptTogether(2, TogetherActivity::coffee, std::nullopt); } },
    };
    using Action = vidar::CardActionTray::Action;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto scene = makeScene();
        c.start(*scene);
        // The owner counts as a member, so one other person makes two.
        ASSERT_EQ(scene->together()->members().size(), 2u);
        std::vector<std::string> sent;
        // Both callbacks write to one list with a prefix, so the final check covers the kind and
        // the order of what was sent.
        scene->onSendRoomReaction = [&](const std::string& emoji) { sent.push_back("reaction " + emoji); };
        scene->onSendRoomBubble = [&](const std::string& text) { sent.push_back("line " + text); };

        // The tray under the hovered card offers both, and both open.
        scene->setPairHovered(true);
        ASSERT_TRUE(scene->panels().roomTray->isShown());
        ASSERT_TRUE(scene->panels().roomTray->offers(Action::ping));
        ASSERT_TRUE(scene->panels().roomTray->offers(Action::message));
        scene->panels().roomTray->onAction(Action::ping);
        ASSERT_TRUE(scene->panels().pingStrip->isShown());
        EXPECT_TRUE(scene->subIsRoom());
        scene->panels().pingStrip->onPing("🔥");
        scene->panels().roomTray->onAction(Action::message);
        ASSERT_TRUE(scene->composer()->isShown());
        EXPECT_TRUE(scene->subIsRoom());
        scene->composer()->onSend("  привет  ");
        EXPECT_EQ(sent, (std::vector<std::string> { "reaction 🔥", "line привет" }));
        // The owner's line also appears in the owner's own chat, trimmed like the sent one. The
        // reaction leaves no line there.
        EXPECT_EQ(scene->roomChat(), (std::vector<ShelfSceneView::RoomMessage> { { kOwner, "привет" } }));
    }
}

} // namespace shelf_scene_room_touches_test
