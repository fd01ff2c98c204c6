/*
 * Checks how friend states pushed into a shelf scene come out in its slots, head rigs, cards,
 * captions, history and panels. The tests build scenes with the fixture's makeScene, feed them
 * CardState lists through apply or events through receiveAppeared, then read the result back
 * through the scene's accessors. A state's place in the list is its slot index. Slots remember
 * what earlier calls gave them, so several tests apply twice and compare what was held with what
 * was replaced.
 */
#include "HubProbe.h"
#include "PanelProbe.h"
#include "ShelfSceneFixture.h"
#include "cards/CaptionView.h"
#include "cards/StudioConsoleView.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "panels/HistoryPanelView.h"
#include "panels/ProfileView.h"
#include "rig/KawaiiRig.h"
#include "rig/MiniStripView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

namespace {

using vidar::AppCategory;
using vidar::Mood;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;
using vidar::VitalMode;
using CardState = vidar::ShelfSceneView::CardState;

class ShelfSceneViewPresenceTest : public test::ShelfSceneTest {
protected:
    // The defaults, full energy and no dim, meet the alive rule, so a state made from a name alone
    // stands for a friend who is present.
    static CardState state(std::string name, VitalMode mode = VitalMode::awake(1), double dim = 0)
    {
        return CardState { .name = std::move(name), .mode = mode, .dim = dim };
    }
    // The activity is a key, which need not be one the catalogue knows. Availability is set just
    // when given, so a status without it leaves the dot and ring to be decided by other means.
    static OwnerNowStatus status(std::string activity, std::optional<std::string> availability = std::nullopt)
    {
        OwnerNowStatus s { OwnerNowElement(std::move(activity)) };
        if (availability)
            s.availability = OwnerNowElement(*availability);
        return s;
    }
    // The cast is to a reference, so a head of another type throws std::bad_cast instead of giving
    // a null to dereference. The scene owns the rig, and the reference must not outlive it.
    static const vidar::KawaiiRig& rig(const vidar::ShelfSceneView& scene, size_t slot)
    {
        return dynamic_cast<const vidar::KawaiiRig&>(*scene.headRigs()[slot]);
    }
};

TEST_F(ShelfSceneViewPresenceTest, AStateWithANowStatusAlwaysSpeaksOfIt)
{
    // Here the status is given and the flag is left unset; the next state does the reverse. Either
    // one is enough for the state to speak of the now-status.
    const auto carried
        = CardState { .name = "Аня", .mode = VitalMode::dozing(), .nowStatus = status("working") };
    EXPECT_TRUE(carried.speaksOfNowStatus());
    // The flag without a status is how a state says that there is none now, as opposed to saying
    // nothing about it.
    const auto cleared = CardState { .name = "Аня", .mode = VitalMode::dozing(), .carriesNowStatus = true };
    EXPECT_TRUE(cleared.speaksOfNowStatus());
    const auto plain = CardState { .name = "Аня", .mode = VitalMode::dozing() };
    EXPECT_FALSE(plain.speaksOfNowStatus());

    // A state that gives a now-status replaces the held one even when it does not say it carries one.
    auto scene = makeScene();
    scene->apply({ CardState { .name = "Аня", .mode = VitalMode::awake(1), .nowStatus = status("gaming") } });
    scene->apply({ carried });
    EXPECT_EQ(scene->slots()[0].nowStatus, status("working"));
    // This state is silent on the now-status, so the held "working" must survive it. Treating
    // silence as removal would wipe the status on an unrelated update.
    scene->apply({ plain });
    EXPECT_EQ(scene->slots()[0].nowStatus, status("working"));
}

TEST_F(ShelfSceneViewPresenceTest, AliveRuleNeedsHighEnergyAndNoDim)
{
    struct Case {
        VitalMode mode;
        double dim;
        bool alive;
    };
    // The limit is inclusive: 0.9 is alive and 0.89 is not. Any dim tested defeats the rule
    // however high the energy, as 0.95 with a dim of 0.1 shows.
    const Case cases[] = {
        { VitalMode::awake(0.95), 0.1, false },
        { VitalMode::awake(0.95), 0, true },
        { VitalMode::awake(0.9), 0, true },
        { VitalMode::awake(0.89), 0, false },
        { VitalMode::dozing(), 0, false },
        { VitalMode::night(), 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode.energy() << " dim " << c.dim);
        auto scene = makeScene();
        scene->apply({ state("Аня", c.mode, c.dim) });
        EXPECT_EQ(scene->slots()[0].alive, c.alive);
        // The answer given by index through people() must agree with the flag stored in the slot.
        EXPECT_EQ(scene->people()->friendAlive(0), c.alive);
    }
}

TEST_F(ShelfSceneViewPresenceTest, AppliesFieldsToSlotArraysHeadsAndCards)
{
    auto scene = makeScene();
    // Slot 1 gets values that differ from the plain state in slot 0, so a field written to the
    // wrong index shows up in one slot or the other.
    auto s = CardState {
        .name = "Боря", .mode = VitalMode::night(), .now = AppCategory::gaming, .headphones = true, .dim = 0.4
    };
    s.mood = Mood::tired;
    s.isBot = true;
    scene->apply({ state("Аня"), s });

    EXPECT_EQ(scene->slots()[1].name, "Боря");
    EXPECT_TRUE(scene->slots()[1].isBot);
    EXPECT_FALSE(scene->cards()[1]->botPill()->isHidden());
    EXPECT_TRUE(scene->cards()[0]->botPill()->isHidden());
    EXPECT_EQ(scene->slots()[1].now, AppCategory::gaming);
    EXPECT_TRUE(scene->slots()[1].night);
    EXPECT_TRUE(scene->slots()[1].music);
    EXPECT_EQ(scene->slots()[1].dim, 0.4);
    EXPECT_EQ(scene->cards()[1]->dimTarget(), 0.4);
    EXPECT_EQ(rig(*scene, 1).mode(), VitalMode::night());
    EXPECT_EQ(rig(*scene, 1).now(), AppCategory::gaming);
    EXPECT_EQ(rig(*scene, 1).currentMood(), Mood::tired);
    EXPECT_EQ(rig(*scene, 0).currentMood(), Mood::neutral);
    // The category decides the rig's scene even at night: the mode is night, yet gaming still
    // gives the gaming scene.
    EXPECT_EQ(rig(*scene, 1).currentScene(), vidar::SceneFamily::gaming);
    // The untouched slots keep their initial values.
    EXPECT_EQ(scene->slots()[2].name, "");
    EXPECT_FALSE(scene->slots()[2].alive);
}

TEST_F(ShelfSceneViewPresenceTest, TheSameListTwiceTouchesNeitherFooterNorDot)
{
    auto scene = makeScene();
    // Both an activity and an availability are given, so that there is a footer line and a dot
    // colour for the second apply to disturb.
    auto s = CardState {
        .name = "Аня", .mode = VitalMode::awake(1), .nowStatus = status("working", "available")
    };
    scene->apply({ s });
    // The footer is the name, a middle dot and the slot's status line. Dereferencing the status
    // relies on "working" having a line in the catalogue.
    const std::string footer = "Аня · " + *scene->slots()[0].status;
    EXPECT_EQ(scene->lastFooter().at(0), footer);
    const auto& caption = *scene->captions()[0];
    EXPECT_EQ(caption.label()->text(), footer);
    const auto dot = scene->cards()[0]->availabilityDot().color();
    // Without this check the last comparison could pass by matching two absent colours.
    ASSERT_TRUE(dot.has_value());
    // Shown from now on, the caption would animate a new footer's cross-fade.
    kit::Transaction::flush();
    scene->apply({ s });
    // A footer set again would start an opacity animation even if its text were equal, so a
    // missing animation shows that the caption was skipped, not just rewritten with the same
    // words.
    EXPECT_EQ(caption.layer()->animation("opacity"), nullptr);
    EXPECT_EQ(caption.alpha(), 1);
    EXPECT_EQ(scene->cards()[0]->availabilityDot().color(), dot);
}

// Every case starts from "working" held at t0 and applies one more state. The status and its time
// are checked apart, because some updates move one without the other.
TEST_F(ShelfSceneViewPresenceTest, NowStatusFreshness)
{
    const vidar::Date t0 { 1000 };
    struct Case {
        const char* what;
        std::optional<OwnerNowStatus> incoming;
        std::optional<vidar::Date> incomingAt;
        // Tells apart the two meanings of an absent incoming status: true means the friend has
        // none now, false means the update does not mention it.
        bool carries;
        std::optional<OwnerNowStatus> expected;
        std::optional<vidar::Date> expectedAt;
    };
    const auto held = status("working");
    // A tie counts as fresh: t0 - 1 loses to t0, while t0 itself and t0 + 5 replace. An update
    // without a time cannot be compared, so it is accepted, and the old time is kept just when the
    // status is the same, since it would be wrong for a changed one.
    const Case cases[] = {
        { "older is ignored", status("gaming"), t0 - 1, true, held, t0 },
        { "same instant replaces", status("gaming"), t0, true, status("gaming"), t0 },
        { "newer replaces", status("gaming"), t0 + 5, true, status("gaming"), t0 + 5 },
        { "no time, changed: time dropped", status("gaming"), std::nullopt, true, status("gaming"),
            std::nullopt },
        { "no time, unchanged: time kept", held, std::nullopt, true, held, t0 },
        { "not carried moves only the time", std::nullopt, t0 + 9, false, held, t0 + 9 },
        { "carried absence clears", std::nullopt, t0 + 2, true, std::nullopt, t0 + 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto scene = makeScene();
        scene->apply({ CardState {
            .name = "Аня", .mode = VitalMode::awake(1), .nowStatus = held, .nowUpdatedAt = t0 } });
        auto next = CardState { .name = "Аня",
            .mode = VitalMode::awake(1),
            .nowStatus = c.incoming,
            .nowUpdatedAt = c.incomingAt,
            .carriesNowStatus = c.carries };
        scene->apply({ next });
        EXPECT_EQ(scene->slots()[0].nowStatus, c.expected);
        EXPECT_EQ(scene->slots()[0].nowStatusAt, c.expectedAt);
    }
}

TEST_F(ShelfSceneViewPresenceTest, StatusLineFromActivityElseTrimmedStatus)
{
    struct Case {
        const char* what;
        std::optional<OwnerNowStatus> now;
        std::optional<std::string> status;
        std::optional<std::string> expected;
    };
    const auto known = status("working");
    // The expected text is taken from the catalogue, so rewording an activity does not break the
    // test. The assertion after it keeps the first case from expecting an absent line.
    const auto knownLine = OwnerNowStatus::line(vidar::NowElementKind::activity, known.activity);
    ASSERT_TRUE(knownLine.has_value());
    // A now-status whose key is unknown yields no line, so the plain status is used instead.
    // Trimming takes spaces, tabs and line breaks off both ends, and a text of nothing but spaces
    // becomes no status, not an empty string.
    const Case cases[] = {
        { "activity line wins", known, "в офисе", knownLine },
        { "unknown key without text falls back", status("no_such_key"), "  в офисе \n", "в офисе" },
        { "only spaces give nothing", std::nullopt, "   ", std::nullopt },
        { "no status at all", std::nullopt, std::nullopt, std::nullopt },
        { "plain status trimmed", std::nullopt, "\tдома ", "дома" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto scene = makeScene();
        scene->apply({ CardState {
            .name = "Аня", .mode = VitalMode::awake(1), .status = c.status, .nowStatus = c.now } });
        EXPECT_EQ(scene->slots()[0].status, c.expected);
    }
}

TEST_F(ShelfSceneViewPresenceTest, DotAndRingColours)
{
    using vidar::Tokens;
    auto scene = makeScene();
    auto awake = CardState {
        .name = "Аня", .mode = VitalMode::awake(1), .nowStatus = status("working", "available")
    };
    // A copy that differs in dim alone, so the dot missing from slot 1 can be put down to the dim
    // and not to the status.
    auto dimmed = awake;
    dimmed.dim = 0.5;
    auto asleep = CardState { .name = "Вова", .mode = VitalMode::night() };
    auto alive = CardState { .name = "Гена", .mode = VitalMode::awake(1) };
    auto away = CardState { .name = "Дина", .mode = VitalMode::dozing(), .dim = 0.3 };
    // The order fixes the indexes used below: 0 is available, 1 is dimmed, 2 is asleep, 3 is alive
    // without a status, 4 is dozing and dimmed.
    scene->apply({ awake, dimmed, asleep, alive, away });

    const auto family = vidar::NowCatalog::availabilityFamily("available");
    ASSERT_TRUE(family.has_value());
    const auto open = Tokens::Availability::color(*family);
    EXPECT_EQ(scene->availabilityDotColor(0), open);
    EXPECT_EQ(scene->cards()[0]->availabilityDot().color(), open);
    EXPECT_EQ(scene->availabilityDotColor(1), std::nullopt);
    EXPECT_EQ(scene->cards()[1]->availabilityDot().color(), std::nullopt);
    EXPECT_EQ(scene->availabilityDotColor(99), std::nullopt);

    // Slot 0 is alive too, but its availability colour wins; slot 3, equally awake but without
    // availability, falls back to the presence colour.
    EXPECT_EQ(scene->miniRing(0), open);
    EXPECT_EQ(scene->miniRing(2), kit::Color::fromRGB255(90, 107, 154, 0.9));
    EXPECT_EQ(scene->miniRing(3), vidar::ProfileView::presenceDot());
    EXPECT_EQ(scene->miniRing(4), kit::Color::white(0.16));

    EXPECT_EQ(scene->ownerRing(), vidar::ProfileView::presenceDot());
    // The fourth argument turns do-not-disturb on, which here replaces the presence colour seen on
    // the default owner.
    auto dnd = makeScene(5, {}, std::nullopt, true);
    EXPECT_EQ(dnd->ownerRing(), vidar::ProfileView::dndDot());
    // An owner in ghost mode gets the same faint white ring as the friend who is away, so the ring
    // does not show the owner as present.
    vidar::OwnerProfileData ghost = vidar::OwnerProfileData::default_();
    ghost.nowStatus = status("working", "ghost_mode");
    EXPECT_EQ(makeScene(5, {}, ghost)->ownerRing(), kit::Color::white(0.16));
    vidar::OwnerProfileData openOwner = vidar::OwnerProfileData::default_();
    openOwner.nowStatus = status("working", "available");
    EXPECT_EQ(makeScene(5, {}, openOwner)->ownerRing(), open);
}

TEST_F(ShelfSceneViewPresenceTest, PresenceQuestionsAnswerOutsideIndexesNeutrally)
{
    auto scene = makeScene();
    // Slot 1 is awake, but a dim of 0.2 is enough for it not to count as at the Mac. Slot 2 gets
    // no state and still counts as present.
    scene->apply({ state("Аня", VitalMode::night()), state("Боря", VitalMode::awake(1), 0.2) });
    EXPECT_TRUE(scene->people()->friendSleeping(0));
    EXPECT_FALSE(scene->people()->friendIsAtTheMac(0));
    EXPECT_FALSE(scene->people()->friendIsAtTheMac(1));
    EXPECT_TRUE(scene->people()->friendIsAtTheMac(2));
    // An index with no slot gets a harmless answer instead of a failure: not sleeping, at the Mac,
    // not alive, no scene and an empty name.
    EXPECT_FALSE(scene->people()->friendSleeping(42));
    EXPECT_TRUE(scene->people()->friendIsAtTheMac(42));
    EXPECT_FALSE(scene->people()->friendAlive(42));
    EXPECT_EQ(scene->sceneFamily(42), std::nullopt);
    EXPECT_EQ(scene->people()->friendDisplayName(1), "Боря");
    EXPECT_EQ(scene->people()->friendDisplayName(42), "");
}

TEST_F(ShelfSceneViewPresenceTest, SceneFamilyOfFriendsAndOwner)
{
    auto scene = makeScene();
    // Both friends are coding and differ in the now-status alone. The second one's unknown
    // activity gives vibing, so a now-status outranks the category even when its key is not in the
    // catalogue.
    scene->apply({ CardState { .name = "Аня", .mode = VitalMode::awake(1), .now = AppCategory::coding },
        CardState { .name = "Боря",
            .mode = VitalMode::awake(1),
            .now = AppCategory::coding,
            .nowStatus = status("no_such_key") } });
    EXPECT_EQ(scene->sceneFamily(0), vidar::SceneFamily::deskWork);
    EXPECT_EQ(scene->sceneFamily(1), vidar::SceneFamily::vibing);
    EXPECT_EQ(scene->sceneFamily(2), std::nullopt);
    // Index 5 comes right after the five slots and stands for the owner here. It has no scene
    // until the owner's profile carries a now-status, as the last check shows.
    EXPECT_EQ(scene->sceneFamily(5), std::nullopt);
    vidar::OwnerProfileData owner = vidar::OwnerProfileData::default_();
    owner.nowStatus = status("unknown_activity");
    EXPECT_EQ(makeScene(5, {}, owner)->sceneFamily(5), vidar::SceneFamily::vibing);
}

TEST_F(ShelfSceneViewPresenceTest, RosterLine)
{
    auto scene = makeScene();
    auto music = CardState {
        .name = "Е", .mode = VitalMode::awake(1), .now = AppCategory::neutral, .headphones = true
    };
    // The five states walk down the order of choice: sleep, then the friend's own status, then the
    // category, then headphones, then plain presence. The second and third share a category, so
    // the trimmed status is seen to win over "рисует".
    scene->apply({ state("А", VitalMode::night()),
        CardState {
            .name = "Б", .mode = VitalMode::awake(1), .now = AppCategory::drawing, .status = "  в парке " },
        CardState { .name = "В", .mode = VitalMode::awake(1), .now = AppCategory::drawing }, music,
        state("Д") });
    EXPECT_EQ(scene->people()->friendRosterLine(0), "спит");
    EXPECT_EQ(scene->people()->friendRosterLine(1), "в парке");
    EXPECT_EQ(scene->people()->friendRosterLine(2), "рисует");
    EXPECT_EQ(scene->people()->friendRosterLine(3), "lo-fi");
    EXPECT_EQ(scene->people()->friendRosterLine(4), "на месте");
}

TEST_F(ShelfSceneViewPresenceTest, AppearedWritesHistoryNodsAndCaptions)
{
    auto scene = makeScene();
    std::vector<vidar::HistoryEntry> knocked;
    scene->onKnock = [&](const vidar::HistoryEntry& e) { knocked.push_back(e); };
    const core::Uuid event = core::randomUuid();
    const core::Uuid user = core::randomUuid();
    // These identifiers wait in the scene for the next appearance, which takes them into its
    // history entry. They must be used up by it, or a later entry would repeat the same id.
    scene->setPendingDurable(event, 42, user);
    auto s = state("Аня");
    s.appeared = true;
    scene->apply({ s });

    ASSERT_EQ(scene->history()->entries().size(), 1u);
    const auto& entry = scene->history()->entries()[0];
    EXPECT_EQ(entry.id, event);
    EXPECT_EQ(entry.seq, 42);
    EXPECT_EQ(entry.friendUserId, user);
    EXPECT_EQ(entry.friendIndex, 0);
    EXPECT_EQ(entry.name, "Аня");
    EXPECT_EQ(entry.ts, date);
    EXPECT_FALSE(entry.readAt.has_value());
    EXPECT_TRUE(entry.kind.is<vidar::HistoryEntry::Kind::Appeared>());
    // The callback must get exactly one entry, equal to the stored one, identifiers included.
    EXPECT_EQ(knocked, std::vector<vidar::HistoryEntry> { entry });
    EXPECT_FALSE(scene->pendingDurable().has_value());
    EXPECT_TRUE(scene->panels().studioConsole->isSettlePending());
    EXPECT_EQ(scene->captions()[0]->label()->text(), "появился");
    EXPECT_EQ(scene->captions()[0]->form(), vidar::CaptionView::Form::fresh);
    EXPECT_GT(scene->cards()[0]->goldenEndsAt(), 0);

    // The pulse is not remembered: the same state without it adds nothing.
    s.appeared = false;
    scene->apply({ s });
    EXPECT_EQ(scene->history()->entries().size(), 1u);
}

TEST_F(ShelfSceneViewPresenceTest, AppearedWhileMutedWritesOnlyTheEntry)
{
    for (const bool dnd : { true, false }) {
        SCOPED_TRACE(dnd ? "do-not-disturb" : "quiet hours");
        vidar::AppSettings settings;
        // Exactly one kind of mute is on in each round, so neither can hide a failure of the
        // other.
        settings.quietHours = !dnd;
        auto scene = makeScene(5, settings, std::nullopt, dnd);
        // The panel has to be open before the event, since the test looks for the new entry in the
        // rows already on show.
        scene->panels().historyPanel->show({ 0, 0 });
        scene->receiveAppeared(1);
        EXPECT_EQ(scene->history()->entries().size(), 1u);
        // No identifiers were set beforehand, so the entry must get an id of its own and not the
        // blank default.
        EXPECT_FALSE(scene->history()->entries()[0].id == core::Uuid {});
        // The shown history panel was rebuilt with the new entry, without highlight.
        EXPECT_EQ(test::rowEntries(*scene->panels().historyPanel), scene->history()->entries());
        EXPECT_TRUE(test::highlightedIds(*scene->panels().historyPanel).empty());
        EXPECT_NE(scene->captions()[1]->label()->text(), "появился");
        // Zero means that no golden glow was started; the unmuted appearance in the test before
        // gives a value above zero.
        EXPECT_EQ(scene->cards()[1]->goldenEndsAt(), 0);
    }
}

TEST_F(ShelfSceneViewPresenceTest, AppearedInsideTheShownPairOrOutsideTheShelfDoesNothing)
{
    auto scene = makeScene();
    scene->together()->show({ 2, 3 }, false);
    // Friend 2 is in the shown pair, and 5 and -1 lie just past either end of the slots. The three
    // calls share one history, so an entry from any of them fails the test.
    scene->receiveAppeared(2);
    scene->receiveAppeared(5);
    scene->receiveAppeared(-1);
    EXPECT_TRUE(scene->history()->entries().empty());
    EXPECT_NE(scene->captions()[2]->label()->text(), "появился");
}

TEST_F(ShelfSceneViewPresenceTest, MoreStatesThanSlotsStopAtTheShelfAndStillRebuild)
{
    vidar::AppSettings settings;
    settings.compact = true;
    auto scene = makeScene(2, settings);
    scene->panels().togetherHub->show({ 0, 0 });
    // The strip is emptied first, so the order 0, 1 found later can come from nothing but the
    // apply.
    scene->panels().miniStrip->configure({}, {}, std::nullopt);
    scene->apply({ state("А"), state("Б"), state("В") });
    EXPECT_EQ(column(*scene, &vidar::SlotRecord::name), (std::vector<std::string> { "А", "Б" }));
    EXPECT_EQ(test::hubNames(*scene), (std::vector<std::string> { "А", "Б" }));
    // Kept to compare with the build after the second apply: an equal value means that the hub was
    // not built again.
    const auto hubBuilt = test::hubBuild(*scene);
    // The compact strip is refilled with the shelf's two friends.
    EXPECT_EQ(scene->panels().miniStrip->order(), (std::vector<int> { 0, 1 }));
    // Unchanged alive flags leave the hub alone.
    scene->apply({ state("А"), state("Б") });
    EXPECT_EQ(test::hubBuild(*scene), hubBuilt);
}

TEST_F(ShelfSceneViewPresenceTest, PeekCardCentresOverItsStripHead)
{
    auto scene = makeScene();
    // The strip's order differs from the slot order on purpose: friend 3 stands first and friend 1
    // second, so a position worked out from the slot index would be wrong.
    scene->panels().miniStrip->configure(
        { { .index = 3, .ring = kit::Color::white() }, { .index = 1, .ring = kit::Color::white() } }, {},
        std::nullopt);
    const auto before = scene->cards()[0]->frame().origin;
    scene->positionPeekCard(1);
    // Friend 1 is second in the strip, one step of 56 along: 24 + 56 + 22 - 46 = 56. Friend 3 is
    // first and has no step: 24 + 22 - 46 = 0.
    EXPECT_EQ(scene->cards()[1]->frame().origin, (kit::Point { 24 + 56 + 22 - 46, 16 }));
    scene->positionPeekCard(3);
    EXPECT_EQ(scene->cards()[3]->frame().origin, (kit::Point { 24 + 22 - 46, 16 }));
    // Friend 0 is not in the strip, so there is no head to centre over and the card must stay
    // where it was.
    scene->positionPeekCard(0);
    EXPECT_EQ(scene->cards()[0]->frame().origin, before);
    // No card has this index, and the call itself is the check: it has to return without touching
    // the card array out of range.
    scene->positionPeekCard(9);
}

} // namespace
