/*
 * Tests the social moments that MockLifeAdapter makes on a shelf scene, with the random draws
 * scripted and the clock moved by hand. A typical test sets the friends' activities, moves time
 * past the gap between moments, hands over the draws for one moment, and reads the result from the
 * log, the history and the cards. The order and number of draws are part of what is tested, so a
 * new draw in the adapter means new scripts here. Friends have indices 0 to 4, and 5 on the
 * together card is the owner.
 */
#include "ScriptedRandom.h"
#include "kit/Layer.h"
#include "mock/MockLifeAdapter.h"
#include "model/PhraseLibrary.h"
#include "model/ReactionCatalog.h"
#include "rig/KawaiiRig.h"
#include "shelf/ShelfSceneFixture.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"

#include <algorithm>

namespace {

using vidar::FriendSnapshot;
using vidar::HistoryEntry;
using vidar::MockLifeAdapter;
using vidar::PingGesture;
using Activity = FriendSnapshot::Activity;

constexpr Activity kActive = Activity::active;
constexpr Activity kIdle = Activity::idle;
constexpr Activity kAway = Activity::away;
constexpr Activity kNight = Activity::night;

class MockLifeMomentsTest : public test::ShelfSceneTest {
protected:
    MockLifeMomentsTest()
    {
        scene = makeScene();
        // The seed, the scripted draws and the wall time are all fixed, so that a failure can be
        // repeated.
        adapter = MockLifeAdapter::create(scene->people(), scene, 7,
            { .random = random,
                .log = [this](const std::string& line) { log.push_back(line); },
                .diary = {},
                .now = [] { return vidar::Date::fromUnixTime(1'800'000'000); } });
        // The first frame refreshes the cards with the simulation stopped (no moment), then the
        // simulation stands still while the gap follows the default time scale.
        adapter->director().setTimescale(0);
        adapter->advance(0);
        adapter->director().setTimescale(10);
    }

    // Rewrites the published snapshots: friend i does activities[i].
    void setActivities(const std::vector<Activity>& activities)
    {
        // The cast lets the test write into the director's own vector, not a copy, so the adapter
        // sees the new activities. They last through emit(), which asks for a moment without
        // advancing the director.
        auto& snapshots = const_cast<std::vector<FriendSnapshot>&>(adapter->director().snapshots());
        // A wrong count must stop here, before the loop writes past the end. The assertion leaves
        // only this helper, not the calling test.
        ASSERT_EQ(snapshots.size(), activities.size());
        for (size_t i = 0; i < activities.size(); ++i)
            snapshots[i].activity = activities[i];
    }
    std::string name(int64_t index) const
    {
        return adapter->director().snapshots()[static_cast<size_t>(index)].name;
    }
    // Counts what the friend sent the owner, matching the kind together with its content: a ❤️
    // does not count as a 🔥. Entries stay in the history from one case to the next, so callers in
    // loops compare with a count taken before.
    size_t received(int64_t friendIndex, const HistoryEntry::Kind& kind) const
    {
        return static_cast<size_t>(std::ranges::count_if(scene->history()->entries(),
            [&](const auto& e) { return !e.mine && e.friendIndex == friendIndex && e.kind == kind; }));
    }
    // Lines that start with another tag, such as "[комната]" or "[together]", are not counted.
    size_t socialLines() const
    {
        return static_cast<size_t>(
            std::ranges::count_if(log, [](const auto& line) { return line.starts_with("[social]"); }));
    }
    // One moment with exactly these draws; all of them must be used.
    void emit(std::initializer_list<double> draws)
    {
        // Replaces the whole script, so draws left by an earlier failure do not leak into this
        // moment. An empty list is for calls that should end before anything is drawn.
        random->draws = draws;
        adapter->emitSocialMoment();
        EXPECT_TRUE(random->draws.empty()) << random->draws.size() << " draws left";
    }
    static HistoryEntry::Kind gesture(PingGesture g)
    {
        return HistoryEntry::Kind::gesture(std::string(g.emoji()), std::string(g.labelRU()));
    }

    std::shared_ptr<test::ScriptedRandom> random = std::make_shared<test::ScriptedRandom>();
    // The adapter's log callback writes here through the fixture pointer. Being declared before
    // the adapter, the vector is destroyed only after the fixture has let go of it.
    std::vector<std::string> log;
    std::shared_ptr<vidar::ShelfSceneView> scene;
    std::shared_ptr<MockLifeAdapter> adapter;
};

TEST_F(MockLifeMomentsTest, TheCardRefreshEndsWithAMoment)
{
    // At time scale 10 the gap is 40 s. The three draws of 0.99 then choose a reaction, the last
    // candidate and the last reaction.
    time.advance(40);
    random->draws = { 0.99, 0.99, 0.99 };
    adapter->advance(0.5);
    // The candidates are collected after the step, because advancing the director may have changed
    // who is active or idle.
    std::vector<int64_t> candidates;
    for (size_t i = 0; i < adapter->director().snapshots().size(); ++i) {
        const auto activity = adapter->director().snapshots()[i].activity;
        if (activity == kActive || activity == kIdle)
            candidates.push_back(static_cast<int64_t>(i));
    }
    ASSERT_FALSE(candidates.empty());
    EXPECT_TRUE(random->draws.empty());
    EXPECT_EQ(log.back(), "[social] " + name(candidates.back()) + " реагирует 😂");
    EXPECT_EQ(adapter->lastSocialAt(), time.now());
}

TEST_F(MockLifeMomentsTest, MomentsKeepTheirGapByTimeScale)
{
    setActivities({ kActive, kActive, kIdle, kAway, kNight });
    struct Case {
        double timescale;
        double gap;
    };
    // The gaps fit 400 divided by the time scale, but not less than 20 s: scale 10 gives 40 and
    // scale 1 gives 400, while 60 would give 6.7 and 100 would give 4, so both stay at 20.
    const Case cases[] = { { 10, 40 }, { 60, 20 }, { 1, 400 }, { 100, 20 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timescale);
        adapter->director().setTimescale(c.timescale);
        time.advance(c.gap);
        const size_t before = socialLines();
        // A bubble of the first starter phrase from the first candidate.
        emit({ 0.6, 0.0, 0.0 });
        EXPECT_EQ(socialLines(), before + 1);
        EXPECT_EQ(log.back(), "[social] " + name(0) + ": «" + vidar::PhraseLibrary::starters().front() + "»");
        EXPECT_EQ(adapter->lastSocialAt(), time.now());

        // Probes both sides of the gap: 0.01 s short of it nothing is drawn or logged, and 0.02 s
        // later, 0.01 s past it, the next moment comes.
        time.advance(c.gap - 0.01);
        emit({});
        EXPECT_EQ(socialLines(), before + 1);
        time.advance(0.02);
        emit({ 0.6, 0.0, 0.0 });
        EXPECT_EQ(socialLines(), before + 2);
    }
}

TEST_F(MockLifeMomentsTest, NobodyToMakeAMomentLeavesTheGapAsItWas)
{
    time.advance(40);
    struct Case {
        const char* what;
        std::vector<Activity> activities;
        std::vector<int64_t> togetherCard;
        std::initializer_list<double> draws;
    };
    const Case cases[] = {
        { "everyone away or asleep", { kAway, kNight, kAway, kNight, kAway }, {}, {} },
        // Friends shown together are no candidates; the room moment's chance is drawn and fails.
        { "everyone on the together card", { kActive, kIdle, kActive, kIdle, kActive }, { 0, 1, 2, 3, 4 },
            { 0.5 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setActivities(c.activities);
        scene->together()->show(c.togetherCard, false);
        emit(c.draws);
        // A try without candidates must not restart the gap. The end of this test relies on that:
        // it makes a moment without moving the clock.
        EXPECT_EQ(adapter->lastSocialAt(), 0);
        EXPECT_EQ(socialLines(), 0u);
    }

    // A friend back at the computer may make one at once.
    scene->together()->show({}, false);
    setActivities({ kAway, kNight, kIdle, kNight, kAway });
    // 0.99 chooses a reaction, the first 0.0 takes friend 2, the only candidate, and the second
    // takes the first reaction.
    emit({ 0.99, 0.0, 0.0 });
    EXPECT_EQ(log.back(), "[social] " + name(2) + " реагирует ❤️");
    EXPECT_EQ(received(2, HistoryEntry::Kind::reaction("❤️")), 1u);
    EXPECT_EQ(adapter->lastSocialAt(), time.now());
}

TEST_F(MockLifeMomentsTest, WhileCollectingNoMomentIsMade)
{
    setActivities({ kActive, kActive, kActive, kActive, kActive });
    adapter->collectingForReprise = true;
    // 4000 s is far beyond the gap, so the silence that follows is due to collecting and not to
    // the clock.
    time.advance(4000);
    emit({});
    scene->together()->show({ 1, 5 }, false);
    emit({});
    // Called directly, past emitSocialMoment, to show that the room moment itself also keeps quiet
    // while collecting.
    adapter->emitRoomMoment();
    EXPECT_TRUE(random->draws.empty());
    EXPECT_EQ(adapter->lastSocialAt(), 0);
    // Entries about friends appearing may already be in the history, so the check is for the
    // absence of other kinds and not for an empty history.
    EXPECT_TRUE(std::ranges::none_of(scene->history()->entries(),
        [](const auto& e) { return !e.kind.template is<HistoryEntry::Kind::Appeared>(); }));
    EXPECT_TRUE(scene->incomingChips().empty());
    EXPECT_TRUE(scene->roomChat().empty());
}

TEST_F(MockLifeMomentsTest, RoomMomentsComeFromACompanion)
{
    setActivities({ kActive, kActive, kActive, kActive, kActive });
    // The owner (index 5) sits with friends 1 and 3.
    scene->together()->show({ 1, 3, 5 }, false);
    const auto& base = vidar::ReactionCatalog::base();
    // The rigs are looked up by friend index. The cast is to a reference, so a rig of another type
    // throws instead of quietly reading as not playing.
    const auto playing = [&](int64_t member) {
        return dynamic_cast<const vidar::KawaiiRig&>(*scene->together()->rigs()[static_cast<size_t>(member)])
            .isPlayingGesture();
    };
    struct Case {
        double k;
        const char* what;
        std::function<bool()> happened;
    };
    // A friend's chip may still be there from the case before, so its presence proves nothing. A
    // new one is recognised by being a different layer object.
    std::shared_ptr<kit::Layer> chipBefore;
    const auto newChip
        = [&] { return scene->incomingChips().contains(3) && scene->incomingChips().at(3) != chipBefore; };
    // The cases share one scene and one chat. The line case expects the chat to hold exactly its
    // own message, so a second case that speaks would need another check, as would the chat size
    // at the end of the test.
    const Case cases[] = {
        { 0.0, "a reaction", [&] { return newChip(); } },
        { 0.5, "a wave", [&] { return newChip() && playing(3); } },
        { 0.9, "a line",
            [&] {
                return scene->roomChat()
                    == std::vector<vidar::RoomMessage> { { 3, vidar::PhraseLibrary::replies().front() } };
            } },
    };
    (void)base;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        time.advance(40);
        chipBefore = scene->incomingChips().contains(3) ? scene->incomingChips().at(3) : nullptr;
        const size_t lines = log.size();
        // The room's chance, the second companion, the kind, the first item.
        emit({ 0.49, 0.6, c.k, 0.0 });
        EXPECT_TRUE(c.happened());
        // Room moments show on the card and in the chat but write no log line, unlike the touches.
        EXPECT_EQ(log.size(), lines);
        EXPECT_EQ(adapter->lastSocialAt(), time.now());
    }

    // Friends shown without the owner: the turn is spent on nothing.
    scene->together()->show({ 1, 3 }, false);
    time.advance(40);
    chipBefore = scene->incomingChips().contains(3) ? scene->incomingChips().at(3) : nullptr;
    emit({ 0.0 });
    // The chance was passed, so the gap restarts even though no companion was found. That differs
    // from a try without candidates, which leaves lastSocialAt alone.
    EXPECT_EQ(adapter->lastSocialAt(), time.now());
    EXPECT_FALSE(newChip());
    EXPECT_EQ(scene->roomChat().size(), 1u);
    EXPECT_EQ(socialLines(), 0u);
}

TEST_F(MockLifeMomentsTest, WithoutListFriendsNoOutsideKnockIsDrawn)
{
    // The precondition of the test: each friend has a card, so there is nobody outside the shelf
    // who could knock.
    ASSERT_EQ(scene->people()->friendCount(), scene->cardCount());
    setActivities({ kActive, kAway, kAway, kAway, kAway });
    time.advance(40);
    // r, the friend and the gesture only: no chance of a knock through the new-slot card.
    emit({ 0.1, 0.0, 0.0 });
    EXPECT_EQ(received(0, gesture(PingGesture::wave)), 1u);
    EXPECT_FALSE(scene->newSlot().current().has_value());
    EXPECT_FALSE(scene->panels().newCard);
}

TEST_F(MockLifeMomentsTest, AnOutsideKnockShowsTheListFriendOnTheNewSlotCard)
{
    core::Uuid ann {};
    ann.data[15] = 0x42;
    scene->setListFriends({ { .name = "Аня",
        .handle = "@ann",
        .tagline = std::nullopt,
        .tags = {},
        .presetStep = 2,
        .nowText = "",
        .alive = true,
        .userId = ann,
        .isBot = false } });
    setActivities({ kActive, kAway, kAway, kAway, kAway });
    time.advance(40);
    // The outside chance, the first list friend, a reaction, the second reaction.
    emit({ 0.05, 0.0, 0.0, 0.4 });
    const auto& shown = scene->newSlot().current();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->friendUserId, ann);
    // The index is the first one past the cards, so it names no friend on the shelf. The user id
    // is what tells who knocked.
    EXPECT_EQ(shown->friendIndex, scene->cardCount());
    EXPECT_EQ(shown->kind, HistoryEntry::Kind::reaction("🔥"));
    // The moment is in the history under the id the card reads when it is clicked.
    ASSERT_TRUE(shown->eventId.has_value());
    const auto entry = scene->history()->entry(*shown->eventId);
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->friendUserId, ann);
    EXPECT_TRUE(scene->panels().newCard);
    // The new-slot chip is kept under the key -100, which cannot collide with a friend's index.
    EXPECT_TRUE(scene->incomingChips().contains(-100));
    EXPECT_EQ(log.back(), "[social] внекруговой Аня стучится → слот New");
}

TEST_F(MockLifeMomentsTest, KnockOnTheOwnersClosedRoom)
{
    // Friend 1 is in the owner's room; 0 and 2 are candidates, 3 and 4 are away.
    setActivities({ kActive, kActive, kIdle, kAway, kNight });
    scene->together()->show({ 1, 5 }, false);
    scene->people()->openOwnerRoom(
        vidar::ShelfSceneView::OwnerRoom { vidar::TogetherActivity::work, "созвон", false, {} });
    time.advance(40);
    // The room moment fails, r knocks, the second of the pool knocks.
    emit({ 0.5, 0.17, 0.6 });
    const auto knocks = [&] {
        return std::ranges::count_if(
            scene->history()->entries(), [](const HistoryEntry& e) { return e.kind.isRoomKnock(); });
    };
    EXPECT_EQ(knocks(), 1);
    EXPECT_EQ(scene->history()->entries().back().kind, HistoryEntry::Kind::roomKnock("созвон"));
    EXPECT_EQ(scene->history()->entries().back().friendIndex, 2);
    EXPECT_EQ(log.back(), "[комната] " + name(2) + " стучится в закрытую дверь");

    // At 0.18, with the door open or without a room of the owner's, a gesture comes instead.
    struct Case {
        const char* what;
        double r;
        bool openDoor;
        bool ownRoom;
    };
    // Each case breaks one condition of a knock: the draw under 0.18, the closed door, or the
    // owner's room. The together card still shows the owner throughout, so the room's chance is
    // drawn first each time.
    const Case cases[] = {
        { "r at the edge", 0.18, false, true },
        { "open door", 0.0, true, true },
        { "a pair", 0.0, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Closes the room left by the step before, so that the pair case really has none.
        scene->people()->closeOwnerRoom();
        if (c.ownRoom)
            scene->people()->openOwnerRoom(vidar::ShelfSceneView::OwnerRoom {
                vidar::TogetherActivity::work, std::nullopt, c.openDoor, {} });
        time.advance(40);
        const size_t gestures = received(0, gesture(PingGesture::wave));
        emit({ 0.5, c.r, 0.0, 0.0 });
        EXPECT_EQ(received(0, gesture(PingGesture::wave)), gestures + 1);
        EXPECT_EQ(knocks(), 1);
    }
}

TEST_F(MockLifeMomentsTest, TwoFriendsSitDownTogether)
{
    setActivities({ kActive, kIdle, kActive, kAway, kActive });
    time.advance(40);
    // r, the shuffle of four candidates (only the last step swaps the first two), the activity, the
    // door.
    emit({ 0.19, 0.99, 0.99, 0.0, 0.99, 0.4 });
    EXPECT_EQ(scene->together()->members(), (std::vector<int64_t> { 1, 0 }));
    ASSERT_TRUE(scene->shownRoom());
    EXPECT_TRUE(scene->shownRoom()->openDoor);
    EXPECT_EQ(scene->shownRoom()->activity, vidar::TogetherActivity::coffeeBreak);
    EXPECT_EQ(scene->shownRoom()->label, std::nullopt);
    EXPECT_EQ(scene->shownRoom()->roomId, std::nullopt);
    EXPECT_EQ(log.back(), "[social] together: " + name(1) + " и " + name(0) + " · на Coffee Break");
    // The simulation holds a friends' pair for 24 s.
    time.advance(23.9);
    EXPECT_FALSE(scene->together()->members().empty());
    time.advance(0.1);
    EXPECT_TRUE(scene->together()->members().empty());

    struct Case {
        const char* what;
        std::vector<Activity> activities;
        bool ownerTogether;
    };
    // The first case has too few candidates for a pair. The second still has 1, 2 and 4 free, so
    // only the owner's being together stands in the way.
    const Case cases[] = {
        { "one candidate", { kAway, kIdle, kAway, kAway, kNight }, false },
        { "the owner together", { kActive, kIdle, kActive, kAway, kActive }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setActivities(c.activities);
        const auto shown = c.ownerTogether ? std::vector<int64_t> { 0, 5 } : std::vector<int64_t> {};
        scene->together()->show(shown, false);
        time.advance(40);
        // With the owner on the card the room's chance comes first and needs a failing 0.5. The
        // rest is the same in both lists: r, the friend and the gesture.
        const std::initializer_list<double> withRoom = { 0.5, 0.0, 0.0, 0.0 };
        const std::initializer_list<double> alone = { 0.0, 0.0, 0.0 };
        emit(c.ownerTogether ? withRoom : alone);
        // No friends' session was staged: a touch instead.
        EXPECT_EQ(scene->together()->members(), shown);
        EXPECT_EQ(log.back().find("пингует 👋 wave") != std::string::npos, true) << log.back();
    }
}

TEST_F(MockLifeMomentsTest, TheHostOfAStagedClosedRoomAnswersTheOwnersKnock)
{
    setActivities({ kActive, kIdle, kActive, kAway, kActive });
    time.advance(40);
    // A pair behind a closed door: r, the shuffle, the activity (coffee break), the door.
    emit({ 0.19, 0.99, 0.99, 0.0, 0.99, 0.99 });
    ASSERT_TRUE(scene->shownRoom());
    ASSERT_FALSE(scene->shownRoom()->openDoor);
    ASSERT_EQ(scene->togetherWord(), "постучаться");

    // The owner knocks with the word under the card; the host opens after 2 s.
    random->draws = { 0.5, 0.0 };
    scene->panels().togetherEnd->onTap();
    EXPECT_EQ(scene->studioNotice(), "постучались в «Coffee Break»");
    time.advance(2);
    EXPECT_TRUE(random->draws.empty());
    EXPECT_EQ(scene->together()->members(), (std::vector<int64_t> { 1, 0, 5 }));
    EXPECT_EQ(log.back(), "[комната] дверь открыли — вошёл");
    // Friends on the together card are no candidates. Ending the session frees 0 and 1, so the
    // same draws stage the same kind of room again.
    scene->endTogether();

    // Another closed room whose host keeps the door shut.
    time.advance(40);
    emit({ 0.19, 0.99, 0.99, 0.0, 0.99, 0.99 });
    ASSERT_TRUE(scene->shownRoom());
    random->draws = { 0.9, 0.0 };
    scene->panels().togetherEnd->onTap();
    time.advance(2);
    EXPECT_TRUE(random->draws.empty());
    EXPECT_FALSE(scene->isOwnerTogether());
    EXPECT_EQ(scene->studioNotice(), "в этот раз не открыли");
}

TEST_F(MockLifeMomentsTest, TouchesByTheDraw)
{
    // One candidate: friend 3.
    setActivities({ kAway, kNight, kAway, kActive, kAway });
    const std::string who = name(3);
    struct Case {
        double r;
        std::string line;
        HistoryEntry::Kind kind;
    };
    const std::string starter = vidar::PhraseLibrary::starters().back();
    // The values sit on both sides of the edges: below 0.55 a gesture, from 0.55 to below 0.78 a
    // phrase, from 0.78 a reaction. With a single candidate even 0.0 gives a gesture, since two
    // friends are needed to sit down together.
    const Case cases[] = {
        { 0.0, "[social] " + who + " пингует 👋 wave", gesture(PingGesture::wave) },
        { 0.5499, "[social] " + who + " пингует 👋 wave", gesture(PingGesture::wave) },
        { 0.55, "[social] " + who + ": «" + starter + "»", HistoryEntry::Kind::bubble(starter) },
        { 0.7799, "[social] " + who + ": «" + starter + "»", HistoryEntry::Kind::bubble(starter) },
        { 0.78, "[social] " + who + " реагирует 😂", HistoryEntry::Kind::reaction("😂") },
        { 0.999, "[social] " + who + " реагирует 😂", HistoryEntry::Kind::reaction("😂") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.r);
        time.advance(40);
        const size_t before = received(3, c.kind);
        // The gesture's first item, the phrase's and the reaction's last.
        emit({ c.r, 0.5, c.kind.is<HistoryEntry::Kind::Gesture>() ? 0.0 : 0.9999 });
        EXPECT_EQ(log.back(), c.line);
        EXPECT_EQ(received(3, c.kind), before + 1);
    }
}

TEST_F(MockLifeMomentsTest, TheReprisePlaysTheLastThreeOneAfterAnother)
{
    // Friends come and go while the owner is away: their returns are collected.
    adapter->collectingForReprise = true;
    adapter->director().setTimescale(600);
    // The step limit ends the loop even if too few friends return, and the assertion below then
    // reports it. Five are required so that at least two older moments are left out of the replay.
    for (int i = 0; i < 4000 && adapter->missedMoments().size() < 5; ++i)
        adapter->advance(0.5);
    ASSERT_GE(adapter->missedMoments().size(), 5u);
    // Copied first, because replayMissed() empties the list.
    const auto missed = adapter->missedMoments();
    const std::vector<std::pair<int64_t, std::string>> owed(missed.end() - 3, missed.end());
    adapter->director().setTimescale(0);

    adapter->replayMissed();
    EXPECT_TRUE(adapter->missedMoments().empty());
    EXPECT_TRUE(adapter->collectingForReprise);
    EXPECT_EQ(log.back(), "[реприза] доигрываем 3 момент(а)");

    // Lists the senders of 👋 in the history, a friend once per wave. Sorting makes the comparison
    // independent of the order in which the history keeps them.
    auto waves = [&] {
        std::vector<int64_t> from;
        for (const auto& e : scene->history()->entries()) {
            if (e.kind == HistoryEntry::Kind::reaction("👋"))
                from.push_back(e.friendIndex);
        }
        std::ranges::sort(from);
        return from;
    };
    // The moments are due at 1.2, 2.4 and 3.6 s. This stops at 1.19, and the steps in the loop
    // reach 1.21, 2.41 and 3.61, each just past one of them.
    time.advance(1.19);
    EXPECT_TRUE(waves().empty());
    std::vector<int64_t> expected;
    for (size_t k = 0; k < owed.size(); ++k) {
        SCOPED_TRACE(k);
        time.advance(k == 0 ? 0.02 : 1.2);
        expected.push_back(owed[k].first);
        std::ranges::sort(expected);
        EXPECT_EQ(waves(), expected);
    }

    // Nothing owed: no line.
    const size_t lines = log.size();
    adapter->replayMissed();
    EXPECT_EQ(log.size(), lines);
}

TEST_F(MockLifeMomentsTest, DebugRepriseStagesThreeFixedMoments)
{
    adapter->debugReprise();
    EXPECT_EQ(log.back(), "[реприза] доигрываем 3 момент(а)");
    EXPECT_TRUE(adapter->missedMoments().empty());
    struct Step {
        double at;
        int64_t friendIndex;
        std::string emoji;
    };
    const Step steps[] = { { 1.2, 0, "👋" }, { 2.4, 2, "❤️" }, { 3.6, 3, "🔥" } };
    double now = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.emoji);
        // Stops 0.01 s before the step and then goes 0.01 s past it. For the second step that is
        // 2.4 - 1.21 - 0.01 = 1.18, which brings the clock to 2.39.
        time.advance(step.at - now - 0.01);
        EXPECT_EQ(received(step.friendIndex, HistoryEntry::Kind::reaction(step.emoji)), 0u);
        time.advance(0.02);
        now = step.at + 0.01;
        EXPECT_EQ(received(step.friendIndex, HistoryEntry::Kind::reaction(step.emoji)), 1u);
    }

    // Once the adapter is gone, a staged reprise plays nothing.
    adapter->debugReprise();
    // The scene outlives the adapter, so the history can still be read. 4 s covers all three
    // steps, and the count of 1 is the wave from the first staging.
    adapter.reset();
    time.advance(4);
    EXPECT_EQ(received(0, HistoryEntry::Kind::reaction("👋")), 1u);
}

TEST_F(MockLifeMomentsTest, AnIncomingFriendInvitationComesOnce)
{
    adapter->sendIncomingInvite();
    ASSERT_EQ(scene->incomingInvites().size(), 1u);
    EXPECT_EQ(scene->incomingInvites().front().id, 5000);
    EXPECT_EQ(scene->incomingInvites().front().name, "Юки");
    EXPECT_EQ(scene->incomingInvites().front().handle, "@yuki");
    EXPECT_EQ(log.back(), "[friend] входящее приглашение от Юки");
    EXPECT_EQ(adapter->nextInviteId(), 5001);
    EXPECT_TRUE(adapter->incomingPool().empty());

    // The pool held one person and is now empty, so a second call adds nothing, logs nothing and
    // uses up no id.
    const size_t lines = log.size();
    adapter->sendIncomingInvite();
    EXPECT_EQ(scene->incomingInvites().size(), 1u);
    EXPECT_EQ(log.size(), lines);
    EXPECT_EQ(adapter->nextInviteId(), 5001);
}

TEST_F(MockLifeMomentsTest, AnIncomingTogetherInvitationComesFromAnActiveFriend)
{
    // Idle friends are not asked; nothing is drawn.
    setActivities({ kIdle, kIdle, kAway, kIdle, kNight });
    // The shelf writes every invitation it takes to the history, waiting for an answer.
    auto invitations = [&](std::optional<int64_t> from = std::nullopt, std::string_view text = {}) {
        return std::ranges::count_if(scene->history()->entries(), [&](const vidar::HistoryEntry& e) {
            const auto* invite = std::get_if<vidar::HistoryEntry::Kind::TogetherInvite>(&e.kind.value());
            return invite && (!from || (e.friendIndex == *from && invite->activity == text));
        });
    };
    adapter->sendIncomingTogetherInvite();
    EXPECT_TRUE(random->draws.empty());
    EXPECT_EQ(invitations(), 0);

    // Friend 1 sits on the together card; only friend 3 is left.
    setActivities({ kIdle, kActive, kAway, kActive, kNight });
    scene->together()->show({ 1, 4 }, false);
    // With friend 3 the only one left, the draws can change the text of the invitation but not its
    // sender.
    random->draws = { 0.9, 0.5 };
    adapter->sendIncomingTogetherInvite();
    EXPECT_TRUE(random->draws.empty());
    EXPECT_EQ(invitations(3, "кофе"), 1);
    EXPECT_EQ(scene->togetherInvitations().bannered()->friendIndex, 3);
    EXPECT_EQ(log.back(), "[together] входящий инвайт от " + name(3) + ": кофе");

    // The owner together: nothing.
    scene->together()->show({ 0, 5 }, false);
    adapter->sendIncomingTogetherInvite();
    EXPECT_EQ(invitations(), 1);
}

} // namespace
