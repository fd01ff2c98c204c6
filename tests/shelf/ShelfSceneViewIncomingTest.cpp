/*
 * Checks what a friend's reaction, gesture or bubble does on arrival: what is written to the
 * history and reported through onKnock at once, and what the cards play as the test clock is
 * advanced. A touch on a shelf card and one from a member of the together room take different
 * paths, so the tests look at both cards to see that just one of them reacts. On a shelf card a
 * reaction or gesture also holds its trace back in settlingReceived until the chip has had its
 * time. Muting, a slot off the shelf, a replayed event and a destroyed scene each cut part of this
 * short.
 */
#include "ShelfSceneFixture.h"
#include "cards/StudioConsoleView.h"
#include "kit/Layer.h"
#include "rig/KawaiiRig.h"
#include "together/TogetherCardView.h"

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace {

using vidar::HistoryEntry;
using vidar::PingGesture;
using vidar::VitalMode;
using CardState = vidar::ShelfSceneView::CardState;

class ShelfSceneViewIncomingTest : public test::ShelfSceneTest {
protected:
    // Names all five slots and sets them awake, so an entry's name can be checked by slot. The
    // onKnock callback captures the fixture and appends to its one list, so a test that builds
    // several scenes must clear knocked between them if it counts knocks.
    std::shared_ptr<vidar::ShelfSceneView> makeNamedScene(vidar::AppSettings settings = {}, bool dnd = false)
    {
        auto scene = makeScene(5, settings, std::nullopt, dnd);
        std::vector<CardState> states;
        for (const char* name : { "Аня", "Боря", "Вера", "Гоша", "Даша" })
            states.push_back(CardState { .name = name, .mode = VitalMode::awake(1) });
        scene->apply(states);
        scene->onKnock = [this](const HistoryEntry& entry) { knocked.push_back(entry); };
        return scene;
    }
    // The cast is to a reference, so a head that is not a KawaiiRig throws std::bad_cast instead
    // of giving a null to check. The slot is not range-checked.
    static const vidar::KawaiiRig& rig(const vidar::ShelfSceneView& scene, size_t slot)
    {
        return dynamic_cast<const vidar::KawaiiRig&>(*scene.headRigs()[slot]);
    }
    using test::ShelfSceneTest::blooms;
    // Declaring this overload would hide the base fixture's blooms that takes a layer, which is
    // why the using line above brings it back; the body calls that one.
    static size_t blooms(const vidar::ShelfSceneView& scene, size_t slot)
    {
        return blooms(*scene.cards()[slot]->layer());
    }
    // Chips are looked up under the slot number, so this sees the chip of the card's own friend
    // and no other.
    static bool chipOnCard(const vidar::ShelfSceneView& scene, size_t slot)
    {
        return scene.cards()[slot]->chipWrappers().contains(static_cast<int>(slot));
    }
    // Needs at least one entry, as back() on an empty history is undefined. The result refers into
    // the history, so tests that compare it after more has happened copy it first.
    static const HistoryEntry& last(const vidar::ShelfSceneView& scene)
    {
        return scene.history()->entries().back();
    }
    // The lines of the chat on a slot's card; none without a chat.
    static std::vector<vidar::ShelfSceneView::CardMessage> chat(
        const vidar::ShelfSceneView& scene, int64_t slot)
    {
        using CardNote = vidar::ShelfSceneView::CardNote;
        // The lookup and the variant check both have to pass before std::get, which would throw if
        // the slot's note were of another kind.
        const auto note = scene.cardNotes().find(slot);
        if (note == scene.cardNotes().end() || !std::holds_alternative<CardNote::Chat>(note->second.value))
            return {};
        return std::get<CardNote::Chat>(note->second.value).messages;
    }
    // The friend's line the chat on the slot's card ends with, for the history's last entry.
    static vidar::ShelfSceneView::CardMessage friendLine(const vidar::ShelfSceneView& scene, std::string text)
    {
        // The chat line shares its id with the history entry, so comparing against this also
        // proves that the two were written as one event.
        return { .id = last(scene).id, .text = std::move(text), .mine = false, .read = false };
    }

    std::vector<HistoryEntry> knocked;
};

TEST_F(ShelfSceneViewIncomingTest, AReactionOnACardGlancesBloomsAndChipsAfterAPauseAndSettlesLater)
{
    auto scene = makeNamedScene();
    scene->receiveReaction(1, "🔥");

    ASSERT_EQ(scene->history()->entries().size(), 1u);
    const HistoryEntry entry = last(*scene);
    EXPECT_EQ(entry.friendIndex, 1);
    EXPECT_EQ(entry.name, "Боря");
    EXPECT_EQ(entry.ts, date);
    EXPECT_FALSE(entry.mine);
    EXPECT_FALSE(entry.readAt.has_value());
    EXPECT_EQ(entry.kind, HistoryEntry::Kind::reaction("🔥"));
    EXPECT_FALSE(entry.gestureRaw.has_value());
    EXPECT_EQ(knocked, std::vector<HistoryEntry> { entry });
    EXPECT_TRUE(scene->panels().studioConsole->isSettlePending());
    EXPECT_TRUE(scene->settlingReceived().contains(entry.id));

    time.advance(0.149);
    EXPECT_FALSE(chipOnCard(*scene, 1));
    EXPECT_FALSE(rig(*scene, 1).isGlancing());
    EXPECT_EQ(blooms(*scene, 1), 0u);

    time.advance(0.001);
    EXPECT_TRUE(chipOnCard(*scene, 1));
    EXPECT_TRUE(rig(*scene, 1).isGlancing());
    EXPECT_EQ(blooms(*scene, 1), 1u);
    // A neighbouring head stays still, so the glance belongs to the touched slot and not to the
    // whole shelf.
    EXPECT_FALSE(rig(*scene, 0).isGlancing());

    // At 1.44 s the chip still shows and the trace waits; by 1.46 s it has settled and the chip fades.
    time.advance(1.29);
    EXPECT_TRUE(scene->settlingReceived().contains(entry.id));
    EXPECT_EQ(scene->incomingChips().at(1)->animation("out"), nullptr);
    time.advance(0.02);
    EXPECT_FALSE(scene->settlingReceived().contains(entry.id));
    EXPECT_NE(scene->incomingChips().at(1)->animation("out"), nullptr);
}

// A gesture on a card shows its chip but does not move the head: it stays in the history as
// unperformed until it is unwrapped. The night card differs from the awake one in the bloom alone.
TEST_F(ShelfSceneViewIncomingTest, AGestureOnACardChipsAndWaitsAsAGiftAndANightCardDoesNotBloom)
{
    struct Case {
        const char* name;
        VitalMode mode;
        size_t blooms;
    };
    const Case cases[] = {
        { "awake", VitalMode::awake(1), 1 },
        { "night", VitalMode::night(), 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeNamedScene();
        scene->apply({ CardState { .name = "Аня", .mode = c.mode } });
        scene->receiveGesture(0, PingGesture::hiFive);
        const HistoryEntry entry = last(*scene);
        EXPECT_EQ(entry.kind, HistoryEntry::Kind::gesture("🖐", "пять!"));
        EXPECT_EQ(entry.gestureRaw, std::string("hiFive"));

        time.advance(0.15);
        EXPECT_TRUE(chipOnCard(*scene, 0));
        EXPECT_EQ(blooms(*scene, 0), c.blooms);
        EXPECT_FALSE(rig(*scene, 0).isGlancing());
        EXPECT_FALSE(rig(*scene, 0).isPlayingGesture());
        // Goes well past the 1.45 s settle, to show that settling releases the trace without
        // marking the gesture as performed.
        time.advance(2);
        EXPECT_TRUE(scene->settlingReceived().empty());
        EXPECT_FALSE(scene->history()->entry(entry.id)->performed);
        EXPECT_EQ(scene->history()->unperformedGestures(0, 86'400, date).size(), 1u);
    }
}

// Do not disturb and quiet hours are crossed with the three kinds of touch, giving six runs. In
// each the entry, the knock and the console's settle still happen, while chip, bloom and glance
// are left out.
TEST_F(ShelfSceneViewIncomingTest, MutedTouchesAreRecordedAndReportedButPlayNothing)
{
    struct Mute {
        const char* name;
        bool dnd;
        bool quietHours;
    };
    const Mute mutes[] = { { "do not disturb", true, false }, { "quiet hours", false, true } };
    struct Touch {
        const char* name;
        std::function<void(vidar::ShelfSceneView&)> receive;
    };
    const Touch touches[] = {
        { "reaction", [](vidar::ShelfSceneView& s) { s.receiveReaction(2, "🔥"); } },
        { "gesture", [](vidar::ShelfSceneView& s) { s.receiveGesture(2, PingGesture::wave); } },
        { "bubble", [](vidar::ShelfSceneView& s) { s.receiveBubble(2, "привет"); } },
    };
    for (const auto& mute : mutes) {
        for (const auto& touch : touches) {
            SCOPED_TRACE(std::string(mute.name) + ", " + touch.name);
            // The list belongs to the fixture and not to the scene, so without this the count of
            // one below would fail from the second run on.
            knocked.clear();
            vidar::AppSettings settings;
            settings.quietHours = mute.quietHours;
            auto scene = makeNamedScene(settings, mute.dnd);
            touch.receive(*scene);

            ASSERT_EQ(scene->history()->entries().size(), 1u);
            EXPECT_FALSE(last(*scene).readAt.has_value());
            EXPECT_EQ(knocked.size(), 1u);
            EXPECT_TRUE(scene->panels().studioConsole->isSettlePending());
            // Its trace is not held back.
            EXPECT_TRUE(scene->settlingReceived().empty());
            // Two seconds is beyond both the 0.15 s start and the 1.45 s settle, so a touch that
            // was merely delayed would show up here.
            time.advance(2);
            EXPECT_FALSE(chipOnCard(*scene, 2));
            EXPECT_EQ(blooms(*scene, 2), 0u);
            EXPECT_FALSE(rig(*scene, 2).isGlancing());
            EXPECT_FALSE(last(*scene).performed);
        }
    }
}

// Muting silences the effects on a card but not its conversation. A room chat behaves differently:
// there a muted bubble is left out.
TEST_F(ShelfSceneViewIncomingTest, AMutedBubbleStillJoinsTheCardsChat)
{
    auto scene = makeNamedScene({}, true);
    scene->receiveBubble(2, "привет");
    EXPECT_EQ(chat(*scene, 2), (std::vector { friendLine(*scene, "привет") }));
}

// A bubble skips the 0.15 s pause that reactions and gestures have: the glance and the bloom are
// checked before the clock moves. No trace is held back, and the chat line takes the place of a
// chip.
TEST_F(ShelfSceneViewIncomingTest, ABubbleOnACardJoinsItsChatAndGlancesAtOnceWithoutAChip)
{
    auto scene = makeNamedScene();
    scene->receiveBubble(3, "  как ты?\n");
    const HistoryEntry entry = last(*scene);
    EXPECT_EQ(entry.kind, HistoryEntry::Kind::bubble("как ты?"));
    EXPECT_EQ(chat(*scene, 3), (std::vector { friendLine(*scene, "как ты?") }));
    EXPECT_TRUE(rig(*scene, 3).isGlancing());
    EXPECT_EQ(blooms(*scene, 3), 1u);
    EXPECT_TRUE(scene->settlingReceived().empty());
    time.advance(1);
    EXPECT_FALSE(chipOnCard(*scene, 3));
}

// The limit is 120 scalars, counted after trimming, and the cut never splits a character. With 119
// letters the two-scalar thumb would end at 121, so it is dropped whole; with 118 it ends at
// exactly 120 and stays, although the untrimmed input has 122. Text that is only whitespace still
// makes an entry and a chat line, both empty.
TEST_F(ShelfSceneViewIncomingTest, BubbleTextIsTrimmedAndClampedToWholeCharacters)
{
    const std::string thumb = "\U0001F44D\U0001F3FD"; // two scalars, one character
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        { std::string(130, 'a'), std::string(120, 'a') },
        { "   \n\t ", "" },
        { std::string(119, 'b') + thumb, std::string(119, 'b') },
        { " " + std::string(118, 'c') + thumb + " ", std::string(118, 'c') + thumb },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        auto scene = makeNamedScene();
        scene->receiveBubble(0, c.in);
        ASSERT_EQ(scene->history()->entries().size(), 1u);
        EXPECT_EQ(last(*scene).kind, HistoryEntry::Kind::bubble(c.out));
        EXPECT_EQ(chat(*scene, 0), (std::vector { friendLine(*scene, c.out) }));
    }
}

TEST_F(ShelfSceneViewIncomingTest, SlotsOutsideTheShelfWriteNothing)
{
    // The shelf has slots 0 to 4, so these are the nearest invalid values on either side.
    for (int64_t slot : { -1, 5 }) {
        SCOPED_TRACE(slot);
        auto scene = makeNamedScene();
        scene->receiveReaction(slot, "🔥");
        scene->receiveGesture(slot, PingGesture::wave);
        scene->receiveBubble(slot, "привет");
        time.advance(2);
        EXPECT_TRUE(scene->history()->entries().empty());
        EXPECT_TRUE(knocked.empty());
        EXPECT_FALSE(scene->panels().studioConsole->isSettlePending());
        EXPECT_TRUE(scene->incomingChips().empty());
    }
}

// The reaction of a friend in the shown room plays on the together card at once, with no pause and
// no held-back trace. Its chip stays until 6 s, probed at 5.99 and 6.00, and the friend's shelf
// card shows nothing.
TEST_F(ShelfSceneViewIncomingTest, ARoomMemberReactsOnTheTogetherCardWithASixSecondChip)
{
    auto scene = makeNamedScene();
    scene->together()->show({ 1, 5 }, false);
    scene->receiveReaction(1, "🔥");

    EXPECT_TRUE(dynamic_cast<const vidar::KawaiiRig&>(*scene->together()->rigs()[1]).isPlayingGesture());
    EXPECT_EQ(scene->together()->chipWrappers().count(1), 1u);
    EXPECT_TRUE(scene->settlingReceived().empty());
    EXPECT_EQ(knocked.size(), 1u);
    time.advance(5.99);
    EXPECT_EQ(scene->incomingChips().at(1)->animation("out"), nullptr);
    time.advance(0.01);
    EXPECT_NE(scene->incomingChips().at(1)->animation("out"), nullptr);
    EXPECT_FALSE(chipOnCard(*scene, 1));
    EXPECT_EQ(blooms(*scene, 1), 0u);
}

// The gesture is marked as performed only if the room card could play it. With that card hidden it
// is still recorded, but unperformed, and it does not fall back to the shelf card.
TEST_F(ShelfSceneViewIncomingTest, ARoomMembersGesturePlaysOnTheShownTogetherCardOnly)
{
    struct Case {
        const char* name;
        bool hidden;
    };
    for (const Case c : { Case { "shown", false }, Case { "hidden", true } }) {
        SCOPED_TRACE(c.name);
        auto scene = makeNamedScene();
        scene->together()->show({ 1, 5 }, false);
        scene->together()->setHidden(c.hidden);
        scene->receiveGesture(1, PingGesture::peace);
        const auto entry = scene->history()->entry(last(*scene).id);

        EXPECT_EQ(dynamic_cast<const vidar::KawaiiRig&>(*scene->together()->rigs()[1]).isPlayingGesture(),
            !c.hidden);
        EXPECT_EQ(scene->together()->chipWrappers().count(1), c.hidden ? 0u : 1u);
        EXPECT_EQ(entry->performed, !c.hidden);
        EXPECT_TRUE(scene->settlingReceived().empty());
        // A shelf card would start its chip at 0.15 s, so the check has to wait before it can rule
        // one out.
        time.advance(1);
        EXPECT_FALSE(chipOnCard(*scene, 1));
        EXPECT_FALSE(rig(*scene, 1).isPlayingGesture());
    }
}

// The bubble goes to the room's chat instead of the friend's card, which gets neither a note nor a
// glance. Do not disturb keeps it out of the room chat too, though the history has it in both
// runs.
TEST_F(ShelfSceneViewIncomingTest, ARoomMembersBubbleJoinsTheRoomChatUnlessMuted)
{
    for (bool dnd : { false, true }) {
        SCOPED_TRACE(dnd);
        auto scene = makeNamedScene({}, dnd);
        scene->together()->show({ 1, 5 }, false);
        scene->receiveBubble(1, "идём?");
        EXPECT_EQ(scene->history()->entries().size(), 1u);
        const std::vector<vidar::ShelfSceneView::RoomMessage> expected { { 1, "идём?" } };
        EXPECT_EQ(scene->roomChat().empty(), dnd);
        if (!dnd) {
            EXPECT_EQ(scene->roomChat(), expected);
        }
        EXPECT_TRUE(chat(*scene, 1).empty());
        EXPECT_TRUE(scene->cardNotes().empty());
        EXPECT_FALSE(rig(*scene, 1).isGlancing());
    }
}

// A pointer that was already resting on the card must still unwrap a gift that arrives later, so
// the settling itself has to start the dwell. In compact mode the peeked head plays the part of
// the hovered card.
TEST_F(ShelfSceneViewIncomingTest, ASettledTraceArmsTheDwellOfTheCardUnderThePointer)
{
    struct Case {
        const char* name;
        bool compact;
        int64_t pointer;
        bool unwraps;
    };
    const Case cases[] = {
        { "hovered card", false, 0, true },
        { "another card", false, 1, false },
        { "peeked head", true, 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vidar::AppSettings settings;
        settings.compact = c.compact;
        auto scene = makeNamedScene(settings);
        if (c.compact)
            scene->setPeek(c.pointer);
        else
            scene->setHovered(c.pointer);
        // The pointer's own dwell has come and gone.
        time.advance(1);
        scene->receiveGesture(0, PingGesture::knock);
        const core::Uuid gift = last(*scene).id;
        // The gift starts to unwrap on the head, or has unwrapped.
        auto unwrapping = [&] {
            // Unwrapping passes through several states, and any of them counts, so the test does
            // not depend on how far the animation has got.
            return scene->unwrapInFlight().contains(gift) || scene->unwrappedTraces().contains(gift)
                || scene->history()->entry(gift)->performed;
        };
        // Settled at 1.45 s, unwrapped by the dwell 0.7 s later.
        time.advance(2.1);
        // 1.45 s plus 0.7 s is 2.15 s: at 2.1 s the gift must be untouched, and at 2.2 s it must
        // have started if the pointer is on its card.
        EXPECT_FALSE(unwrapping());
        time.advance(0.1);
        EXPECT_EQ(unwrapping(), c.unwraps);
    }
}

// The event is first written to the history, then arrives live under the same id through the
// pending context. The id stops a second entry, but the reaction is still shown to the owner.
TEST_F(ShelfSceneViewIncomingTest, AReplayedEventAddsNoSecondEntryButStillPlays)
{
    auto scene = makeNamedScene();
    const core::Uuid event = core::randomUuid();
    scene->ingestDurableEvent(event, 4, 2, std::nullopt, "Вера", false, std::nullopt, date - 30,
        HistoryEntry::Kind::reaction("🔥"), std::nullopt);
    scene->setPendingDurable(event, 4, std::nullopt);
    scene->receiveReaction(2, "🔥");
    EXPECT_EQ(scene->history()->entries().size(), 1u);
    time.advance(0.15);
    EXPECT_TRUE(chipOnCard(*scene, 2));
}

// The reaction leaves work waiting for 0.15 s and later, and the scene is released before any of
// it is due. The card is fetched beforehand because it can no longer be reached through the scene.
TEST_F(ShelfSceneViewIncomingTest, DelayedWorkOfAGoneShelfDoesNothing)
{
    auto scene = makeNamedScene();
    auto card = scene->cards()[0];
    scene->receiveReaction(0, "🔥");
    scene.reset();
    time.advance(2);
    EXPECT_TRUE(card->chipWrappers().empty());
}

} // namespace
