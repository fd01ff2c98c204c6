/*
 * Follows an invitation from a friend through its whole life. Receiving one writes an unread
 * history entry and normally reserves the banner, which appears 0.15 s later; 22 s after the
 * arrival, or as soon as a newer invitation comes, it turns dormant and can be answered only from
 * the history. The tests answer through the callbacks of the banner or the history panel and then
 * compare the entry's read mark, the pair's members and the answers the scene reported. `time`
 * runs the delayed steps and `date` stamps the entries, so a test moves whichever it needs, or
 * both.
 */
#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "cards/CardView.h"
#include "cards/StudioConsoleView.h"
#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "panels/HistoryPanelView.h"
#include "rig/KawaiiRig.h"
#include "together/TogetherCardView.h"
#include "together/TogetherInviteBanner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using test::ShelfSceneProbe;
using vidar::HistoryEntry;
using vidar::ShelfSceneView;
using vidar::TogetherActivity;
using CardState = ShelfSceneView::CardState;
using Dormant = ShelfSceneView::DormantInvite;

// A five-slot shelf (the owner is index 5) with named friends; the answers the shelf reports are
// recorded.
class ShelfSceneViewTogetherInviteTest : public test::ShelfSceneTest {
protected:
    // Builds a scene whose owner has the given mute settings. A history can be handed in already
    // filled, to stand for what an earlier run left behind; with none given, the scene still has a
    // log to read.
    std::shared_ptr<ShelfSceneView> makeInviteScene(vidar::AppSettings settings = {}, bool dnd = false,
        std::shared_ptr<vidar::HistoryLog> history = nullptr)
    {
        auto owner = vidar::OwnerProfileData::default_();
        owner.dnd = dnd;
        owner.settings = settings;
        auto scene = makeNamedFriendsScene(owner, std::move(history));
        // The callbacks write into the fixture, so the scene must not outlive the test that made
        // it.
        scene->onAcceptIncomingTogether
            = [this](int64_t f) { reported.push_back("accept " + std::to_string(f)); };
        scene->onDeclineIncomingTogether
            = [this](int64_t f) { reported.push_back("decline " + std::to_string(f)); };
        scene->onKnock = [this](const HistoryEntry& e) { knocked.push_back(e); };
        return scene;
    }
    // Returns copies in log order, so with two invitations the earlier is [0]. A copy keeps the
    // read mark it had when taken; use isRead with the id to see the present one.
    static std::vector<HistoryEntry> invitations(const ShelfSceneView& scene)
    {
        std::vector<HistoryEntry> found;
        for (const auto& e : scene.history()->entries()) {
            if (e.kind.is<HistoryEntry::Kind::TogetherInvite>())
                found.push_back(e);
        }
        return found;
    }
    // Looks the entry up afresh each time. The id must be in the log, since the result is
    // dereferenced unchecked.
    static bool isRead(const ShelfSceneView& scene, const core::Uuid& id)
    {
        return scene.history()->entry(id)->isRead();
    }
    static const vidar::KawaiiRig& rig(const ShelfSceneView& scene, size_t slot)
    {
        // Casting to a reference throws if the slot holds another kind of rig, so a wrong setup
        // fails loudly.
        return dynamic_cast<const vidar::KawaiiRig&>(*scene.headRigs()[slot]);
    }
    using test::ShelfSceneTest::blooms;
    // Counts by slot instead of by layer. Without the using-declaration above, this overload would
    // hide the inherited one it calls.
    static size_t blooms(const ShelfSceneView& scene, size_t slot)
    {
        return blooms(*scene.cards()[slot]->layer());
    }
    static std::vector<int64_t> members(const ShelfSceneView& scene) { return scene.together()->members(); }
    // Where the banner stands over a friend's card: centred on it, 4 points inside the scene, its top
    // 4 points under the scene's top and no higher than 262.
    static kit::Point overCard(const ShelfSceneView& scene, int64_t slot)
    {
        // The banner is 210 wide, so 105 is half of it and 214 is the width plus the 4 point
        // margin. std::clamp needs its lower bound not to exceed the upper one, so this helper
        // suits only scenes at least 218 wide; narrower ones are tested with literal positions.
        const double x = std::clamp(
            scene.cards()[static_cast<size_t>(slot)]->frame().midX() - 105, 4.0, scene.frame().width() - 214);
        // The y axis points up and the origin is the lower edge, so 88 is the banner's height of
        // 84 plus the margin of 4.
        return { x, std::min(scene.frame().height() - 88, 262.0) };
    }

    // Answers in the order they were given, such as "accept 1", with the friend's index at the
    // end. A refused or repeated answer must add nothing.
    std::vector<std::string> reported;
    std::vector<HistoryEntry> knocked;
};

TEST_F(ShelfSceneViewTogetherInviteTest, TheBannerComesAfterAPauseAndGoesDormantAfter22Seconds)
{
    auto scene = makeInviteScene();
    scene->receiveTogetherInvite(1, TogetherActivity::coffee);

    // Written at once, waiting for an answer.
    ASSERT_EQ(invitations(*scene).size(), 1u);
    const HistoryEntry entry = invitations(*scene).front();
    EXPECT_EQ(entry.friendIndex, 1);
    EXPECT_EQ(entry.name, "Боря");
    EXPECT_EQ(entry.ts, date);
    EXPECT_FALSE(entry.mine);
    EXPECT_FALSE(entry.readAt);
    EXPECT_EQ(entry.kind, HistoryEntry::Kind::togetherInvite("кофе"));
    EXPECT_TRUE(entry.kind.isActionable());
    EXPECT_EQ(knocked, std::vector<HistoryEntry> { entry });
    EXPECT_TRUE(scene->panels().studioConsole->isSettlePending());
    // The invitation holds the banner from the moment it arrives, before anything is visible, so
    // an answer within the pause can still find it.
    EXPECT_EQ(scene->togetherInvitations().bannered(),
        (ShelfSceneView::IncomingTogether { 1, TogetherActivity::coffee, entry.id }));

    // One millisecond short of the 0.15 s pause: the banner, the glance and the bloom must all
    // still be waiting.
    time.advance(0.149);
    const auto& banner = *scene->panels().togetherInviteBanner;
    EXPECT_FALSE(banner.isShown());
    EXPECT_FALSE(rig(*scene, 1).isGlancing());
    EXPECT_EQ(blooms(*scene, 1), 0u);

    time.advance(0.001);
    EXPECT_TRUE(banner.isShown());
    EXPECT_EQ(banner.friendIndex(), 1);
    EXPECT_EQ(banner.titleLabel()->text(), "Боря зовёт · ☕️ кофе");
    EXPECT_EQ(banner.frame().size, (kit::Size { 210, 84 }));
    EXPECT_EQ(banner.frame().origin, overCard(*scene, 1));
    EXPECT_TRUE(rig(*scene, 1).isGlancing());
    EXPECT_FALSE(rig(*scene, 0).isGlancing());
    EXPECT_EQ(blooms(*scene, 1), 1u);

    // 22 s after the arrival the banner goes; the entry stays unread and answerable.
    time.advance(21.849);
    EXPECT_TRUE(banner.isShown());
    time.advance(0.001);
    EXPECT_FALSE(banner.isShown());
    EXPECT_FALSE(scene->togetherInvitations().bannered());
    // Dormant invitations are keyed by history entry, which is how an answer from the history
    // finds its friend and activity.
    EXPECT_EQ(scene->togetherInvitations().dormant(),
        (std::map<core::Uuid, Dormant> { { entry.id, Dormant { 1, TogetherActivity::coffee } } }));
    EXPECT_FALSE(isRead(*scene, entry.id));
    EXPECT_TRUE(reported.empty());

    // Accepted from the history it still starts the pair, with no start of its own.
    scene->panels().historyPanel->onAcceptActionable(*scene->history()->entry(entry.id));
    EXPECT_TRUE(isRead(*scene, entry.id));
    EXPECT_EQ(reported, std::vector<std::string> { "accept 1" });
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 5, 1 }));
    EXPECT_EQ(scene->togetherSession().startedAt, date);
    EXPECT_TRUE(scene->togetherInvitations().dormant().empty());
}

TEST_F(ShelfSceneViewTogetherInviteTest, TheBannerAnswersAndTheTimeoutIsGoneWithTheAnswer)
{
    for (const bool accept : { true, false }) {
        SCOPED_TRACE(accept ? "accept" : "decline");
        // The fixture outlives each pass of the loop, so the answers of the previous pass have to
        // go.
        reported.clear();
        auto scene = makeInviteScene();
        scene->receiveTogetherInvite(2, TogetherActivity::study);
        time.advance(0.15);
        const auto id = invitations(*scene).front().id;
        // Moves the clock off the arrival time, so that the read mark is seen to carry the moment
        // of the answer.
        date = vidar::Date { date.sinceReferenceDate + 5 };
        auto& banner = *scene->panels().togetherInviteBanner;
        (accept ? banner.onAccept : banner.onDecline)();
        EXPECT_FALSE(banner.isShown());
        EXPECT_EQ(scene->history()->entry(id)->readAt, date);
        EXPECT_FALSE(scene->togetherInvitations().bannered());
        EXPECT_EQ(reported, std::vector<std::string> { std::string(accept ? "accept" : "decline") + " 2" });
        // Accepting puts the owner, index 5, first in the pair; declining starts no session, so
        // there are no members.
        EXPECT_EQ(members(*scene), accept ? (std::vector<int64_t> { 5, 2 }) : std::vector<int64_t> {});
        if (accept) {
            EXPECT_EQ(scene->togetherTitle(members(*scene)), "ты и Вера · учитесь");
        }
        // Nothing is left to time out, and a second answer does nothing.
        time.advance(30);
        EXPECT_TRUE(scene->togetherInvitations().dormant().empty());
        scene->acceptIncomingTogether();
        scene->declineIncomingTogether();
        EXPECT_EQ(reported.size(), 1u);
    }
}

TEST_F(ShelfSceneViewTogetherInviteTest, DecliningWithinThePauseLeavesNoBanner)
{
    auto scene = makeInviteScene();
    scene->receiveTogetherInvite(3, TogetherActivity::work);
    // The answer comes at 0.1 s, inside the 0.15 s pause. The next 0.1 s passes the moment when
    // the banner would have appeared.
    time.advance(0.1);
    scene->declineIncomingTogether();
    time.advance(0.1);
    EXPECT_FALSE(scene->panels().togetherInviteBanner->isShown());
    EXPECT_FALSE(rig(*scene, 3).isGlancing());
    EXPECT_EQ(blooms(*scene, 3), 0u);
    EXPECT_EQ(reported, std::vector<std::string> { "decline 3" });
}

TEST_F(ShelfSceneViewTogetherInviteTest, InvitationsThatCannotBeTakenWriteNothing)
{
    struct Case {
        const char* name;
        // Only 0 to 4 are friends with a card: 5 is the owner, and 6 lies beyond the shelf.
        int64_t from;
        std::function<void(ShelfSceneView&)> before;
    };
    const Case cases[] = {
        { "a list friend", 6, {} },
        { "a negative index", -1, {} },
        { "the owner's index", 5, {} },
        { "the owner in a pair", 1,
            [](ShelfSceneView& s) { s.acceptTogether(3, TogetherActivity::work, {}); } },
        { "a friend in a friends' pair", 1,
            [](ShelfSceneView& s) { s.startTogether(1, 2, TogetherActivity::work, {}, {}, 24); } },
        { "a friend whose invitation is on the banner", 1,
            [](ShelfSceneView& s) { s.receiveTogetherInvite(1, TogetherActivity::lofi); } },
        { "a friend whose invitation is dormant", 1,
            [this](ShelfSceneView& s) {
                s.receiveTogetherInvite(1, TogetherActivity::lofi);
                // Lets the first invitation time out, so that the friend is blocked by a dormant
                // invitation and not by the banner.
                time.advance(22);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeInviteScene();
        // The first three cases need no setup, and calling an empty std::function would throw.
        if (c.before)
            c.before(*scene);
        // The setup may have written entries of its own, so the count and the banner are recorded
        // after it and compared with the state after the refused invitation.
        const size_t before = scene->history()->entries().size();
        const auto bannered = scene->togetherInvitations().bannered();
        scene->receiveTogetherInvite(c.from, TogetherActivity::coffee);
        EXPECT_EQ(scene->history()->entries().size(), before);
        EXPECT_EQ(scene->togetherInvitations().bannered(), bannered);
    }

    // A friend the server shows in a pair is asked as usual.
    auto scene = makeInviteScene();
    // Here the friends' pair comes from the server instead of being started locally, and that
    // difference alone lets the same invitation through.
    scene->people()->setServerAuthoritativeTogether(true);
    scene->applyRemotePairs({ vidar::RemoteRoom::pair(1, 2, TogetherActivity::work, std::nullopt, date) });
    ASSERT_EQ(members(*scene), (std::vector<int64_t> { 1, 2 }));
    scene->receiveTogetherInvite(1, TogetherActivity::coffee);
    EXPECT_EQ(invitations(*scene).size(), 1u);
    time.advance(0.15);
    scene->panels().togetherInviteBanner->onAccept();
    // Accepting replaces the friends' pair that was shown with the owner's own.
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 5, 1 }));
}

TEST_F(ShelfSceneViewTogetherInviteTest, AMutedOwnerGetsTheEntryAndTheGlowButNoBanner)
{
    vidar::AppSettings quiet;
    quiet.quietHours = true;
    struct Case {
        const char* name;
        vidar::AppSettings settings;
        bool dnd;
    };
    // Either way of muting is enough by itself, so each is switched on without the other.
    for (const auto& c : { Case { "do not disturb", {}, true }, Case { "quiet hours", quiet, false } }) {
        SCOPED_TRACE(c.name);
        auto scene = makeInviteScene(c.settings, c.dnd);
        scene->receiveTogetherInvite(4, TogetherActivity::lofi);
        ASSERT_EQ(invitations(*scene).size(), 1u);
        const auto id = invitations(*scene).front().id;
        EXPECT_TRUE(scene->panels().studioConsole->isSettlePending());
        EXPECT_FALSE(scene->togetherInvitations().bannered());
        // The invitation skips the banner and is dormant at once, without waiting for the 22 s.
        EXPECT_EQ(scene->togetherInvitations().dormant(),
            (std::map<core::Uuid, Dormant> { { id, Dormant { 4, TogetherActivity::lofi } } }));
        // Far longer than the 0.15 s pause, so a banner that was merely delayed would be visible
        // by now.
        time.advance(1);
        EXPECT_FALSE(scene->panels().togetherInviteBanner->isShown());
        EXPECT_FALSE(rig(*scene, 4).isGlancing());
        EXPECT_EQ(blooms(*scene, 4), 0u);
        EXPECT_FALSE(isRead(*scene, id));
    }
}

TEST_F(ShelfSceneViewTogetherInviteTest, ANewerInvitationTakesTheBannerAndTheEarlierOneWaitsDormant)
{
    auto scene = makeInviteScene();
    scene->receiveTogetherInvite(1, TogetherActivity::coffee);
    // Both clocks move by 5 s: the timers for the timeout and `date` for the stamp on the second
    // entry.
    time.advance(5);
    date = vidar::Date { date.sinceReferenceDate + 5 };
    scene->receiveTogetherInvite(3, TogetherActivity::study);
    const auto first = invitations(*scene)[0].id;
    const auto second = invitations(*scene)[1].id;
    EXPECT_EQ(scene->togetherInvitations().bannered()->friendIndex, 3);
    // The first friend's banner does not stand for the second one's invitation meanwhile.
    EXPECT_FALSE(scene->panels().togetherInviteBanner->isShown());
    // The first invitation is dormant after only 5 s, because the newer one pushed it off the
    // banner.
    EXPECT_EQ(scene->togetherInvitations().dormant(),
        (std::map<core::Uuid, Dormant> { { first, Dormant { 1, TogetherActivity::coffee } } }));
    time.advance(0.15);
    EXPECT_EQ(scene->panels().togetherInviteBanner->friendIndex(), 3);
    EXPECT_EQ(scene->panels().togetherInviteBanner->frame().origin, overCard(*scene, 3));
    // The earlier friend cannot open a second answerable invitation.
    scene->receiveTogetherInvite(1, TogetherActivity::lofi);
    EXPECT_EQ(invitations(*scene).size(), 2u);

    // The timeout runs for the newer invitation: 22 s after it, not after the first.
    time.advance(22 - 5 - 0.15 + 1);
    EXPECT_TRUE(scene->panels().togetherInviteBanner->isShown());
    // 18 + 4 = 22 s since the second invitation, so its own timeout is due.
    time.advance(4);
    EXPECT_FALSE(scene->panels().togetherInviteBanner->isShown());
    EXPECT_EQ(scene->togetherInvitations().dormant().size(), 2u);

    // Both stay answerable from the history.
    scene->panels().historyPanel->onDeclineActionable(*scene->history()->entry(second));
    scene->panels().historyPanel->onAcceptActionable(*scene->history()->entry(first));
    EXPECT_EQ(reported, (std::vector<std::string> { "decline 3", "accept 1" }));
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 5, 1 }));
}

TEST_F(ShelfSceneViewTogetherInviteTest, AcceptingWhileInASessionIsRefusedAndStaysAnswerable)
{
    auto scene = makeInviteScene();
    scene->receiveTogetherInvite(1, TogetherActivity::coffee);
    time.advance(0.15);
    const auto id = invitations(*scene).front().id;
    // Meanwhile the owner's pair with another friend starts.
    scene->acceptTogether(2, TogetherActivity::work, std::nullopt);

    scene->panels().togetherInviteBanner->onAccept();
    // A refused answer only shows the notice: the banner, the unread mark and the running session
    // all stay as they were.
    EXPECT_EQ(scene->studioNotice(), "ты уже в комнате");
    EXPECT_TRUE(scene->panels().togetherInviteBanner->isShown());
    EXPECT_TRUE(scene->togetherInvitations().isBannered(id));
    EXPECT_FALSE(isRead(*scene, id));
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 5, 2 }));

    // Dormant after its timeout, and refused from the history alike.
    time.advance(22);
    ASSERT_TRUE(scene->togetherInvitations().dormant().contains(id));
    scene->panels().historyPanel->onAcceptActionable(*scene->history()->entry(id));
    EXPECT_TRUE(scene->togetherInvitations().dormant().contains(id));
    EXPECT_FALSE(isRead(*scene, id));
    EXPECT_TRUE(reported.empty());

    // Once the owner is out, the same answer starts the pair.
    scene->leaveTogether();
    scene->panels().historyPanel->onAcceptActionable(*scene->history()->entry(id));
    EXPECT_TRUE(isRead(*scene, id));
    EXPECT_EQ(reported, std::vector<std::string> { "accept 1" });
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 5, 1 }));
}

TEST_F(ShelfSceneViewTogetherInviteTest, ClearingAFriendsInvitationsReadsEveryOne)
{
    auto scene = makeInviteScene();
    scene->receiveTogetherInvite(1, TogetherActivity::coffee);
    time.advance(0.15);
    // Takes the banner from friend 1, whose invitation turns dormant.
    scene->receiveTogetherInvite(2, TogetherActivity::coffee);
    // Two more of friend 1's invitations were left from earlier.
    // (Both arrived at the same moment: they are told apart by their friends.)
    auto from = [&](int64_t friendIndex) {
        const auto all = invitations(*scene);
        return std::ranges::find(all, friendIndex, &HistoryEntry::friendIndex)->id;
    };
    const auto other = from(2);
    // Looked up before the loop adds more entries for friend 1, so this is certain to be the
    // invitation received above.
    std::vector<core::Uuid> ids { from(1) };
    for (int i = 0; i < 2; ++i) {
        // Dated 60 s and 120 s before now. Appending only writes to the log, so each entry is also
        // registered as dormant by hand below.
        const auto earlier = scene->history()->append(HistoryEntry { .id = core::randomUuid(),
            .ts = vidar::Date { date.sinceReferenceDate - 60 * (i + 1) },
            .friendIndex = 1,
            .name = "Боря",
            .kind = HistoryEntry::Kind::togetherInvite("кофе") });
        ShelfSceneProbe::invitations(*scene).addDormant(earlier.id, Dormant { 1, TogetherActivity::coffee });
        ids.push_back(earlier.id);
    }
    // Friend 1's first invitation is now dormant too, under friend 2's banner: put friend 1 back on it.
    scene->clearIncomingTogether(2);
    EXPECT_TRUE(isRead(*scene, other));
    // Clearing friend 2 leaves the banner free: no dormant invitation moves up to it.
    EXPECT_FALSE(scene->togetherInvitations().bannered());

    scene->clearIncomingTogether(1);
    for (const auto& id : ids)
        EXPECT_TRUE(isRead(*scene, id));
    EXPECT_TRUE(scene->togetherInvitations().dormant().empty());
    EXPECT_FALSE(scene->panels().togetherInviteBanner->isShown());
    // Clearing marks entries as read but is no answer, so neither callback may run.
    EXPECT_TRUE(reported.empty());
}

TEST_F(ShelfSceneViewTogetherInviteTest, ClearingTheBanneredInvitationHidesTheBanner)
{
    auto scene = makeInviteScene();
    scene->receiveTogetherInvite(1, TogetherActivity::coffee);
    time.advance(0.15);
    const auto id = invitations(*scene).front().id;
    // Friend 3 has no invitation, so clearing them must not touch friend 1's banner.
    scene->clearIncomingTogether(3);
    EXPECT_TRUE(scene->panels().togetherInviteBanner->isShown());
    scene->clearIncomingTogether(1);
    EXPECT_FALSE(scene->panels().togetherInviteBanner->isShown());
    EXPECT_TRUE(isRead(*scene, id));
    // Runs past the 22 s to show that a cleared invitation does not come back as dormant.
    time.advance(30);
    EXPECT_TRUE(scene->togetherInvitations().dormant().empty());
    EXPECT_TRUE(reported.empty());
}

TEST_F(ShelfSceneViewTogetherInviteTest, AtLaunchTheUnreadInvitationsComeBackDormant)
{
    // The log reads the fixture's clock through the lambda, so its notion of now moves together
    // with `date`.
    auto history = vidar::HistoryLog::create(std::nullopt, date, [this] { return date; });
    auto invite = [&](int64_t friendIndex, std::string text, bool read) {
        HistoryEntry e { .id = core::randomUuid(),
            .ts = vidar::Date { date.sinceReferenceDate - 600 },
            .friendIndex = friendIndex,
            .name = "друг",
            .kind = HistoryEntry::Kind::togetherInvite(std::move(text)) };
        // The read mark is what separates an answered invitation from one that has to be restored.
        if (read)
            e.readAt = date;
        return history->append(e).id;
    };
    const auto coffee = invite(0, "кофе", false);
    const auto study = invite(3, "учиться", false);
    // The text is all that tells the activity after a restart. This one matches no known activity
    // and is expected back as idle.
    const auto odd = invite(2, "что-то своё", false);
    invite(4, "кофе", true);
    // Unread like the restored ones, but a knock is not an invitation, so it must not turn up
    // among the dormant.
    history->append(HistoryEntry { .id = core::randomUuid(),
        .ts = date,
        .friendIndex = 1,
        .kind = HistoryEntry::Kind::roomKnock("вечер") });
    const size_t stored = history->entries().size();

    auto scene = makeInviteScene({}, false, history);
    EXPECT_EQ(scene->togetherInvitations().dormant(),
        (std::map<core::Uuid, Dormant> { { coffee, Dormant { 0, TogetherActivity::coffee } },
            { study, Dormant { 3, TogetherActivity::study } },
            { odd, Dormant { 2, TogetherActivity::idle } } }));
    EXPECT_FALSE(scene->togetherInvitations().bannered());
    time.advance(1);
    EXPECT_FALSE(scene->panels().togetherInviteBanner->isShown());
    // Restoring reads the log and must add nothing to it, or entries would pile up with each
    // launch.
    EXPECT_EQ(scene->history()->entries().size(), stored);
    // A restored friend cannot open a second one.
    scene->receiveTogetherInvite(0, TogetherActivity::work);
    EXPECT_EQ(scene->history()->entries().size(), stored);
}

TEST_F(ShelfSceneViewTogetherInviteTest, TheBannerStandsOverItsCardInsideTheScene)
{
    auto scene = makeInviteScene();
    // Declines after reading the position, which frees the banner and the friend, so the same slot
    // can be asked again later in the test.
    auto bannerFor = [&](int64_t slot) {
        scene->receiveTogetherInvite(slot, TogetherActivity::coffee);
        time.advance(0.15);
        const kit::Point origin = scene->panels().togetherInviteBanner->frame().origin;
        scene->declineIncomingTogether();
        return origin;
    };
    // The first card's centre is 124: 124 - 105 = 19; the last one's is 524.
    EXPECT_EQ(bannerFor(0), (kit::Point { 19, 262 }));
    // 524 - 105 = 419, well inside the right-hand limit of the full-size scene.
    EXPECT_EQ(bannerFor(4), (kit::Point { 419, 262 }));

    // A hidden card: over the middle of the friends' row, 78 + 492 / 2 = 324.
    scene->setPresentSlots(std::set<int64_t> { 0, 1, 2, 3 });
    // Gives the card time to leave the row before it is checked as hidden.
    time.advance(2);
    ASSERT_TRUE(scene->cards()[4]->isHidden());
    // 324 - 105 = 219: the banner is centred on the row because there is no visible card to stand
    // over.
    EXPECT_EQ(bannerFor(4), (kit::Point { 219, 262 }));

    // A low scene keeps the banner 4 points under its top; a narrow one 4 points inside its right edge,
    // which wins over the left margin when the two disagree.
    scene->setFrameSize({ 300, 200 });
    // The height gives 200 - 88 = 112, below the usual 262. The first card's 19 still lies between
    // 4 and the right-hand limit of 300 - 214 = 86.
    EXPECT_EQ(bannerFor(0), (kit::Point { 19, 112 }));
    // The third card would put the banner at 219, so the right-hand limit of 86 applies.
    EXPECT_EQ(bannerFor(2), (kit::Point { 86, 112 }));
    scene->setFrameSize({ 200, 200 });
    // The limit is now 200 - 214 = -14, which is less than the left margin of 4, and the limit
    // wins.
    EXPECT_EQ(bannerFor(0), (kit::Point { -14, 112 }));
}

TEST_F(ShelfSceneViewTogetherInviteTest, TheBannerFollowsItsCardWhenTheCardSlides)
{
    auto scene = makeInviteScene();
    scene->receiveTogetherInvite(3, TogetherActivity::coffee);
    time.advance(0.15);
    const auto& banner = *scene->panels().togetherInviteBanner;
    const kit::Point before = banner.frame().origin;
    ASSERT_EQ(before, overCard(*scene, 3));
    // Layers already on screen animate their changes.
    kit::Transaction::flush();

    // The first card leaves the row and the others slide left one after another; the banner slides
    // with its friend's card, in the same half-second move.
    scene->setPresentSlots(std::set<int64_t> { 1, 2, 3, 4 });
    const double cardX = scene->cards()[3]->frame().origin.x;
    // Steps through at most one second until the card's frame changes. The banner must not move in
    // any step before that, or it would run ahead of its card.
    for (int i = 0; i < 100 && scene->cards()[3]->frame().origin.x == cardX; ++i) {
        EXPECT_EQ(banner.frame().origin, before);
        time.advance(0.01);
    }
    // Cards stand 100 points apart, so this is a move of one place. It also fails if the loop ran
    // out with the card still in its old position.
    ASSERT_EQ(scene->cards()[3]->frame().origin.x, cardX - 100);
    EXPECT_EQ(banner.frame().origin, (kit::Point { before.x - 100, before.y }));
    // The frame already holds the final position, so the visible slide has to be checked on the
    // layer's animation. The cast gives null if there is none or it is of another kind.
    const auto* slide = dynamic_cast<const kit::BasicAnimation*>(banner.layer()->animation("position"));
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration, 0.5);
    EXPECT_EQ(slide->timingFunction, kit::TimingFunction::easeInEaseOut());

    // And back when the first card returns.
    time.advance(2);
    scene->setPresentSlots(std::nullopt);
    time.advance(2);
    EXPECT_EQ(banner.frame().origin, before);
}

} // namespace
