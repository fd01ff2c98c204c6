/*
 * Tests of the card that shows a moment (a reaction, bubble or gesture) from a friend who is on
 * the list but has no place on the shelf. A test builds a scene with makeShelf, sends moments
 * through show, then reads back the controller's event and epoch, the card, and its caption, chip
 * and note. Time stands still until a test advances it, so checks made before land see the state
 * right after the event and checks made after it see the settled state. Tests that send several
 * moments hold on to the card pointer to tell a kept card from a new one. looksAsked gathers the
 * scene's requests for a friend's appearance over the whole test, even when the test builds
 * several scenes.
 */
#include "ShelfSceneFixture.h"
#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/CardView.h"
#include "cards/PingStripView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "model/Tokens.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileView.h"
#include "rig/KawaiiRig.h"
#include "rig/TickLoop.h"
#include "together/TogetherCardView.h"
#include "together/TogetherPickPanel.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace shelf_scene_view_new_slot_test {

using vidar::CardView;
using vidar::HistoryEntry;
using vidar::NewSlotController;
using vidar::ShelfSceneView;
using Kind = HistoryEntry::Kind;
using Reason = NewSlotController::DismissReason;
using Scene = std::shared_ptr<ShelfSceneView>;

// The number is cut to its low byte, so ids are distinct for n from 0 to 255; uuid(256) would
// equal uuid(0).
core::Uuid uuid(int n)
{
    core::Uuid u {};
    u.data[0] = 0x7a;
    u.data[15] = static_cast<uint8_t>(n);
    return u;
}

// Three friends beyond the shelf, at friend indices 5, 6 and 7; five friends on the shelf.
const core::Uuid Ann = uuid(1), Bob = uuid(2), Cid = uuid(3);
// A friend's position here is that friend's index in the scene: uuid(13) stands at index 2. List
// friends are numbered on from the end, which is why the first of them has index 5.
const std::vector<std::optional<core::Uuid>> kShelf = { uuid(11), uuid(12), uuid(13), uuid(14), uuid(15) };

// Adds a shelf with three list friends to the shared scene fixture. The clock, the queue, the head
// choice and the date come from that base, so scenes made within one test run on the same clock.
class ShelfSceneViewNewSlotTest : public test::ShelfSceneTest {
protected:
    // The list goes in after the shelf ids, in the order Ann, Bob, Cid, with preset steps 3, 4 and
    // 7. Those steps differ from the indices 5, 6 and 7, so a head drawn from the index instead of
    // the step would be noticed.
    Scene makeShelf(vidar::AppSettings settings = {}, bool dnd = false)
    {
        auto scene = makeScene(5, settings, std::nullopt, dnd);
        scene->applyFriendIds(kShelf, {});
        scene->setListFriends(
            { listed("Аня", "@ann", Ann, 3), listed("Боб", "@bob", Bob, 4), listed("Сид", "@cid", Cid, 7) });
        // Set last, so requests made while the scene is being filled are not recorded. The handler
        // writes into the fixture, so the scene must not call it once the test object is gone.
        scene->onOutsideAppearanceNeeded = [this](const core::Uuid& id) { looksAsked.push_back(id); };
        return scene;
    }
    // The preset step decides the head a friend gets while no look of theirs is known: step 4
    // gives RigPreset::variation(4).
    static ShelfSceneView::AddedFriendInput listed(
        std::string name, std::string handle, core::Uuid id, int64_t presetStep)
    {
        return { .name = std::move(name),
            .handle = std::move(handle),
            .tagline = std::nullopt,
            .tags = {},
            .presetStep = presetStep,
            .nowText = "",
            .alive = true,
            .userId = id,
            .isBot = false };
    }
    // Dates the moment with the fixture's date and hands back the scene's answer. True means
    // accepted, not necessarily visible: a moment held during a drag also returns true.
    bool show(ShelfSceneView& scene, const core::Uuid& who, Kind kind, bool quiet = false,
        std::optional<core::Uuid> eventId = std::nullopt)
    {
        return scene.showNewSlot(who, eventId, std::move(kind), date, quiet);
    }

    // Lets every running animation end and what their ends posted run.
    void land(double seconds = 1)
    {
        // The loop ends once t reaches the time asked for, so at least that much passes. land(0.1)
        // takes one step, but land(1) takes eleven, because ten additions of 0.1 come out slightly
        // below 1.
        for (double t = 0; t < seconds; t += 0.1) {
            time.advance(0.1);
            // Animations are evaluated at the time just reached and the queue is drained after
            // them, so what an ending animation posts runs in the same step. In the other order
            // the last step could leave such work waiting.
            time.engine.evaluate(time.now());
            time.queue.drain();
        }
    }

    // Walks the whole layer tree, the given layer included, so a bloom is found at whatever depth
    // the card hangs it.
    static size_t blooms(const kit::Layer& layer)
    {
        size_t count = layer.name() == "card.bloom" ? 1 : 0;
        for (const auto& sublayer : layer.sublayers())
            count += blooms(*sublayer);
        return count;
    }
    // How much the card's punch swells it in the next 0.09 s of its own clock (1 when it is not
    // punching): the card's scale less its breath.
    static double punchSwell(CardView& card)
    {
        // This moves the card's own clock, so measuring is not free of effect: a second call looks
        // at the next 0.09 s, when the punch has gone further.
        card.advance(0.09);
        // card.time() is read after the step, so the breath belongs to the same moment as the
        // scale. A card at 1.04 times its breath then gives 1.04, wherever in the breathing cycle
        // it stands.
        const double breath = 1
            + std::sin(2 * std::numbers::pi * card.time() / vidar::Tokens::Motion::breathPeriod)
                * vidar::Tokens::Motion::breathAmplitude;
        return card.scale() / breath;
    }
    // Null both when nothing runs under the key and when the animation there is of another kind,
    // such as a spring. Callers assert the pointer before reading from it.
    static const kit::BasicAnimation* basic(const CardView& card, const char* key)
    {
        return dynamic_cast<const kit::BasicAnimation*>(card.layer()->animation(key));
    }
    static std::string captionText(const ShelfSceneView& scene)
    {
        return scene.newCaption()->label()->text();
    }
    // Keeps the order of the chat, oldest line first, so comparisons check the order as well as
    // the texts.
    static std::vector<std::string> chatTexts(const ShelfSceneView& scene)
    {
        std::vector<std::string> texts;
        for (const auto& line : scene.newSlotChat())
            texts.push_back(line.text);
        return texts;
    }

    // One entry per request, in order and with repeats, so a friend asked for twice stands here
    // twice.
    std::vector<core::Uuid> looksAsked;
};

// A refusal must leave no trace: no event, no card, no held moment, no caption in the scene and no
// request for a look. An epoch still at 0 shows that the controller did not show and then withdraw
// the moment.
TEST_F(ShelfSceneViewNewSlotTest, RefusesInCompactModeAndForAnyoneNotOnTheList)
{
    struct Case {
        const char* name;
        bool compact;
        core::Uuid who;
    };
    const Case cases[] = {
        { "compact mode", true, Ann },
        { "a stranger", false, uuid(99) },
        { "a friend on the shelf", false, *kShelf[2] },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share the fixture's list, so a request made in one case would otherwise count
        // against the next.
        looksAsked.clear();
        auto scene = makeShelf({ .compact = c.compact });
        EXPECT_FALSE(show(*scene, c.who, Kind::reaction("🔥")));
        EXPECT_FALSE(scene->newSlot().current().has_value());
        EXPECT_EQ(scene->newSlot().epoch(), 0);
        EXPECT_FALSE(scene->panels().newCard);
        EXPECT_FALSE(scene->pendingNewEvent().has_value());
        EXPECT_FALSE(scene->newCaption()->superview());
        EXPECT_TRUE(looksAsked.empty());
    }
}

// Checks a first, loud moment in two stages: what is there as soon as show returns, then where the
// row puts it once the layout moves have ended.
TEST_F(ShelfSceneViewNewSlotTest, ShowsTheFriendAtTheLeftEndWithHeadGlowCaptionAndChip)
{
    auto scene = makeShelf();
    const auto entry = uuid(50);
    ASSERT_TRUE(show(*scene, Bob, Kind::reaction("🔥"), false, entry));

    // Bob is second on the list, so his index is 5 shelf friends + 1 = 6.
    EXPECT_EQ(scene->newSlot().current(),
        (NewSlotController::Event { .friendIndex = 6,
            .friendUserId = Bob,
            .eventId = entry,
            .kind = Kind::reaction("🔥"),
            .at = date }));
    ASSERT_TRUE(scene->panels().newCard);
    auto& card = *scene->panels().newCard;
    EXPECT_EQ(card.superview(), scene.get());
    EXPECT_TRUE(card.newGlowLayer());
    // The head of Bob's preset step, since no look of his is known yet, and the look is asked for.
    const auto* rig = dynamic_cast<const vidar::KawaiiRig*>(scene->newRig().get());
    ASSERT_TRUE(rig);
    EXPECT_EQ(rig->preset(), vidar::RigPreset::variation(4));
    EXPECT_EQ(looksAsked, std::vector<core::Uuid> { Bob });

    const auto& caption = *scene->newCaption();
    EXPECT_EQ(caption.superview(), scene.get());
    EXPECT_EQ(caption.layer()->zPosition(), 190);
    EXPECT_EQ(captionText(*scene), "Боб · new");
    EXPECT_EQ(caption.form(), vidar::CaptionView::Form::status);
    // The moment's date and the present are both the fixture's date, so the badge is the one for
    // no time passed.
    EXPECT_EQ(caption.time(), vidar::TimeBadge::ago(date, date));
    EXPECT_EQ(caption.alpha(), 1);

    // The chip under the new slot's key, a bloom, and the spring in from the left.
    ASSERT_TRUE(scene->incomingChips().contains(-100));
    // The chip is filed under a negative key, which cannot collide with a friend index, since
    // those count up from 0.
    EXPECT_TRUE(card.chipWrappers().contains(-100));
    EXPECT_EQ(blooms(*card.layer()), 1u);
    const auto* jump = dynamic_cast<const kit::SpringAnimation*>(card.layer()->animation("newSlotJump"));
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->keyPath, "transform.translation.x");
    // The translation is relative to the card's place in the row: it starts 73.6 points to the
    // left and ends at 0, so the spring and the layout can each move the card without knowing of
    // the other.
    EXPECT_EQ(jump->fromValue, kit::AnimatableValue(-73.6));
    EXPECT_EQ(jump->toValue, kit::AnimatableValue(0.0));
    EXPECT_EQ(jump->damping, 14);
    EXPECT_EQ(jump->stiffness, 260);
    EXPECT_EQ(jump->mass, 0.9);
    // A spring given less than its settling time would be cut off while still swinging and snap
    // into place.
    EXPECT_DOUBLE_EQ(jump->duration, jump->settlingDuration());
    const auto* appear = basic(card, "newSlotAppear");
    ASSERT_TRUE(appear);
    EXPECT_EQ(appear->keyPath, "opacity");
    EXPECT_EQ(appear->fromValue, kit::AnimatableValue(0.0));
    EXPECT_EQ(appear->toValue, kit::AnimatableValue(1.0));
    EXPECT_DOUBLE_EQ(appear->duration, 0.18);

    // The row makes room at its left end: the card there, its caption centred under it, the friend
    // cards one pitch further right.
    land(1);
    // The new slot takes x 78, where the first friend card stood, and that card goes one pitch of
    // 100 further to 178. Its top-level caption keeps the row's usual line, with its upper edge at
    // 130.
    ASSERT_TRUE(scene->shelfPlan()->newSlot.has_value());
    EXPECT_EQ(scene->shelfPlan()->newSlot->x, 78);
    EXPECT_EQ(card.frame().origin, (kit::Point { 78, 142 }));
    EXPECT_DOUBLE_EQ(caption.frame().midX(), 78 + 46);
    EXPECT_DOUBLE_EQ(caption.frame().maxY(), 130);
    EXPECT_EQ(scene->cards()[0]->frame().origin.x, 178);
}

// The loop is registered before the card exists, so showing the moment has to add the new card to
// it. Without that the card would stand frozen while the others breathe.
TEST_F(ShelfSceneViewNewSlotTest, TheCardJoinsTheFrameClock)
{
    auto scene = makeShelf();
    auto loop = std::make_shared<vidar::TickLoop>(vidar::TickLoop::LogOutput { {}, {} });
    scene->registerIn(loop);
    ASSERT_TRUE(show(*scene, Ann, Kind::reaction("🔥")));
    const double before = scene->panels().newCard->time();
    // Several steps are taken because a single one gives no interval between two times; the check
    // asks for progress, not for an exact amount.
    for (const double at : { 1.0, 1.1, 1.2, 1.3 })
        loop->step(at);
    EXPECT_GT(scene->panels().newCard->time(), before);
}

// While a card is dragged, moments are accepted but wait in a single place, so Bob's bubble
// replaces Ann's reaction. The release shows what is held there, within the same call.
TEST_F(ShelfSceneViewNewSlotTest, HeldDuringADragAndOnlyTheLastHeldMomentShows)
{
    auto scene = makeShelf();
    ASSERT_TRUE(scene->cards()[1]->onDragBegin());
    EXPECT_TRUE(show(*scene, Ann, Kind::reaction("🔥")));
    EXPECT_TRUE(show(*scene, Bob, Kind::bubble("ты где?"), true));
    EXPECT_FALSE(scene->newSlot().current().has_value());
    EXPECT_FALSE(scene->panels().newCard);
    // The quiet flag and the date are held along with the moment, so showing it later treats it as
    // it would have been treated on arrival.
    EXPECT_EQ(scene->pendingNewEvent(),
        (ShelfSceneView::PendingNewEvent { .userId = Bob,
            .eventId = std::nullopt,
            .kind = Kind::bubble("ты где?"),
            .at = date,
            .quiet = true }));

    scene->cards()[1]->onDragEnd();
    EXPECT_FALSE(scene->pendingNewEvent().has_value());
    ASSERT_TRUE(scene->newSlot().current().has_value());
    EXPECT_EQ(scene->newSlot().current()->friendUserId, Bob);
    EXPECT_EQ(chatTexts(*scene), std::vector<std::string> { "ты где?" });
    // A bubble goes to the note and a reaction to a chip, so a chip here would mean that Ann's
    // replaced reaction was shown after all.
    EXPECT_FALSE(scene->incomingChips().contains(-100));
    // Held quiet, shown quiet.
    EXPECT_FALSE(scene->panels().newCard->layer()->animation("newSlotJump"));
}

// The layout pass cancels the drag but does not show the held moment inside itself; it leaves that
// to the next turn of the queue. The check before the drain and the one after it pin down that
// order.
TEST_F(ShelfSceneViewNewSlotTest, ADragCutShortByALayoutShowsTheHeldMomentOnTheNextTurnNotAtTheRelease)
{
    auto scene = makeShelf();
    ASSERT_TRUE(scene->cards()[1]->onDragBegin());
    EXPECT_TRUE(show(*scene, Ann, Kind::reaction("🔥")));
    scene->relayout(true);
    // The card's own release after the cancel finds no drag and shows nothing.
    scene->cards()[1]->onDragEnd();
    EXPECT_FALSE(scene->newSlot().current().has_value());
    time.queue.drain();
    ASSERT_TRUE(scene->newSlot().current().has_value());
    EXPECT_EQ(scene->newSlot().current()->friendUserId, Ann);
    EXPECT_FALSE(scene->pendingNewEvent().has_value());
}

// Once the card is up, a later moment from anyone reuses it: the card pointer stays, while the
// head, the caption and the chip change over to the new friend.
TEST_F(ShelfSceneViewNewSlotTest, ANewerMomentTakesTheSameCardWithAPunchInsteadOfTheSpring)
{
    auto scene = makeShelf();
    ASSERT_TRUE(show(*scene, Ann, Kind::bubble("привет")));
    // Long enough for the first spring and bloom to be over, so those found below belong to the
    // second moment. The two assertions after it make sure of that.
    land(2);
    const auto card = scene->panels().newCard;
    // Holding the first head keeps it alive, so a new head cannot turn up at the same address and
    // the inequality below is proof of a new one.
    const auto firstRig = scene->newRig();
    ASSERT_FALSE(card->layer()->animation("newSlotJump"));
    ASSERT_EQ(blooms(*card->layer()), 0u);

    ASSERT_TRUE(show(*scene, Bob, Kind::gesture("👋", "привет")));
    EXPECT_EQ(scene->panels().newCard, card);
    EXPECT_EQ(scene->newSlot().current()->friendIndex, 6);
    // The epoch went up by one for each of the two moments, though the card stayed the same.
    EXPECT_EQ(scene->newSlot().epoch(), 2);
    EXPECT_FALSE(card->layer()->animation("newSlotJump"));
    // 0.09 s into the punch the card is 4 percent larger than its breath alone would make it.
    EXPECT_NEAR(punchSwell(*card), 1.04, 1e-9);
    EXPECT_EQ(blooms(*card->layer()), 1u);
    EXPECT_EQ(captionText(*scene), "Боб · new");
    EXPECT_NE(scene->newRig(), firstRig);
    const auto firstChip = scene->incomingChips().at(-100);

    // A reaction's chip replaces the gesture's; a bubble adds its line to Ann's.
    ASSERT_TRUE(show(*scene, Cid, Kind::reaction("😂")));
    EXPECT_NE(scene->incomingChips().at(-100), firstChip);
    EXPECT_EQ(card->chipWrappers().size(), 1u);
    ASSERT_TRUE(show(*scene, Bob, Kind::bubble("ты тут?")));
    // The chat belongs to the card, not to a friend: Ann's line is still there after moments from
    // Bob and Cid. Bob's gesture carries the same word, yet it appears once, so a gesture's text
    // does not become a line.
    EXPECT_EQ(chatTexts(*scene), (std::vector<std::string> { "привет", "ты тут?" }));
    EXPECT_EQ(captionText(*scene), "Боб · new");
}

// Quiet moments and moments over an open panel are treated alike: the card and chip appear without
// motion. Each case sends two moments, because the first could spring in and the second could
// punch.
TEST_F(ShelfSceneViewNewSlotTest, AQuietMomentOrOneOverAnOpenPanelSpringsAndBloomsNothingButShowsItsChip)
{
    struct Case {
        const char* name;
        bool quiet;
        std::function<void(ShelfSceneView&)> open;
        std::function<bool(const ShelfSceneView&)> shown;
    };
    // The quiet case has no panel to open, so its shown test is constantly true and the assertions
    // below let it through.
    const Case cases[] = {
        { "quiet", true, [](ShelfSceneView&) {}, [](const ShelfSceneView&) { return true; } },
        { "profile", false, [](ShelfSceneView& s) { s.openProfile(1); },
            [](const ShelfSceneView& s) { return s.panels().profileView->isShown(); } },
        { "reaction strip", false,
            [](ShelfSceneView& s) {
                s.panels().pingStrip->show({ 0, 0 });
            },
            [](const ShelfSceneView& s) { return s.panels().pingStrip->isShown(); } },
        { "room assembly", false,
            [](ShelfSceneView& s) {
                s.panels().togetherPick->show({ 0, 0 });
            },
            [](const ShelfSceneView& s) { return s.panels().togetherPick->isShown(); } },
        { "bubble composer", false,
            [](ShelfSceneView& s) {
                s.composer()->show({ 0, 0 });
            },
            [](const ShelfSceneView& s) { return s.composer()->isShown(); } },
        { "now composer", false, [](ShelfSceneView& s) { s.openNowComposer(false); },
            [](const ShelfSceneView& s) { return s.nowComposer()->isShown(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeShelf();
        c.open(*scene);
        // Without this a panel that failed to open would turn the case into an ordinary loud
        // moment.
        ASSERT_TRUE(c.shown(*scene));
        ASSERT_TRUE(show(*scene, Ann, Kind::reaction("🔥"), c.quiet));
        ASSERT_TRUE(scene->panels().newCard);
        EXPECT_FALSE(scene->panels().newCard->layer()->animation("newSlotJump"));
        EXPECT_FALSE(scene->panels().newCard->layer()->animation("newSlotAppear"));
        EXPECT_EQ(blooms(*scene->panels().newCard->layer()), 0u);
        EXPECT_TRUE(scene->incomingChips().contains(-100));
        // A second moment does not punch either. (The layout pass closes the bubble composer: it is
        // opened again.)
        land(1);
        if (!c.shown(*scene))
            c.open(*scene);
        ASSERT_TRUE(c.shown(*scene));
        ASSERT_TRUE(show(*scene, Ann, Kind::bubble("ау"), c.quiet));
        EXPECT_NEAR(punchSwell(*scene->panels().newCard), 1, 1e-9);
        // The reaction sent first went to the chip, so the bubble is the one line in the chat.
        EXPECT_EQ(chatTexts(*scene), std::vector<std::string> { "ау" });
    }
}

// Do not disturb comes in through the scene and quiet hours through the settings, and both have
// the same effect. The moments are still accepted: head and caption say who it was, while what was
// sent stays off the card.
TEST_F(ShelfSceneViewNewSlotTest, DoNotDisturbAndQuietHoursShowTheFriendButNoChipNoteOrBloom)
{
    struct Case {
        const char* name;
        bool dnd;
        bool quietHours;
    };
    const Case cases[] = { { "do not disturb", true, false }, { "quiet hours", false, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeShelf({ .quietHours = c.quietHours }, c.dnd);
        ASSERT_TRUE(show(*scene, Ann, Kind::reaction("🔥")));
        ASSERT_TRUE(show(*scene, Ann, Kind::bubble("привет")));
        ASSERT_TRUE(scene->panels().newCard);
        EXPECT_TRUE(scene->newRig());
        EXPECT_EQ(captionText(*scene), "Аня · new");
        EXPECT_FALSE(scene->incomingChips().contains(-100));
        EXPECT_TRUE(scene->newSlotChat().empty());
        EXPECT_FALSE(scene->panels().newCard->noteWrapper());
        EXPECT_EQ(blooms(*scene->panels().newCard->layer()), 0u);
    }
}

// The fourth bubble pushes out the first, so the note holds three lines at most and the newest
// stands last.
TEST_F(ShelfSceneViewNewSlotTest, TheNoteKeepsTheThreeNewestLinesTrimmedAndCut)
{
    auto scene = makeShelf();
    for (const char* text : { "один", "два", "три", "четыре" })
        ASSERT_TRUE(show(*scene, Ann, Kind::bubble(text)));
    EXPECT_EQ(chatTexts(*scene), (std::vector<std::string> { "два", "три", "четыре" }));
    for (const auto& line : scene->newSlotChat()) {
        EXPECT_FALSE(line.mine);
        EXPECT_FALSE(line.read);
    }
    ASSERT_TRUE(scene->panels().newCard->noteWrapper());
    EXPECT_FALSE(scene->panels().newCard->noteDeletable());

    // 130 letters within white space come out as 120 letters, which shows that trimming precedes
    // the cut. Cutting first would count the leading space and line break and leave 118 letters.
    ASSERT_TRUE(show(*scene, Ann, Kind::bubble(" \n" + std::string(130, 'a') + "\n ")));
    EXPECT_EQ(chatTexts(*scene), (std::vector<std::string> { "три", "четыре", std::string(120, 'a') }));
    // Ids are the lines' own.
    EXPECT_NE(scene->newSlotChat()[1].id, scene->newSlotChat()[2].id);
}

// Chip and note share the card, so neither may cover the other, whichever came first. The check
// compares the places as drawn, through all the layers between them and the card.
TEST_F(ShelfSceneViewNewSlotTest, AWaveAndABubbleBothShowOnTheCardOneAboveTheOther)
{
    struct Case {
        const char* name;
        std::vector<Kind> moments;
    };
    // A gesture and a reaction both make a chip, so either can stand for the wave. Three bubbles
    // fill the note to the most lines it keeps.
    const Case cases[] = {
        { "the wave first", { Kind::gesture("👋", "помахал"), Kind::bubble("привет!") } },
        { "the bubble first", { Kind::bubble("привет!"), Kind::reaction("🔥") } },
        { "three lines, then a wave",
            { Kind::bubble("раз"), Kind::bubble("два"), Kind::bubble("три"),
                Kind::gesture("👋", "помахал") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeShelf();
        for (const auto& moment : c.moments)
            ASSERT_TRUE(show(*scene, Ann, moment));
        ASSERT_TRUE(scene->panels().newCard);
        auto& card = *scene->panels().newCard;
        card.advance(0.1);
        const auto chip = card.chipWrappers().find(ShelfSceneView::newSlotChipKey);
        ASSERT_NE(chip, card.chipWrappers().end());
        ASSERT_TRUE(card.noteWrapper());
        // Where each is drawn on the card.
        auto drawn = [&](const kit::Layer& layer) {
            // Two opposite corners are converted into the card's coordinates, which takes in
            // offsets and scales on the way. They describe the whole layer as long as it is not
            // rotated against the card.
            const auto low = layer.convertPoint({ 0, 0 }, card.layer().get());
            const auto high
                = layer.convertPoint({ layer.bounds().width(), layer.bounds().height() }, card.layer().get());
            return kit::Rect { low->x, low->y, high->x - low->x, high->y - low->y };
        };
        const kit::Rect chipRect = drawn(*chip->second);
        const kit::Rect noteRect = drawn(*card.noteWrapper());
        // Y grows upwards here, so the chip is above the note when its lower edge is at or over
        // the note's upper edge.
        EXPECT_GE(chipRect.minY(), noteRect.maxY());
    }
}

// A tap ends the moment at once as far as the controller is concerned, while the card stays in the
// scene until its flight is over. Both halves are checked: the state right after the tap, then the
// clean-up after land.
TEST_F(ShelfSceneViewNewSlotTest, TappingReadsTheMomentOpensTheProfileAndFliesIntoTheConsole)
{
    auto scene = makeShelf();
    // The entry is stored first and its id handed to show, because the tap marks the history entry
    // as read through that id. The entry's own index is -1, so it cannot be what leads to Bob's
    // profile at index 6.
    const auto entry = scene->history()
                           ->append(HistoryEntry { .id = uuid(60),
                               .ts = date,
                               .friendIndex = -1,
                               .name = "Боб",
                               .kind = Kind::reaction("🔥"),
                               .friendUserId = Bob })
                           .id;
    ASSERT_TRUE(show(*scene, Bob, Kind::reaction("🔥"), false, entry));
    land(1);
    const auto card = scene->panels().newCard;
    // Place and size are read before the tap, since the flight's transform is relative to the card
    // as it stood then.
    const kit::Point origin = card->frame().origin;
    const kit::Size size = card->frame().size;

    card->onTap();
    EXPECT_EQ(scene->history()->entry(entry)->readAt, date);
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_EQ(scene->panels().profileView->friendIndex(), 6);
    EXPECT_FALSE(scene->newSlot().current().has_value());

    const auto* flight = basic(*card, "newSlotSettle");
    ASSERT_TRUE(flight);
    EXPECT_DOUBLE_EQ(flight->duration, 0.32);
    EXPECT_EQ(flight->timingFunction, kit::TimingFunction::easeIn());
    // Holding the end state keeps the card small and clear until it is taken out of the scene.
    // Without it the card would flash back at full size between the end of the flight and its
    // removal.
    EXPECT_EQ(flight->fillMode, kit::FillMode::forwards);
    EXPECT_FALSE(flight->removedOnCompletion);
    EXPECT_EQ(flight->fromValue, kit::AnimatableValue(kit::Transform3D()));
    // The shrunken card's centre lands on the centre of the console's history cell.
    const auto& landed = std::get<kit::Transform3D>(*flight->toValue);
    // The transform is applied to the card's centre and the result added to the card's origin,
    // which gives the landing point in the scene: 18 right of and 74 above the console's origin.
    const auto centre = landed.apply(size.width / 2, size.height / 2);
    const kit::Point console = scene->panels().studioConsole->frame().origin;
    EXPECT_NEAR(origin.x + centre.x, console.x + 18, 1e-9);
    EXPECT_NEAR(origin.y + centre.y, console.y + 74, 1e-9);
    // The distance between two transformed corners gives the scale free of any shift: a card 92
    // points wide shrinks to 11.04.
    EXPECT_NEAR(landed.apply(size.width, 0).x - landed.apply(0, 0).x, 0.12 * size.width, 1e-9);
    const auto* fade = basic(*card, "newSlotFade");
    ASSERT_TRUE(fade);
    EXPECT_DOUBLE_EQ(fade->duration, 0.32);
    EXPECT_EQ(fade->toValue, kit::AnimatableValue(0.0));
    EXPECT_FALSE(fade->removedOnCompletion);
    EXPECT_EQ(scene->newCaption()->alpha(), 0);

    land(1);
    EXPECT_FALSE(scene->panels().newCard);
    // The test's own pointer keeps the card alive after the scene has let go of it, so its removal
    // can be seen from the card's side too.
    EXPECT_FALSE(card->superview());
    EXPECT_FALSE(scene->newCaption()->superview());
    EXPECT_FALSE(scene->incomingChips().contains(-100));
    EXPECT_FALSE(scene->shelfPlan()->newSlot.has_value());
}

// The flight is caught after 0.1 of its 0.32 s. The new moment must undo the forward-held
// animations and also survive the end of the old flight, which falls within the later land(2).
TEST_F(ShelfSceneViewNewSlotTest, AMomentArrivingDuringTheFlightKeepsTheCard)
{
    auto scene = makeShelf();
    ASSERT_TRUE(show(*scene, Bob, Kind::reaction("🔥")));
    land(1);
    const auto card = scene->panels().newCard;
    card->onTap();
    land(0.1);
    // The tap opened the profile, and a moment over an open panel does not spring; it has to be
    // closed for the jump expected below.
    scene->closeProfile();
    ASSERT_TRUE(show(*scene, Ann, Kind::bubble("я тоже тут")));
    // Back whole, and springing in again.
    EXPECT_FALSE(card->layer()->animation("newSlotSettle"));
    EXPECT_FALSE(card->layer()->animation("newSlotFade"));
    EXPECT_TRUE(card->layer()->animation("newSlotJump"));
    EXPECT_EQ(scene->newCaption()->alpha(), 1);
    land(2);
    EXPECT_EQ(scene->panels().newCard, card);
    EXPECT_EQ(card->superview(), scene.get());
    EXPECT_EQ(scene->newCaption()->superview(), scene.get());
    EXPECT_EQ(captionText(*scene), "Аня · new");
    EXPECT_EQ(chatTexts(*scene), std::vector<std::string> { "я тоже тут" });
}

// These reasons end the moment without a flight to the console and without opening the profile.
// Compact mode is stricter still: the card, its note and its caption are gone when the call
// returns.
TEST_F(ShelfSceneViewNewSlotTest, OtherReasonsFadeInAFifthOfASecondAndCompactTakesTheCardAtOnce)
{
    for (const Reason reason : { Reason::overflow, Reason::friendGone, Reason::enteredCircle }) {
        SCOPED_TRACE(static_cast<int>(reason));
        auto scene = makeShelf();
        ASSERT_TRUE(show(*scene, Ann, Kind::reaction("🔥")));
        land(1);
        const auto card = scene->panels().newCard;
        scene->dismissNewSlot(reason);
        EXPECT_FALSE(scene->newSlot().current().has_value());
        // One step for the show and one for the dismissal. Dismissing again must leave the epoch
        // alone, as nothing is current any more.
        EXPECT_EQ(scene->newSlot().epoch(), 2);
        EXPECT_FALSE(card->layer()->animation("newSlotSettle"));
        const auto* fade = basic(*card, "newSlotFade");
        ASSERT_TRUE(fade);
        EXPECT_DOUBLE_EQ(fade->duration, 0.2);
        EXPECT_EQ(fade->fromValue, kit::AnimatableValue(1.0));
        EXPECT_FALSE(scene->panels().profileView->isShown());
        // A second dismissal has nothing left to dismiss.
        scene->dismissNewSlot(reason);
        EXPECT_EQ(scene->newSlot().epoch(), 2);
        land(0.5);
        EXPECT_FALSE(scene->panels().newCard);
        // The row has closed the gap: the first friend card is back from 178 to 78.
        EXPECT_EQ(scene->cards()[0]->frame().origin.x, 78);
    }

    auto scene = makeShelf();
    ASSERT_TRUE(show(*scene, Ann, Kind::bubble("привет")));
    const auto card = scene->panels().newCard;
    // No time passes between this call and the checks, so a card left to fade out would fail them.
    scene->setCompactMode(true);
    EXPECT_FALSE(scene->newSlot().current().has_value());
    EXPECT_FALSE(scene->panels().newCard);
    EXPECT_FALSE(card->superview());
    EXPECT_FALSE(card->noteWrapper());
    EXPECT_TRUE(scene->newSlotChat().empty());
    EXPECT_FALSE(scene->newCaption()->superview());
    // Leaving compact mode brings nothing back.
    scene->setCompactMode(false);
    EXPECT_FALSE(scene->panels().newCard);
}

// The fade's end comes 0.2 s after the dismissal, when Bob's moment already has the card. Clean-up
// meant for Ann's moment must then do nothing.
TEST_F(ShelfSceneViewNewSlotTest, TheEndOfAnOlderFadeLeavesANewerMomentsCardAlone)
{
    auto scene = makeShelf();
    ASSERT_TRUE(show(*scene, Ann, Kind::reaction("🔥")));
    land(1);
    const auto card = scene->panels().newCard;
    scene->dismissNewSlot(Reason::overflow);
    // The fade's end is due while the next moment shows.
    ASSERT_TRUE(show(*scene, Bob, Kind::reaction("👍")));
    land(1);
    EXPECT_EQ(scene->panels().newCard, card);
    EXPECT_EQ(card->superview(), scene.get());
    EXPECT_EQ(scene->newSlot().current()->friendUserId, Bob);
    EXPECT_TRUE(scene->incomingChips().contains(-100));
    // The presented opacity is what is seen, running animations included, so a fade still held at
    // its end would show up here as 0.
    EXPECT_EQ(card->layer()->presentedOpacity(), 1);
}

// A moment is tied to the friend's id, not to an index. Three list changes are tried: the friend
// moves within the list, moves to the shelf, or disappears.
TEST_F(ShelfSceneViewNewSlotTest, TheCardFollowsItsFriendThroughTheListAndLeavesWhenTheyMoveOrGo)
{
    // A reorder of the list: the same moment under the friend's new index, the card kept.
    {
        auto scene = makeShelf();
        ASSERT_TRUE(show(*scene, Cid, Kind::reaction("🔥")));
        land(1);
        const auto card = scene->panels().newCard;
        const auto before = *scene->newSlot().current();
        scene->setListFriends({ listed("Сид", "@cid", Cid, 7), listed("Аня", "@ann", Ann, 3) });
        auto moved = before;
        // Cid was third, at index 7, and now leads the list, so the index becomes 5. All other
        // parts of the event must stay equal, which is why a copy is altered and compared whole.
        moved.friendIndex = 5;
        EXPECT_EQ(scene->newSlot().current(), moved);
        // Moving the moment to a new index counts as a step of the epoch too, though nothing new
        // was shown.
        EXPECT_EQ(scene->newSlot().epoch(), 2);
        EXPECT_EQ(scene->panels().newCard, card);
        EXPECT_FALSE(card->layer()->animation("newSlotFade"));
        EXPECT_EQ(captionText(*scene), "Сид · new");
        const auto* rig = dynamic_cast<const vidar::KawaiiRig*>(scene->newRig().get());
        ASSERT_TRUE(rig);
        // The preset step travels with the friend, so the head is still that of step 7 although
        // the index is now 5.
        EXPECT_EQ(rig->preset(), vidar::RigPreset::variation(7));
    }
    // The friend takes a shelf slot: the card fades and the friend's own card punches.
    {
        auto scene = makeShelf();
        ASSERT_TRUE(show(*scene, Ann, Kind::reaction("🔥")));
        land(1);
        const auto card = scene->panels().newCard;
        auto ids = kShelf;
        // Ann is now both on the shelf and on the list, and the shelf wins: the extra card goes
        // and her own card takes the attention.
        ids[3] = Ann;
        scene->applyFriendIds(ids, {});
        EXPECT_FALSE(scene->newSlot().current().has_value());
        const auto* fade = basic(*card, "newSlotFade");
        ASSERT_TRUE(fade);
        EXPECT_DOUBLE_EQ(fade->duration, 0.2);
        EXPECT_FALSE(card->layer()->animation("newSlotSettle"));
        EXPECT_NEAR(punchSwell(*scene->cards()[3]), 1.04, 1e-9);
        // The neighbouring card serves as the control, showing that the punch is for Ann's slot
        // rather than for the whole row.
        EXPECT_NEAR(punchSwell(*scene->cards()[2]), 1, 1e-9);
    }
    // The friend leaves the list: the card fades.
    {
        auto scene = makeShelf();
        ASSERT_TRUE(show(*scene, Bob, Kind::reaction("🔥")));
        land(1);
        const auto card = scene->panels().newCard;
        scene->removeListFriend("@bob");
        EXPECT_FALSE(scene->newSlot().current().has_value());
        const auto* fade = basic(*card, "newSlotFade");
        ASSERT_TRUE(fade);
        EXPECT_DOUBLE_EQ(fade->duration, 0.2);
        land(1);
        EXPECT_FALSE(scene->panels().newCard);
    }
}

// Unlike a refusal for an unknown friend, this one is found out only during the layout, when the
// card has already been made. show still returns false and no event remains, but a card is left to
// fade.
TEST_F(ShelfSceneViewNewSlotTest, ARowWithoutRoomDropsTheSlotAndTheShowIsRefused)
{
    auto scene = makeShelf();
    // Five cards, a pair of two list friends and the unread card leave no room at the left end.
    scene->together()->show({ 6, 7 }, false);
    // Index 9 belongs to nobody on the shelf (0 to 4) or the list (5 to 7), so the entry calls for
    // the unread card.
    scene->history()->append(HistoryEntry {
        .id = uuid(70), .ts = date, .friendIndex = 9, .name = "Боря", .kind = Kind::reaction("🔥") });
    // The queue is drained before the layout, so that work posted for the unread entry is done
    // when the row is planned; the assertion below confirms the card is there.
    time.queue.drain();
    scene->relayout(false);
    ASSERT_TRUE(scene->panels().unreadCard);

    EXPECT_FALSE(show(*scene, Ann, Kind::reaction("🔥")));
    EXPECT_FALSE(scene->newSlot().current().has_value());
    // The card made for it fades out like any other overflow.
    ASSERT_TRUE(scene->panels().newCard);
    EXPECT_TRUE(scene->panels().newCard->layer()->animation("newSlotFade"));
    land(1);
    EXPECT_FALSE(scene->panels().newCard);
}

// A known look decides both preset and style. Without one, a list friend's head comes from the
// preset step and a slot's from the slot number.
TEST_F(ShelfSceneViewNewSlotTest, FriendHeadsComeFromTheirLooksOrTheirDefaults)
{
    auto scene = makeShelf();
    auto sticker = vidar::OwnerAppearance::default_();
    sticker.styleRaw = "sticker";
    auto unknown = vidar::OwnerAppearance::default_();
    unknown.styleRaw = "plush";
    scene->setListFriendAppearance(Bob, sticker);
    scene->setFriendAppearance(unknown, 2);

    struct Case {
        const char* name;
        int64_t index;
        vidar::RigPreset preset;
        vidar::RigStyle style;
    };
    // Ann, at index 5, has step 3 and so gets variation(3). The unknown style falls back to
    // kawaii, but the rest of that look is kept: the preset is still its own.
    const Case cases[] = {
        { "a list friend without a look", 5, vidar::RigPreset::variation(3), vidar::RigStyle::kawaii },
        { "a list friend with a look", 6, sticker.preset(), vidar::RigStyle::sticker },
        { "a slot with a look of an unknown style", 2, unknown.preset(), vidar::RigStyle::kawaii },
        { "a slot with its default head", 1, vidar::RigPreset::slot(1), vidar::RigStyle::kawaii },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rig = std::dynamic_pointer_cast<vidar::KawaiiRig>(scene->makeFriendRig(c.index));
        ASSERT_TRUE(rig);
        EXPECT_EQ(rig->preset(), c.preset);
        EXPECT_EQ(rig->style(), c.style);
    }

    // The owner's index is the owner's look when no list friend stands there.
    auto alone = makeScene(5, {});
    auto ownerLook = vidar::OwnerAppearance::default_();
    ownerLook.styleRaw = "hybrid";
    alone->applyOwnerAppearance(ownerLook);
    // With five slots the owner's index is 5, the same number that meant Ann above. This scene has
    // no list friends, so the number falls to the owner.
    const auto owner = std::dynamic_pointer_cast<vidar::KawaiiRig>(alone->makeFriendRig(5));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->preset(), ownerLook.preset());
    EXPECT_EQ(owner->style(), vidar::RigStyle::hybrid);

    // A shelf of vector heads makes no procedural head for anyone.
    heads.vectorHeads = true;
    // Built after the switch to vector heads. Bob is given a look again, to show that even a known
    // look yields no procedural head here.
    auto vector = makeShelf();
    vector->setListFriendAppearance(Bob, sticker);
    EXPECT_FALSE(vector->makeFriendRig(5));
    EXPECT_FALSE(vector->makeFriendRig(6));
    EXPECT_FALSE(vector->makeFriendRig(1));
}

// A request is repeated with each moment until the look is known, so an unanswered request does
// not leave the friend without one for good.
TEST_F(ShelfSceneViewNewSlotTest, EveryMomentOfAFriendWithoutAKnownLookAsksForIt)
{
    auto scene = makeShelf();
    ASSERT_TRUE(show(*scene, Ann, Kind::reaction("🔥")));
    ASSERT_TRUE(show(*scene, Ann, Kind::reaction("👍")));
    EXPECT_EQ(looksAsked, (std::vector<core::Uuid> { Ann, Ann }));

    auto look = vidar::OwnerAppearance::default_();
    look.styleRaw = "sticker";
    scene->setListFriendAppearance(Ann, look);
    // The look arrives while Ann shows: her head is redrawn in it.
    const auto* rig = dynamic_cast<const vidar::KawaiiRig*>(scene->newRig().get());
    ASSERT_TRUE(rig);
    EXPECT_EQ(rig->style(), vidar::RigStyle::sticker);
    ASSERT_TRUE(show(*scene, Ann, Kind::reaction("🎉")));
    // Still the two requests from before: the third moment found the look already known.
    EXPECT_EQ(looksAsked.size(), 2u);
}

} // namespace shelf_scene_view_new_slot_test
