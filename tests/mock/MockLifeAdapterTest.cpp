#include "mock/MockLifeAdapter.h"

#include "ScriptedRandom.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "model/PhraseLibrary.h"
#include "rig/KawaiiRig.h"
#include "rig/MiniStripView.h"
#include "shelf/ShelfSceneFixture.h"
#include "together/TogetherCardView.h"

#include <algorithm>
#include <deque>
#include <set>

namespace {

using vidar::FriendSnapshot;
using vidar::MockLifeAdapter;
using vidar::VitalMode;

using test::ScriptedRandom;

class MockLifeAdapterTest : public test::ShelfSceneTest {
protected:
    MockLifeAdapterTest()
    {
        scene = makeScene();
        adapter = MockLifeAdapter::create(scene->people(), scene, 7,
            { .random = random,
                .log = [this](const std::string& line) { log.push_back(line); },
                .diary = {},
                .now = [] { return vidar::Date::fromUnixTime(1'800'000'000); } });
    }

    // Freezes the simulation at its first step so that who is active stays put; a stopped simulation
    // makes no social moments either.
    void settle()
    {
        adapter->director().setTimescale(0);
        adapter->advance(0);
    }
    std::optional<int64_t> firstWith(bool active) const
    {
        const auto& snapshots = adapter->director().snapshots();
        for (size_t i = 0; i < snapshots.size(); ++i) {
            if ((snapshots[i].activity == FriendSnapshot::Activity::active) == active)
                return static_cast<int64_t>(i);
        }
        return std::nullopt;
    }
    // Makes friend i active or not, whatever the simulation says, by rewriting its snapshot.
    void setActive(int64_t index, bool active)
    {
        auto& snapshot
            = const_cast<FriendSnapshot&>(adapter->director().snapshots()[static_cast<size_t>(index)]);
        snapshot.activity = active ? FriendSnapshot::Activity::active : FriendSnapshot::Activity::idle;
    }
    // The friends' touches that reached the shelf, as their history entries.
    size_t received(int64_t friendIndex, const vidar::HistoryEntry::Kind& kind) const
    {
        return static_cast<size_t>(std::ranges::count_if(scene->history()->entries(),
            [&](const auto& e) { return !e.mine && e.friendIndex == friendIndex && e.kind == kind; }));
    }
    size_t receivedGestures() const
    {
        return static_cast<size_t>(std::ranges::count_if(scene->history()->entries(), [](const auto& e) {
            return !e.mine && e.kind.template is<vidar::HistoryEntry::Kind::Gesture>();
        }));
    }
    static vidar::HistoryEntry::Kind gesture(vidar::PingGesture g)
    {
        return vidar::HistoryEntry::Kind::gesture(std::string(g.emoji()), std::string(g.labelRU()));
    }
    static vidar::HistoryEntry::Kind bubble(const std::string& text)
    {
        return vidar::HistoryEntry::Kind::bubble(text);
    }

    std::shared_ptr<ScriptedRandom> random = std::make_shared<ScriptedRandom>();
    std::vector<std::string> log;
    std::shared_ptr<vidar::ShelfSceneView> scene;
    std::shared_ptr<MockLifeAdapter> adapter;
};

TEST_F(MockLifeAdapterTest, StartGivesIdentitiesProfilesAndCandidates)
{
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "[mock] seed=7 timescale=10.0×");
    const auto& people = *scene->people();
    std::vector<vidar::FriendProfile> profiles;
    for (const auto& slot : people.slots())
        profiles.push_back(slot.profile);
    EXPECT_EQ(profiles, MockLifeAdapter::friendProfiles());
    std::vector<std::string> handles;
    for (const auto& candidate : scene->friendCandidates()) {
        handles.push_back(candidate.handle);
        EXPECT_EQ(candidate.relation, "none");
    }
    EXPECT_EQ(handles, (std::vector<std::string> { "@sam", "@nina", "@kai", "@rosa", "@den", "@aya" }));
    ASSERT_EQ(people.friendIds().size(), 5u);
    EXPECT_EQ(core::lowercaseString(*people.friendIds()[3]), "00000000-0000-4000-8000-000000000003");
    EXPECT_EQ(people.circleOrder().size(), 5u);
    EXPECT_TRUE(scene->onInviteCandidate);
    EXPECT_TRUE(scene->onSendRoomBubble);
}

TEST_F(MockLifeAdapterTest, FirstFrameRefreshesThenEveryHalfSecondWhateverTheRate)
{
    // In compact mode every card refresh refills the mini strip: a frame refreshed the cards when the
    // strip, emptied before it, is full again after it.
    vidar::AppSettings compact;
    compact.compact = true;
    auto shelf = makeScene(5, compact);
    auto mock
        = MockLifeAdapter::create(shelf->people(), shelf, 7, { .random = random, .log = {}, .diary = {} });
    mock->director().setTimescale(0);
    auto refreshed = [&](double dt) {
        shelf->panels().miniStrip->configure({}, {}, std::nullopt);
        mock->advance(dt);
        return !shelf->panels().miniStrip->order().empty();
    };
    EXPECT_TRUE(refreshed(1.0 / 60));
    EXPECT_EQ(shelf->slots()[0].name, mock->director().snapshots()[0].name);

    struct Case {
        double dt;
        int frames;
        size_t expected;
    };
    // 30 steps of 1/60 fall a hair short of 0.5 in floating point, and remainders are dropped.
    const Case cases[] = { { 1.0 / 60, 62, 2 }, { 1.0 / 3, 6, 3 }, { 0.5, 4, 4 }, { 1.0 / 24, 48, 4 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        size_t refreshes = 0;
        for (int i = 0; i < c.frames; ++i)
            refreshes += refreshed(c.dt) ? 1 : 0;
        EXPECT_EQ(refreshes, c.expected);
    }
}

TEST_F(MockLifeAdapterTest, CardStateMapping)
{
    const vidar::Date now { 1000 };
    struct Case {
        FriendSnapshot::Activity activity;
        double minutesAway;
        VitalMode mode;
        double dim;
        bool headphones;
    };
    const Case cases[] = {
        { FriendSnapshot::Activity::active, 0, VitalMode::awake(1.0), 0, true },
        { FriendSnapshot::Activity::idle, 0, VitalMode::awake(0.7), 0, false },
        { FriendSnapshot::Activity::away, 6.9, VitalMode::awake(0.6), 0, false },
        { FriendSnapshot::Activity::away, 7, VitalMode::dozing(), 0.45, false },
        { FriendSnapshot::Activity::night, 0, VitalMode::night(), 1.0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.activity.rawValue()) + " " + std::to_string(c.minutesAway));
        FriendSnapshot snapshot { .name = "Аня",
            .activity = c.activity,
            .now = vidar::AppCategory::coding,
            .music = true,
            .minutesAway = c.minutesAway,
            .appeared = true,
            .status = "кофе",
            .statusAgeMinutes = 3 };
        const auto state = MockLifeAdapter::cardState(snapshot, false, now);
        const auto expected = vidar::CardState { .name = "Аня",
            .mode = c.mode,
            .now = vidar::AppCategory::coding,
            .headphones = c.headphones,
            .dim = c.dim,
            .status = "кофе",
            .nowUpdatedAt = now - 180 };
        EXPECT_EQ(state, expected);
    }
    FriendSnapshot silent { .name = "Б" };
    EXPECT_FALSE(MockLifeAdapter::cardState(silent, true, now).nowUpdatedAt.has_value());
    EXPECT_TRUE(MockLifeAdapter::cardState(silent, true, now).appeared);
}

TEST_F(MockLifeAdapterTest, EveryAppearedPulseReachesOneRefreshOrTheRepriseList)
{
    for (const bool away : { false, true }) {
        SCOPED_TRACE(away ? "owner away" : "owner here");
        auto shelf = makeScene();
        auto mock = MockLifeAdapter::create(
            shelf->people(), shelf, 11, { .random = random, .log = {}, .diary = {}, .now = [] {
                                             return vidar::Date::fromUnixTime(1'800'000'000);
                                         } });
        mock->collectingForReprise = away;
        // The first refresh that finds a friend near the computer makes a reaction; the clock does not
        // move, so no other moment follows.
        random->draws = { 0.99, 0.0, 0.0 };
        // Ten simulated minutes a second in frames of an eighth: the first frame refreshes, then every
        // fourth, and pulses come on the frames between. A friend pulsing twice within one refresh
        // counts once.
        mock->director().setTimescale(600);
        size_t pulses = 0;
        std::set<size_t> window;
        for (int frame = 0; frame < 1 + 4 * 1000; ++frame) {
            mock->advance(0.125);
            const auto& snapshots = mock->director().snapshots();
            for (size_t i = 0; i < snapshots.size(); ++i) {
                if (snapshots[i].appeared)
                    window.insert(i);
            }
            if (frame % 4 == 0) {
                pulses += window.size();
                window.clear();
            }
        }
        ASSERT_GT(pulses, 0u);
        size_t appeared = 0;
        for (const auto& entry : shelf->history()->entries())
            appeared += entry.kind.is<vidar::HistoryEntry::Kind::Appeared>() ? 1 : 0;
        EXPECT_EQ(appeared, away ? 0 : pulses);
        EXPECT_EQ(mock->missedMoments().size(), away ? pulses : 0);
        for (const auto& moment : mock->missedMoments())
            EXPECT_EQ(moment.second, "👋");
    }
}

TEST_F(MockLifeAdapterTest, ReplyRuleAnswersActiveFriendsWithChanceAndDelay)
{
    settle();
    setActive(1, true);
    setActive(2, false);

    // Not active: no draw, no answer.
    scene->onSendGesture(2, vidar::PingGesture::wave);
    EXPECT_TRUE(random->draws.empty());

    // Active, chance fails at 0.7.
    random->draws = { 0.7 };
    scene->onSendGesture(1, vidar::PingGesture::wave);
    time.advance(10);
    EXPECT_EQ(receivedGestures(), 0u);

    // Active, chance holds; delay U(1.2, 4.0) with 0.5 gives 2.6 s.
    random->draws = { 0.69, 0.5 };
    scene->onSendGesture(1, vidar::PingGesture::peace);
    time.advance(2.5);
    EXPECT_EQ(receivedGestures(), 0u);
    time.advance(0.2);
    EXPECT_EQ(received(1, gesture(vidar::PingGesture::peace)), 1u);
    EXPECT_EQ(log.back(), "[reply] " + adapter->director().snapshots()[1].name + " ответил тем же");

    // A reaction comes back the same; a bubble comes back as a reply phrase drawn when it fires.
    random->draws = { 0.0, 0.0 };
    scene->onReplyReaction(1, "🔥");
    time.advance(1.2);
    EXPECT_EQ(received(1, vidar::HistoryEntry::Kind::reaction("🔥")), 1u);
    // The answer plays on the friend's card: a fresh chip pops over it (the gesture's has expired).
    time.advance(0.15);
    ASSERT_TRUE(scene->incomingChips().contains(1));
    EXPECT_EQ(scene->incomingChips().at(1)->animation("out"), nullptr);
    EXPECT_TRUE(scene->cards()[1]->chipWrappers().contains(1));
    random->draws = { 0.0, 1.0 };
    scene->onSendBubble(1, "привет");
    random->draws.push_back(0.0);
    time.advance(4.0);
    EXPECT_EQ(received(1, bubble(vidar::PhraseLibrary::replies().front())), 1u);

    // The friend stops being active before the answer: dropped.
    random->draws = { 0.0, 1.0 };
    scene->onSendGesture(1, vidar::PingGesture::knock);
    setActive(1, false);
    time.advance(5);
    EXPECT_EQ(received(1, gesture(vidar::PingGesture::knock)), 0u);
}

TEST_F(MockLifeAdapterTest, TogetherRule)
{
    settle();
    setActive(0, true);
    setActive(3, false);
    const auto name = [&](size_t i) { return adapter->director().snapshots()[i].name; };

    random->draws = { 0.77, 0.0 };
    scene->requestTogether(0, vidar::TogetherActivity::coffee, std::nullopt);
    time.advance(1.5);
    EXPECT_TRUE(scene->isOwnerTogether());
    EXPECT_TRUE(scene->isPaired(0));
    EXPECT_FALSE(scene->people()->pendingInvite());
    EXPECT_EQ(log.back(), "[together] " + name(0) + " согласился: кофе");
    scene->leaveTogether();

    // Not active: no chance drawn, always declined with a decline phrase.
    random->draws = { 1.0, 0.0 };
    scene->requestTogether(3, vidar::TogetherActivity::study, std::nullopt);
    ASSERT_TRUE(scene->people()->pendingInvite());
    time.advance(4.0);
    EXPECT_FALSE(scene->people()->pendingInvite());
    // The request's note made way for the friend's answer.
    ASSERT_TRUE(scene->cardNotes().contains(3));
    EXPECT_TRUE(
        std::holds_alternative<vidar::ShelfSceneView::CardNote::Chat>(scene->cardNotes().at(3).value));
    EXPECT_TRUE(scene->together()->members().empty());
    EXPECT_EQ(received(3, bubble(vidar::PhraseLibrary::declines().front())), 1u);
    EXPECT_EQ(log.back(), "[together] " + name(3) + " не может сейчас");

    // An index without a simulated friend is declined without a diary line.
    const auto lines = log.size();
    random->draws = { 0.0, 0.0 };
    scene->onRequestTogether(7, vidar::TogetherActivity::work);
    time.advance(1.5);
    EXPECT_TRUE(scene->together()->members().empty());
    EXPECT_EQ(log.size(), lines);
}

TEST_F(MockLifeAdapterTest, KnockRule)
{
    settle();
    // With the hub open every notice lands there; each case starts with none shown.
    scene->panels().togetherHub->show({ 0, 0 });
    auto notice = [&] {
        const auto& hub = *scene->panels().togetherHub;
        return hub.noticeBox()->isHidden() ? std::string() : hub.notice()->text();
    };
    // A closed friends' room as the simulation stages it: no room id.
    auto showClosedRoom = [&] {
        scene->startRoom({ 1, 2 }, vidar::TogetherActivity::work, std::nullopt, std::nullopt, std::nullopt,
            false, std::nullopt, 24);
    };

    // Opened, but the room was gone by the answer: the notice.
    showClosedRoom();
    random->draws = { 0.5, 0.0 };
    ASSERT_TRUE(scene->knockRoom());
    EXPECT_EQ(notice(), "постучались в «работать»");
    scene->endTogether();
    time.advance(2);
    EXPECT_FALSE(scene->isOwnerTogether());
    EXPECT_EQ(notice(), "в этот раз не открыли");
    scene->panels().togetherHub->showNotice("");

    // Not opened: the notice without trying.
    showClosedRoom();
    random->draws = { 0.7, 0.0 };
    ASSERT_TRUE(scene->knockRoom());
    time.advance(2);
    EXPECT_FALSE(scene->isOwnerTogether());
    EXPECT_EQ(notice(), "в этот раз не открыли");
    scene->panels().togetherHub->showNotice("");

    // Opened: the owner walks into the closed room.
    random->draws = { 0.5, 0.0 };
    ASSERT_TRUE(scene->knockRoom());
    time.advance(2);
    EXPECT_EQ(scene->together()->members(), (std::vector<int64_t> { 1, 2, 5 }));
    EXPECT_EQ(log.back(), "[комната] дверь открыли — вошёл");
    EXPECT_EQ(notice(), "постучались в «работать»");
    scene->endTogether();
    scene->panels().togetherHub->showNotice("");

    // The owner went into a pair meanwhile: nothing.
    showClosedRoom();
    random->draws = { 0.0, 1.0 };
    ASSERT_TRUE(scene->knockRoom());
    scene->panels().togetherHub->showNotice("");
    scene->acceptTogether(3, vidar::TogetherActivity::coffee, std::nullopt);
    time.advance(6);
    EXPECT_EQ(scene->together()->members(), (std::vector<int64_t> { 5, 3 }));
    EXPECT_EQ(notice(), "");
}

TEST_F(MockLifeAdapterTest, RoomInvitationRule)
{
    settle();
    setActive(0, true);
    setActive(1, true);
    setActive(2, false);
    const auto name = [&](size_t i) { return adapter->director().snapshots()[i].name; };
    const auto members = [&] { return scene->together()->members(); };

    // Friend 0 joins (and later leaves), friend 1 declines, friend 2 never answers; 9 is no shelf slot
    // and is never invited.
    random->draws = { 0.0, 0.0, /* 0 */ 0.75, 1.0, /* 1 */ 1.0 /* 2 */ };
    ASSERT_TRUE(scene->createRoom(vidar::TogetherActivity::work, std::nullopt, { 0, 1, 2, 9 }, true));
    EXPECT_TRUE(random->draws.empty());
    random->draws = { 0.3, 0.0 }; // leaves, after 40 s
    time.advance(1.5);
    EXPECT_EQ(members(), (std::vector<int64_t> { 5, 0 }));
    EXPECT_TRUE(std::ranges::find(log, "[комната] " + name(0) + " зашёл") != log.end());
    random->draws = { 0.0 }; // the decline phrase
    time.advance(3.5);
    EXPECT_EQ(scene->people()->ownerRoom()->invited, (std::vector<int64_t> { 2 }));
    // The together note gave way to the friend's answer.
    EXPECT_TRUE(
        std::holds_alternative<vidar::ShelfSceneView::CardNote::Chat>(scene->cardNotes().at(1).value));
    EXPECT_EQ(received(1, bubble(vidar::PhraseLibrary::declines().front())), 1u);
    EXPECT_EQ(log.back(), "[комната] " + name(1) + " не может сейчас");
    time.advance(40);
    EXPECT_EQ(members(), (std::vector<int64_t> { 5 }));
    EXPECT_EQ(log.back(), "[комната] " + name(0) + " вышел");
    // Friend 2 is still invited and never came.
    EXPECT_EQ(scene->people()->ownerRoom()->invited, (std::vector<int64_t> { 2 }));
    EXPECT_TRUE(scene->cardNotes().contains(2));

    // More guests only while the owner has a room of their own; not together at the end: nothing.
    const auto room = scene->people()->ownerRoom();
    scene->people()->closeOwnerRoom();
    scene->onInviteMoreToRoom({ 0 });
    EXPECT_TRUE(random->draws.empty());
    scene->people()->openOwnerRoom(*room);
    random->draws = { 0.0, 0.0 };
    scene->onInviteMoreToRoom({ 0 });
    scene->endTogether();
    time.advance(5);
    EXPECT_TRUE(members().empty());
    EXPECT_EQ(std::ranges::count(log, "[комната] " + name(0) + " зашёл"), 1);
}

TEST_F(MockLifeAdapterTest, InRoomReplies)
{
    settle();
    // Not together: nothing drawn.
    scene->onSendRoomReaction("🎉");
    EXPECT_TRUE(random->draws.empty());

    scene->together()->show({ 1, 3, 5 }, false);
    random->draws = { 0.6, 0.5, 0.0 }; // picks the second companion, chance holds, 1.2 s
    scene->onSendRoomGesture(vidar::PingGesture::salute);
    time.advance(1.2);
    ASSERT_TRUE(scene->incomingChips().contains(3));
    const auto saluteChip = scene->incomingChips().at(3);

    random->draws = { 0.0, 0.6 }; // chance fails
    scene->onSendRoomReaction("🎉");
    time.advance(4);
    EXPECT_FALSE(scene->incomingChips().contains(1));
    EXPECT_EQ(scene->incomingChips().at(3), saluteChip);

    random->draws = { 0.0, 0.0, 1.0 }; // friend 1, 4 s; they leave before it fires
    scene->onSendRoomBubble("всем привет");
    scene->together()->show({ 3, 5 }, false);
    time.advance(5);
    EXPECT_TRUE(scene->roomChat().empty());
}

TEST_F(MockLifeAdapterTest, FriendInvitation)
{
    settle();
    // Declined: the candidate stays and a second invitation meanwhile is ignored.
    random->draws = { 0.85, 0.0 };
    scene->onInviteCandidate("@nina");
    EXPECT_EQ(scene->people()->pendingFriendHandle(), "@nina");
    scene->onInviteCandidate("@kai");
    ASSERT_TRUE(adapter->pendingCandidate().has_value());
    EXPECT_EQ(adapter->pendingCandidate()->handle, "@nina");
    EXPECT_EQ(scene->people()->pendingFriendHandle(), "@nina");
    time.advance(2);
    EXPECT_FALSE(scene->people()->pendingFriendHandle().has_value());
    EXPECT_TRUE(scene->people()->addedFriends().empty());
    EXPECT_EQ(log.back(), "[friend] @nina не сейчас");
    // The owner hears it too, not only the log.
    EXPECT_EQ(scene->studioNotice(), "Нина — не сейчас");
    EXPECT_FALSE(adapter->pendingCandidate().has_value());
    EXPECT_EQ(adapter->outgoingPool().size(), 6u);

    // Unknown handles are ignored.
    adapter->inviteCandidate("@nobody");
    EXPECT_FALSE(adapter->pendingCandidate().has_value());

    // Accepted: added as a list friend and gone from the pool.
    random->draws = { 0.84, 1.0 };
    adapter->inviteCandidate("@nina");
    time.advance(5);
    ASSERT_EQ(scene->people()->addedFriends().size(), 1u);
    const auto& added = scene->people()->addedFriends().front();
    EXPECT_EQ(added.name, "Нина");
    EXPECT_EQ(added.profile.handle, "@nina");
    EXPECT_EQ(added.presetStep, 11);
    EXPECT_EQ(added.nowText, "на месте");
    EXPECT_TRUE(added.alive);
    EXPECT_EQ(added.userId, vidar::ShelfSceneView::syntheticListFriendId("@nina"));
    EXPECT_FALSE(scene->people()->pendingFriendHandle().has_value());
    EXPECT_EQ(log.back(), "[friend] Нина принял приглашение — теперь в списке");
    EXPECT_EQ(adapter->outgoingPool().size(), 5u);
    adapter->inviteCandidate("@nina");
    EXPECT_FALSE(adapter->pendingCandidate().has_value());
}

TEST_F(MockLifeAdapterTest, AnswersDoNothingOnceTheShelfIsGone)
{
    settle();
    setActive(1, true);
    random->draws = { 0.0, 0.0 };
    scene->onSendGesture(1, vidar::PingGesture::wave);
    const auto lines = log.size();
    scene.reset();
    time.advance(5);
    EXPECT_EQ(log.size(), lines);
    adapter->advance(1);
}

} // namespace

namespace {

// The whole life of a mock room on the shelf: assembled from the panel with two simulated friends,
// touches and lines both ways, the owner away and back, and one history entry when it ends.
TEST_F(MockLifeAdapterTest, AnAssembledRoomLivesThroughTheOwnersAbsenceAndLeavesOneEntry)
{
    settle();
    setActive(0, true);
    setActive(1, true);
    random->draws = { 0.0, 0.0, /* 0 joins after 1.5 s */ 0.0, 0.0 /* 1 too */ };
    scene->openTogetherPanel(0, vidar::TogetherActivity::lofi);
    ASSERT_TRUE(scene->panels().togetherPick->toggle(1));
    scene->panels().togetherPick->commit();
    random->draws = { 1.0, 1.0 }; // neither leaves
    time.advance(1.5);
    ASSERT_EQ(scene->together()->members(), (std::vector<int64_t> { 5, 0, 1 }));

    // The owner waves; friend 0 waves back 1.2 s later. The owner writes; friend 0 answers.
    random->draws = { 0.0, 0.0, 0.0 };
    scene->sendRoomGesture(vidar::PingGesture::wave);
    time.advance(1.2);
    EXPECT_TRUE(scene->incomingChips().contains(0));
    random->draws = { 0.0, 0.0, 0.0, 0.0 };
    scene->sendRoomBubble("привет");
    time.advance(1.2);
    ASSERT_EQ(scene->roomChat().size(), 2u);
    EXPECT_EQ(scene->roomChat()[1].author, 0);

    // Away: the chat goes, the answer to a wave waits and plays on the owner's return.
    scene->setOwnerAway(true);
    EXPECT_TRUE(scene->roomChat().empty());
    random->draws = { 0.5, 0.0, 0.0 }; // friend 1
    scene->onSendRoomGesture(vidar::PingGesture::peace);
    time.advance(1.2);
    EXPECT_EQ(scene->awaitedRoomGestures(),
        (std::vector<vidar::RoomGestureQueue::Entry> { { 1, vidar::PingGesture::peace } }));
    scene->setOwnerAway(false);
    EXPECT_TRUE(scene->awaitedRoomGestures().empty());
    EXPECT_TRUE(dynamic_cast<const vidar::KawaiiRig&>(*scene->together()->rigs()[1]).isPlayingGesture());

    scene->leaveTogether();
    std::vector<vidar::HistoryEntry::Kind::Room> rooms;
    for (const auto& entry : scene->history()->entries()) {
        if (const auto* room = entry.kind.as<vidar::HistoryEntry::Kind::Room>())
            rooms.push_back(*room);
    }
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].members, (std::vector<int64_t> { 0, 1 }));
    EXPECT_EQ(rooms[0].topic, "слушаете lo-fi");
    EXPECT_TRUE(rooms[0].minutes.has_value());
}

} // namespace
