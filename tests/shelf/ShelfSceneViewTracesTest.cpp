/*
 * Checks how history entries from a friend become traces on the card, and how unread gestures
 * among them are played back as beats on the friend's head. Entries are put in the history; traces
 * gives the lane, giftBeats groups the gestures, and unwrapTraces plays them on a schedule,
 * marking them performed as their badges fly. Playback can also begin from a compact peek or from
 * the profile, and it is cancelled when the head loses its peek or its person. The scene's
 * schedule and a card's animation run on separate clocks, advanced by `time` and by the card
 * itself.
 */
#include "ShelfTouchFixture.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "model/Tokens.h"
#include "panels/ProfileView.h"
#include "rig/KawaiiRig.h"
#include "together/TogetherCardView.h"

#include <cmath>
#include <numbers>

namespace shelf_scene_view_traces_test {

using vidar::CardView;
using vidar::HistoryEntry;
using vidar::PingGesture;
using vidar::ShelfSceneView;
using Kind = HistoryEntry::Kind;
using Ids = std::vector<core::Uuid>;

class ShelfSceneViewTracesTest : public test::ShelfTouchTest {
protected:
    // Reduces a lane to its ids so it can be compared with the ids put() returned, order included.
    static Ids ids(const std::vector<CardView::Trace>& traces)
    {
        Ids result;
        for (const auto& trace : traces)
            result.push_back(trace.id);
        return result;
    }
    // Keeps the nesting, one inner list per beat, because the tests care where one beat stops and
    // the next starts.
    static std::vector<std::vector<std::string>> raws(const std::vector<ShelfSceneView::GiftBeat>& beats)
    {
        std::vector<std::vector<std::string>> result;
        for (const auto& beat : beats) {
            result.emplace_back();
            for (const auto& gift : beat)
                result.back().push_back(gift.raw);
        }
        return result;
    }
    // The cast to a reference throws if the slot holds another kind of rig, so a wrong type fails
    // the test instead of giving a null to follow. The slot is not range-checked.
    static const vidar::KawaiiRig& rig(const ShelfSceneView& scene, size_t slot)
    {
        return dynamic_cast<const vidar::KawaiiRig&>(*scene.headRigs()[slot]);
    }
    // How much the card's punch swells it in the next 0.09 s of its own clock (1 when it is not
    // punching): the card's scale less its breath, on a card that is neither hovered nor pressed.
    static double punchSwell(CardView& card)
    {
        // Moves the card's own clock, so calling this twice measures two successive stretches and
        // not the same one again.
        card.advance(0.09);
        // The breath is a sine around 1, and the card's scale is the breath times the punch.
        // Dividing it out leaves the punch alone, which can be compared to within 1e-9 at whatever
        // phase the breath is in.
        const double breath = 1
            + std::sin(2 * std::numbers::pi * card.time() / vidar::Tokens::Motion::breathPeriod)
                * vidar::Tokens::Motion::breathAmplitude;
        return card.scale() / breath;
    }
};

TEST_F(ShelfSceneViewTracesTest, TheReceivedLaneShowsTheFourNewestTracesOldestFirst)
{
    auto scene = makeScene();
    std::vector<HistoryEntry> entries;
    // Ages fall from 360 s to 60 s in steps of 60, so a higher index is a newer entry. The four
    // newest are therefore 2 to 5, and 0 and 1 drop out of the lane.
    for (int i = 0; i < 6; ++i)
        entries.push_back(gift(1, PingGesture::allCases()[static_cast<size_t>(i)], 60.0 * (6 - i)));
    const auto held = put(*scene, entries);
    EXPECT_EQ(ids(scene->traces(1)), (Ids { held[2], held[3], held[4], held[5] }));
    scene->updateCardTraces();
    EXPECT_EQ(scene->cards()[1]->receivedOrder(), (Ids { held[2], held[3], held[4], held[5] }));
    EXPECT_TRUE(scene->traces(0).empty());
}

// One entry per kind, on a fresh scene. The flag in the expected trace is true for the invitation
// and the knock and false for the gesture and the reaction.
TEST_F(ShelfSceneViewTracesTest, OnlyGesturesReactionsInvitationsAndKnocksLeaveTraces)
{
    struct Case {
        Kind kind;
        std::optional<CardView::Trace> trace;
    };
    // The id is made up front so the expected traces can be written in the table; the entry is
    // given the same id before it goes into the history.
    const core::Uuid id = core::randomUuid();
    const Case cases[] = {
        { Kind::gesture("👋", "привет"), CardView::Trace { id, "👋", false } },
        { Kind::reaction("🔥"), CardView::Trace { id, "🔥", false } },
        { Kind::togetherInvite("coffee"), CardView::Trace { id, "🤝", true } },
        { Kind::roomKnock("кофе"), CardView::Trace { id, "🚪", true } },
        { Kind::bubble("йо"), std::nullopt },
        { Kind::friendRequest("@anya"), std::nullopt },
        { Kind::statusChanged("☕", "кофе"), std::nullopt },
        { Kind::appeared(), std::nullopt },
        { Kind::together(2, "Аня"), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.caseName());
        auto scene = makeScene();
        auto entry = incoming(2, c.kind);
        entry.id = id;
        put(*scene, { entry });
        const auto lane = scene->traces(2);
        EXPECT_EQ(lane.empty() ? std::nullopt : std::optional(lane[0]), c.trace);
    }
}

// Neighbouring gifts with the same gesture share a beat. Equal gestures with another in between do
// not: wave, knock, wave makes three beats.
TEST_F(ShelfSceneViewTracesTest, GiftsGroupIntoBeatsOfNeighbouringEqualGestures)
{
    struct Case {
        std::vector<PingGesture> gifts;
        std::vector<std::vector<std::string>> beats;
    };
    const auto w = PingGesture::wave;
    const auto k = PingGesture::knock;
    const Case cases[] = {
        { { w, w, k }, { { "wave", "wave" }, { "knock" } } },
        { { w, k, w }, { { "wave" }, { "knock" }, { "wave" } } },
        // Only the three newest are played.
        { { k, w, w, w }, { { "wave", "wave", "wave" } } },
        { {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gifts.size() << " gifts");
        auto scene = makeScene();
        std::vector<HistoryEntry> entries;
        // Ages count down to 10 s, so the list reads from oldest to newest. For knock, wave, wave,
        // wave the knock is 40 s old and is the fourth newest, which leaves it out.
        for (size_t i = 0; i < c.gifts.size(); ++i)
            entries.push_back(gift(0, c.gifts[i], 10.0 * static_cast<double>(c.gifts.size() - i)));
        put(*scene, entries);
        EXPECT_EQ(raws(scene->giftBeats(0, true)), c.beats);
    }
}

TEST_F(ShelfSceneViewTracesTest, AGiftIsPlayedUpToExactlyOneDayOld)
{
    auto scene = makeScene();
    // One second separates the two gifts: 86'400 s is exactly 24 hours and still plays, 86'401 s
    // does not.
    const auto held
        = put(*scene, { gift(2, PingGesture::wave, 86'401), gift(2, PingGesture::peace, 86'400) });
    EXPECT_EQ(raws(scene->giftBeats(2, true)), (std::vector<std::vector<std::string>> { { "peace" } }));
    scene->unwrapTraces(2, true);
    time.advance(0.35);
    EXPECT_TRUE(isPerformed(*scene, held[1]));
    EXPECT_FALSE(isPerformed(*scene, held[0]));
    // The last beat reads the friend's light entries: the old gesture's badge goes without flying.
    EXPECT_TRUE(isRead(*scene, held[0]));
    EXPECT_TRUE(scene->traces(2).empty());
    // The old gesture left the lane by being read, not by being unwrapped, so just the played gift
    // is recorded here.
    EXPECT_EQ(scene->unwrappedTraces(), (std::set<core::Uuid> { held[1] }));
}

// Follows two beats second by second: the waves begin at 0 and their badges fly at 0.35 s; the
// knock begins at 1.7 s and its badge flies at 1.7 + 0.35 = 2.05 s.
TEST_F(ShelfSceneViewTracesTest, TwoBeatsUnwrapOnTheirRhythmAndAKnockPunchesTwice)
{
    auto scene = makeScene();
    // Five entries for a lane of four. The reaction, being the oldest, is left out at first and
    // appears when the flown waves make room, which is why held[0] is in the order checked after
    // the first beat.
    const auto held = put(*scene,
        { incoming(3, Kind::reaction("🔥"), 50), incoming(3, Kind::togetherInvite("coffee"), 40),
            gift(3, PingGesture::wave, 30), gift(3, PingGesture::wave, 20),
            gift(3, PingGesture::knock, 10) });
    scene->updateCardTraces();
    auto& card = *scene->cards()[3];
    card.advance(1);
    ASSERT_EQ(card.receivedOrder().size(), 4u);

    scene->unwrapTraces(3, true);
    // Both beats go to the head at once; it plays one and queues the other.
    EXPECT_TRUE(rig(*scene, 3).isPlayingGesture());
    EXPECT_EQ(rig(*scene, 3).queuedGestureCount(), 1u);
    // Gifts of both beats count as in flight from the start, including the knock that is still
    // waiting for its turn.
    EXPECT_EQ(scene->unwrapInFlight(), (std::set<core::Uuid> { held[2], held[3], held[4] }));

    // 0.34 s is just before the first badges fly, and the next step to 0.36 s is just after. The
    // two waves form one beat and are marked together.
    time.advance(0.34);
    EXPECT_FALSE(isPerformed(*scene, held[2]));
    time.advance(0.02);
    EXPECT_TRUE(isPerformed(*scene, held[2]));
    EXPECT_TRUE(isPerformed(*scene, held[3]));
    EXPECT_FALSE(isPerformed(*scene, held[4]));
    EXPECT_EQ(card.receivedOrder(), (Ids { held[0], held[1], held[4] }));
    // Reading waits for the last beat. Done now, it would clear the reaction's badge while the
    // knock is still to come.
    EXPECT_FALSE(isRead(*scene, held[0]));

    // The knock beat starts at 1.7 s: the card punches at 1.94 s and 2.24 s.
    time.advance(1.93 - 0.36);
    // The schedule stands at 1.93 s, 0.01 s before the first punch, so the card's scale is its
    // breath alone.
    EXPECT_NEAR(punchSwell(card), 1, 1e-9);
    time.advance(0.02);
    // At 1.95 s the punch has been started, and 0.09 s later on the card's clock it has swelled
    // the card by 4 percent.
    EXPECT_NEAR(punchSwell(card), 1.04, 1e-9);
    time.advance(0.09);
    // Now 2.04 s, just under the 2.05 s at which the knock's badge flies; the next 0.02 s crosses
    // it.
    EXPECT_FALSE(isPerformed(*scene, held[4]));
    time.advance(0.02);
    EXPECT_TRUE(isPerformed(*scene, held[4]));
    // The last beat read the reaction; the invitation still needs an answer and keeps its mark.
    EXPECT_TRUE(isRead(*scene, held[0]));
    EXPECT_FALSE(isRead(*scene, held[1]));
    // The unread light redraws the lanes after read marks; the lane left is the invitation's mark.
    EXPECT_EQ(ids(scene->traces(3)), (Ids { held[1] }));
    EXPECT_TRUE(scene->unwrapInFlight().empty());
    // 2.06 + 0.19 = 2.25 s, just past the second punch at 2.24 s.
    time.advance(0.19);
    EXPECT_NEAR(punchSwell(card), 1.04, 1e-9);
}

// Hovering starts playback for gestures. With a reaction alone there are no beats, so there is no
// last beat to read it either, and 3 s of hovering leave it unread.
TEST_F(ShelfSceneViewTracesTest, AReactionAloneIsNoGiftAndStaysOnHover)
{
    auto scene = makeScene();
    const auto held = put(*scene, { incoming(1, Kind::reaction("🔥")) });
    scene->setHovered(1);
    time.advance(3);
    EXPECT_FALSE(isRead(*scene, held[0]));
    EXPECT_EQ(ids(scene->traces(1)), held);
}

TEST_F(ShelfSceneViewTracesTest, ANewPersonInTheSlotStopsThePendingBeats)
{
    auto scene = makeScene();
    const auto held = put(*scene, { gift(0, PingGesture::knock, 20), gift(0, PingGesture::wave, 10) });
    auto& card = *scene->cards()[0];
    card.advance(1);
    scene->unwrapTraces(0, true);
    // The new id arrives before any time has passed, when both beats are scheduled but neither
    // badge has flown. The pending steps must not run for the new person in slot 0.
    scene->applyFriendIds({ core::randomUuid() }, {});
    // 5 s is well past the end of both beats, so any step left on the schedule would have run by
    // now.
    time.advance(5);
    EXPECT_FALSE(isPerformed(*scene, held[0]));
    EXPECT_FALSE(isPerformed(*scene, held[1]));
    EXPECT_FALSE(isRead(*scene, held[0]));
    EXPECT_TRUE(scene->unwrappedTraces().empty());
    EXPECT_TRUE(scene->unwrapInFlight().empty());
}

// Each condition is checked twice: giftBeats offers nothing to play, and a direct call to
// unwrapTraces does nothing either.
TEST_F(ShelfSceneViewTracesTest, NothingUnwrapsAtNightHiddenOrOutOfSight)
{
    struct Case {
        const char* name;
        std::function<void(ShelfSceneView&)> arrange;
    };
    // Declared outside the loop because the last case fills it and the code after the loop needs
    // the same window, with its scene, still alive.
    std::shared_ptr<kit::Window> window;
    const Case cases[] = {
        { "night",
            [](ShelfSceneView& s) {
                s.apply({ ShelfSceneView::CardState { .name = "Аня", .mode = vidar::VitalMode::night() } });
            } },
        { "hidden card", [](ShelfSceneView& s) { s.cards()[0]->setHidden(true); } },
        { "window not on screen",
            [&](ShelfSceneView& s) {
                window
                    = kit::Window::create(std::make_unique<kit::HeadlessPanel>(kit::Rect { 0, 0, 992, 420 }));
                // The window takes shared ownership of the scene, so it survives the end of the
                // loop body that created it.
                window->setContentView(s.shared_from_this());
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        const auto held = put(*scene, { gift(0, PingGesture::wave) });
        c.arrange(*scene);
        EXPECT_TRUE(scene->giftBeats(0, true).empty());
        scene->unwrapTraces(0, true);
        time.advance(1);
        EXPECT_FALSE(isPerformed(*scene, held[0]));
    }
    // The same window shown on screen lets the gift play.
    window->panel().orderFront();
    // Continues with the scene the window kept. Bringing the panel to the front is the change that
    // lets its gifts play.
    auto scene = std::static_pointer_cast<ShelfSceneView>(window->contentView());
    const auto held = put(*scene, { gift(0, PingGesture::wave) });
    scene->unwrapTraces(0, true);
    time.advance(1);
    EXPECT_TRUE(isPerformed(*scene, held[0]));
}

TEST_F(ShelfSceneViewTracesTest, InCompactModeOnlyThePeekedHeadUnwrapsAndSwitchingCancels)
{
    vidar::AppSettings settings;
    settings.compact = true;
    auto scene = makeScene(5, settings);
    const auto held = put(*scene, { gift(1, PingGesture::knock), gift(2, PingGesture::wave) });
    // The cards are hidden as in the earlier "hidden card" case, so what makes friend 2's gift
    // playable here is the peek.
    for (const auto& card : scene->cards())
        card->setHidden(true);
    scene->setPeek(2);
    EXPECT_TRUE(scene->giftBeats(1, true).empty());
    EXPECT_EQ(scene->giftBeats(2, true).size(), 1u);
    // The profile asks without needing a visible card.
    EXPECT_EQ(scene->giftBeats(1, false).size(), 1u);

    // The peek starts the unwrapping by itself after a short delay. At 0.7 s the gift is in flight
    // but its badge has not flown, so cancelling can still stop it.
    time.advance(0.7);
    EXPECT_EQ(scene->unwrapInFlight(), (std::set<core::Uuid> { held[1] }));
    scene->cancelAllUnwrap();
    time.advance(2);
    EXPECT_FALSE(isPerformed(*scene, held[1]));
    EXPECT_TRUE(scene->unwrapInFlight().empty());
}

// The peek is removed between two beats. What was already performed stays so, and the rest is
// dropped.
TEST_F(ShelfSceneViewTracesTest, MovingThePeekOffAHeadCancelsItsBeats)
{
    vidar::AppSettings settings;
    settings.compact = true;
    auto scene = makeScene(5, settings);
    const auto held = put(*scene, { gift(3, PingGesture::wave, 20), gift(3, PingGesture::knock, 10) });
    for (const auto& card : scene->cards())
        card->setHidden(true);
    scene->setPeek(3);
    // The peek has begun playback by 0.7 s, and 0.4 s more covers the 0.35 s until the wave's
    // badge flies, but not the knock, whose beat starts 1.7 s after the first.
    time.advance(0.7 + 0.4);
    EXPECT_TRUE(isPerformed(*scene, held[0]));
    scene->setPeek(std::nullopt);
    time.advance(3);
    EXPECT_FALSE(isPerformed(*scene, held[1]));
}

// Both lanes are filled first, one by a sent reaction and one by a received one, so that empty
// lanes at the end mean they were cleared.
TEST_F(ShelfSceneViewTracesTest, AFriendOnTheTogetherCardHasBothLanesEmpty)
{
    auto scene = makeScene();
    scene->sendReaction(2, "👍");
    put(*scene, { incoming(2, Kind::reaction("🔥")) });
    scene->updateCardTraces();
    EXPECT_EQ(scene->cards()[2]->receivedOrder().size(), 1u);
    EXPECT_EQ(scene->cards()[2]->sentOrder().size(), 1u);
    scene->together()->show({ 5, 2 }, false);
    // Showing the friends on the together card is followed by an explicit redraw, since the lanes
    // are rebuilt by updateCardTraces.
    scene->updateCardTraces();
    EXPECT_TRUE(scene->cards()[2]->receivedOrder().empty());
    EXPECT_TRUE(scene->cards()[2]->sentOrder().empty());
}

// The profile path has no schedule: the gifts are marked performed without any time passing, and
// the two beats go to the head, one playing and one queued.
TEST_F(ShelfSceneViewTracesTest, TheProfilePlaysItsBeatsOnTheAnchoredHeadAndMarksThemPerformed)
{
    auto scene = makeScene();
    const auto held = put(*scene, { gift(4, PingGesture::wave, 20), gift(4, PingGesture::peace, 10) });
    scene->playProfileGifts(scene->giftBeats(4, false), 4);
    EXPECT_TRUE(isPerformed(*scene, held[0]));
    EXPECT_TRUE(isPerformed(*scene, held[1]));
    EXPECT_TRUE(rig(*scene, 4).isPlayingGesture());
    EXPECT_EQ(rig(*scene, 4).queuedGestureCount(), 1u);
    // No badge flies and nothing is read: the traces stay until the entries are read.
    EXPECT_EQ(scene->traces(4).size(), 2u);
    // Performed gifts give no more beats, so asking again would not replay them, although their
    // traces are still in the lane.
    EXPECT_TRUE(scene->giftBeats(4, false).empty());
}

TEST_F(ShelfSceneViewTracesTest, TheProfileAnchorIsTheCardsHeadElseTheTogetherCardsElseNone)
{
    auto scene = makeScene();
    EXPECT_EQ(scene->profileAnchorRig(1), scene->headRigs()[1]);
    scene->cards()[1]->setHidden(true);
    EXPECT_EQ(scene->profileAnchorRig(1), nullptr);
    scene->together()->show({ 5, 1 }, false);
    // Checked for null first, so the equality that follows cannot pass by comparing two nulls.
    EXPECT_NE(scene->profileAnchorRig(1), nullptr);
    EXPECT_EQ(scene->profileAnchorRig(1), scene->together()->rigs()[1]);
    // The owner is on the together card at this point, yet index 5 gives no anchor, and a negative
    // index gives none either.
    EXPECT_EQ(scene->profileAnchorRig(5), nullptr);
    EXPECT_EQ(scene->profileAnchorRig(-1), nullptr);
}

} // namespace shelf_scene_view_traces_test
