/*
 * Checks how a shelf scene handles friend requests in both directions, added friends, the friend
 * search, invitation links and codes, unlocks and the demo card. The tests call the panels'
 * callbacks directly, as a press would, and give the answers through scene methods such as
 * requestFriend or showCreatedInvite. What the scene sends out is caught by lambdas set on it, so
 * the number of captured calls shows how often a request really left. The rule behind most of the
 * tests is that a request goes out once and then waits until an answer, a failure or a close
 * releases it.
 */
#include "HubProbe.h"
#include "ShelfSceneFixture.h"
#include "cards/DemoCardView.h"
#include "cards/LadderSlotView.h"
#include "kit/Label.h"
#include "panels/FriendSearchView.h"
#include "panels/InviteJoinView.h"
#include "panels/InvitePanelView.h"
#include "rig/KawaiiRig.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickPanel.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vidar::HistoryEntry;
using vidar::ShelfSceneView;

class ShelfSceneViewRequestsTest : public test::ShelfSceneTest {
protected:
    // The tests vary id, name and handle; the other fields are filler. The id is what marks a
    // repeated request as the same one.
    static ShelfSceneView::IncomingInvite invite(
        int64_t id, const std::string& name, const std::string& handle)
    {
        return {
            .id = id, .name = name, .handle = handle, .tagline = std::nullopt, .tags = {}, .presetStep = 4
        };
    }
};

TEST_F(ShelfSceneViewRequestsTest, AnIncomingRequestIsRecordedOncePerId)
{
    auto scene = makeScene(5);
    // The hub and the search are open before the request arrives, so the checks below see what it
    // changes in each.
    scene->panels().togetherHub->show({ 0, 0 });
    scene->panels().friendSearch->show({ 0, 0 });
    scene->setFriendCandidates(
        { { .name = "Юки", .handle = "@yuki", .tagline = "", .presetStep = 4, .relation = "" } });
    // The search builds its rows anew on every rebuild: the same row objects mean none happened.
    const auto searchRows = scene->panels().friendSearch->rows();
    ASSERT_EQ(searchRows.size(), 1u);
    std::vector<HistoryEntry> knocks;
    scene->onKnock = [&](const HistoryEntry& entry) { knocks.push_back(entry); };
    const auto event = core::randomUuid();
    const auto sender = core::randomUuid();
    // This parks an event id, a sequence number and a sender for the next recorded entry. The
    // first request takes all three and leaves the place empty, so the later request with id 8
    // cannot pick them up.
    scene->setPendingDurable(event, 9, sender);

    scene->receiveFriendInvite(invite(7, "Юки", "@yuki"));
    scene->receiveFriendInvite(invite(7, "Юки", "@yuki"));
    ASSERT_EQ(scene->incomingInvites().size(), 1u);
    ASSERT_EQ(scene->history()->entries().size(), 1u);
    const auto& entry = scene->history()->entries().front();
    EXPECT_EQ(entry.id, event);
    EXPECT_EQ(entry.seq, 9);
    EXPECT_EQ(entry.friendUserId, sender);
    // The sender has no place among the friends yet, hence -1. An entry for an added friend
    // carries a real index, such as 5 in the local add test.
    EXPECT_EQ(entry.friendIndex, -1);
    EXPECT_EQ(entry.name, "Юки");
    EXPECT_EQ(entry.kind, HistoryEntry::Kind::friendRequest("@yuki"));
    EXPECT_FALSE(entry.mine);
    EXPECT_FALSE(entry.readAt.has_value());
    EXPECT_FALSE(scene->pendingDurable().has_value());
    // This map from request id to history entry is how a later resolve finds the entry to mark.
    EXPECT_EQ(scene->incomingInviteHistoryId().at(7), event);
    EXPECT_EQ(knocks.size(), 1u);
    // The open hub lists the request once.
    ASSERT_EQ(scene->panels().togetherHub->incoming().size(), 1u);
    EXPECT_EQ(scene->panels().togetherHub->incoming()[0],
        (vidar::TogetherHubView::IncomingItem { 7, "Юки", "@yuki" }));
    // The search does not change for an incoming request.
    EXPECT_EQ(scene->panels().friendSearch->rows(), searchRows);

    // Another request without a pending event gets a fresh identity.
    scene->receiveFriendInvite(invite(8, "Лео", "@leo"));
    ASSERT_EQ(scene->history()->entries().size(), 2u);
    // Found by id, so the order of the log does not matter, and copied, so the comparisons below
    // do not depend on the log keeping its entries in place.
    const auto second = *std::ranges::find_if(
        scene->history()->entries(), [&](const HistoryEntry& e) { return e.id != event; });
    EXPECT_EQ(second.name, "Лео");
    EXPECT_NE(second.id, event);
    EXPECT_FALSE(second.seq.has_value());
    EXPECT_FALSE(second.friendUserId.has_value());

    // Resolving marks exactly that request's entry read, once; an unknown id changes nothing.
    date = date + 60;
    // The clock was moved on a minute first, so a readAt equal to date shows the time of resolving
    // and not the time of the request.
    scene->resolveIncomingInviteHistory(8);
    scene->resolveIncomingInviteHistory(42);
    const auto& entries = scene->history()->entries();
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        if (e.id == second.id) {
            EXPECT_EQ(e.readAt, date);
        } else {
            EXPECT_FALSE(e.readAt.has_value());
        }
    }
    // A resolved id leaves the map, while request 7 is still open and keeps its link to its entry.
    EXPECT_FALSE(scene->incomingInviteHistoryId().contains(8));
    EXPECT_TRUE(scene->incomingInviteHistoryId().contains(7));
}

TEST_F(ShelfSceneViewRequestsTest, OneOutgoingRequestAtATime)
{
    auto scene = makeScene(5);
    scene->panels().friendSearch->show({ 0, 0 });
    std::vector<std::string> sent;
    scene->onInviteCandidate = [&](const std::string& handle) { sent.push_back(handle); };

    // A double tap while the request is on its way sends it once; another handle waits too.
    scene->panels().friendSearch->onAdd("@nina");
    scene->panels().friendSearch->onAdd("@nina");
    scene->panels().friendSearch->onAdd("@kai");
    EXPECT_EQ(sent, std::vector<std::string> { "@nina" });
    // One handle is held for all requests, not a flag for each, which is why @kai is held back as
    // well as the second tap on @nina.
    EXPECT_EQ(scene->friendRequestInFlight(), "@nina");

    // This reports that the request went through. The handle moves from in flight to pending, and
    // the search gets its own copy, so both places have to be cleared later.
    scene->requestFriend("@nina");
    EXPECT_EQ(scene->people()->pendingFriendHandle(), "@nina");
    EXPECT_FALSE(scene->friendRequestInFlight().has_value());
    EXPECT_EQ(scene->panels().friendSearch->pendingHandle, "@nina");
    // Pending: no second request goes out, and a second report keeps the first.
    scene->panels().friendSearch->onAdd("@kai");
    scene->requestFriend("@kai");
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_EQ(scene->people()->pendingFriendHandle(), "@nina");

    // Declining clears the pending handle in people() and in the search, so the next tap on @kai
    // goes out as the second send.
    scene->declineFriend();
    EXPECT_FALSE(scene->people()->pendingFriendHandle().has_value());
    EXPECT_FALSE(scene->panels().friendSearch->pendingHandle.has_value());
    scene->panels().friendSearch->onAdd("@kai");
    EXPECT_EQ(sent, (std::vector<std::string> { "@nina", "@kai" }));

    // A failed send clears the way as well.
    scene->clearFriendPending();
    // The @kai sent just above was still in flight, so without the clear this tap would be dropped
    // and the count would stay at two.
    scene->panels().friendSearch->onAdd("@kai");
    EXPECT_EQ(sent.size(), 3u);
}

TEST_F(ShelfSceneViewRequestsTest, ACancelIsSentOnceWhileItWaits)
{
    auto scene = makeScene(5);
    std::vector<std::string> cancelled;
    scene->onCancelCandidate = [&](const std::string& handle) { cancelled.push_back(handle); };
    // The search is never opened here; its callbacks work as soon as the scene exists.
    scene->panels().friendSearch->onCancelRequest("@nina");
    scene->panels().friendSearch->onCancelRequest("@nina");
    EXPECT_EQ(cancelled.size(), 1u);
    // The call that releases a waiting request also releases a waiting cancel, so the same handle
    // can be cancelled again.
    scene->clearFriendPending();
    scene->panels().friendSearch->onCancelRequest("@nina");
    EXPECT_EQ(cancelled.size(), 2u);
}

TEST_F(ShelfSceneViewRequestsTest, ALocalAddJoinsTheListWithAnAppearedEntry)
{
    auto scene = makeScene(5);
    scene->panels().togetherHub->show({ 0, 0 });
    scene->panels().friendSearch->show({ 0, 0 });
    // A pending request to @nina comes first, so that adding her has something to clear.
    scene->requestFriend("@nina");
    const auto given = core::randomUuid();
    const auto event = core::randomUuid();
    scene->setPendingDurable(event, 3, given);

    // The shelf fills indexes 0 to 4, so the first added friend gets 5. No identifier is passed
    // for her, so she gets a synthetic one made from her handle. The parked sender id goes only to
    // the history entry, not to the friend.
    EXPECT_EQ(scene->addFriend("Нина", "@nina", "привет", { "кофе" }, 11, "на месте", true, std::nullopt), 5);
    EXPECT_FALSE(scene->people()->pendingFriendHandle().has_value());
    ASSERT_EQ(scene->addedFriends().size(), 1u);
    const auto& nina = scene->addedFriends().front();
    EXPECT_EQ(nina.name, "Нина");
    EXPECT_EQ(nina.profile.tagline, "привет");
    EXPECT_EQ(nina.profile.tags, std::vector<std::string> { "кофе" });
    EXPECT_EQ(nina.userId, ShelfSceneView::syntheticListFriendId("@nina"));
    EXPECT_FALSE(nina.isBot);
    EXPECT_FALSE(nina.appearance.has_value());

    ASSERT_EQ(scene->history()->entries().size(), 1u);
    const auto& entry = scene->history()->entries().front();
    EXPECT_EQ(entry.kind, HistoryEntry::Kind::appeared());
    EXPECT_EQ(entry.friendIndex, 5);
    EXPECT_EQ(entry.name, "Нина");
    EXPECT_EQ(entry.id, event);
    EXPECT_EQ(entry.seq, 3);
    EXPECT_EQ(entry.friendUserId, given);

    // With an identifier the friend keeps it; the index follows the list's length.
    EXPECT_EQ(scene->addFriend("Кай", "@kai", std::nullopt, {}, 2, "", false, given), 6);
    EXPECT_EQ(scene->addedFriends().back().userId, given);
    // Five shelf slots and one friend added before give index 6, and the lookup by identifier must
    // lead to the same number.
    EXPECT_EQ(scene->people()->addedFriendIndex(given), 6);

    // The search now marks both as friends, along with the shelf's own handles.
    const auto& added = scene->panels().friendSearch->addedHandles;
    EXPECT_TRUE(added.contains("@nina"));
    EXPECT_TRUE(added.contains("@kai"));
    EXPECT_FALSE(added.contains(""));
}

TEST_F(ShelfSceneViewRequestsTest, CandidatesWaitForTheSearchToOpen)
{
    auto scene = makeScene(5);
    scene->setFriendProfiles({ { .handle = "@sam" }, { .handle = "" } });
    // Sam comes with the relation none and Ann with pending_in, so the two rows cover both sources
    // of a pill: the handles of existing friends and the relation sent with the candidate.
    scene->setFriendCandidates({ { .name = "Сэм",
                                     .handle = "@sam",
                                     .tagline = "",
                                     .presetStep = 1,
                                     .relation = "none" },
        { .name = "Аня", .handle = "@ann", .tagline = "hi", .presetStep = 2, .relation = "pending_in" } });
    // The closed search has neither the candidates nor rows yet.
    EXPECT_TRUE(scene->panels().friendSearch->candidates.empty());
    EXPECT_TRUE(scene->panels().friendSearch->rows().empty());
    ASSERT_EQ(scene->friendCandidates().size(), 2u);
    EXPECT_EQ(scene->friendCandidates()[1],
        (vidar::FriendSearchView::Candidate {
            .name = "Аня", .handle = "@ann", .tagline = "hi", .presetStep = 2, .relation = "pending_in" }));

    // Opening hands the stored candidates and friends' handles to the search and builds its rows.
    // This is why the scene has to keep them while the search is closed.
    scene->openFriendSearch();
    using PillState = vidar::AddPill::State;
    // This is a reference to the search's own rows, so it is not used again after the next
    // candidates rebuild them.
    const auto& rows = scene->panels().friendSearch->rows();
    ASSERT_EQ(rows.size(), 2u);
    // Sam is a shelf friend by his handle; Ann's request waits for the owner.
    EXPECT_EQ(rows[0]->state(), PillState::added);
    EXPECT_EQ(rows[1]->state(), PillState::pendingIn);
    EXPECT_EQ(scene->panels().friendSearch->candidates, scene->friendCandidates());
    EXPECT_EQ(scene->panels().friendSearch->addedHandles, std::set<std::string> { "@sam" });
    ASSERT_TRUE(scene->panels().friendSearch->headToken);

    // Results arriving while it is open rebuild the rows; the token source outlives nothing.
    scene->setFriendCandidates({});
    EXPECT_TRUE(scene->panels().friendSearch->rows().empty());
    EXPECT_TRUE(scene->panels().friendSearch->candidates.empty());
    // The callback is copied out so that it can be called after the scene is gone. It must then
    // return nothing instead of reaching into a destroyed scene.
    auto token = scene->panels().friendSearch->headToken;
    scene.reset();
    EXPECT_FALSE(token(1).has_value());
}

TEST_F(ShelfSceneViewRequestsTest, InvitationScreensSendEachActionOnceUntilAnswered)
{
    auto scene = makeScene(5);
    int creates = 0;
    std::vector<std::string> codes;
    int accepts = 0;
    scene->onCreateInvite = [&] { ++creates; };
    scene->onJoinByCode = [&](const std::string& code) { codes.push_back(code); };
    scene->onAcceptInviteScreen = [&] { ++accepts; };

    scene->panels().invitePanel->onCreate();
    scene->panels().invitePanel->onCreate();
    EXPECT_EQ(creates, 1);
    // This is the answer to the create request. It fills the panel and ends the wait, so the next
    // press on create goes out as the second.
    scene->showCreatedInvite("https://vidar.example/join/ABC123", "ABC123", "friends");
    EXPECT_EQ(scene->panels().invitePanel->invite(),
        (vidar::InvitePanelView::Invite { "https://vidar.example/join/ABC123", "ABC123" }));
    EXPECT_EQ(scene->panels().invitePanel->codeLabel()->text(), "ABC123");
    EXPECT_FALSE(scene->panels().invitePanel->codeLabel()->isHidden());
    // What the panel has to say reaches the owner's card.
    scene->panels().invitePanel->onNotice(std::string(vidar::InvitePanelView::shareNotice));
    EXPECT_EQ(scene->studioNotice(), std::string(vidar::InvitePanelView::shareNotice));
    scene->panels().invitePanel->onCreate();
    EXPECT_EQ(creates, 2);

    scene->panels().invitePanel->onJoin("QWE456");
    scene->panels().invitePanel->onJoin("QWE456");
    EXPECT_EQ(codes.size(), 1u);

    // The join card replaces the invite popover.
    scene->openInvitePanel();
    ASSERT_TRUE(scene->panels().invitePanel->isShown());
    const auto look = vidar::OwnerAppearance::default_();
    // The code QWE456 has had no answer at this point, yet it can be sent again further down:
    // showing the join card also ends the wait for it.
    scene->showInviteScreen("Оля", look, "friends");
    EXPECT_FALSE(scene->panels().invitePanel->isShown());
    EXPECT_TRUE(scene->panels().inviteJoin->isShown());
    EXPECT_EQ(scene->panels().inviteJoin->title()->text(), "Оля зовёт тебя к себе на стол");
    EXPECT_EQ(scene->panels().inviteJoin->hint()->text(), "вы встанете на полки друг у друга");
    ASSERT_TRUE(scene->panels().inviteJoin->rig());
    EXPECT_EQ(scene->panels().inviteJoin->rig()->preset(), look.preset());
    // Halving what 340 leaves free centres a card of that width: a scene 1000 wide would put it at
    // 330.
    EXPECT_EQ(scene->panels().inviteJoin->frame().origin.x, (scene->frame().size.width - 340) * 0.5);
    EXPECT_EQ(scene->panels().inviteJoin->frame().origin.y, scene->popoverY(268));
    scene->panels().invitePanel->onJoin("QWE456");
    EXPECT_EQ(codes.size(), 2u);

    scene->panels().inviteJoin->onJoin();
    scene->panels().inviteJoin->onJoin();
    EXPECT_EQ(accepts, 1);
    // An error on the open card goes to its own line and lets the owner try again.
    scene->showInviteJoinError("Ссылка устарела");
    // The error goes to the join card because that card is open. Without it the invite popover
    // takes the message, as a later test checks.
    EXPECT_EQ(scene->panels().inviteJoin->error()->text(), "Ссылка устарела");
    EXPECT_FALSE(scene->panels().inviteJoin->error()->isHidden());
    scene->panels().inviteJoin->onJoin();
    EXPECT_EQ(accepts, 2);
}

TEST_F(ShelfSceneViewRequestsTest, AnUnansweredLinkOrCodeCanBeAskedForAgainAfterAFailureOrAClose)
{
    auto scene = makeScene(5);
    int creates = 0;
    std::vector<std::string> codes;
    scene->onCreateInvite = [&] { ++creates; };
    scene->onJoinByCode = [&](const std::string& code) { codes.push_back(code); };

    // A failed request says so on the panel and lets the owner try the same code again.
    scene->openInvitePanel();
    scene->panels().invitePanel->onJoin("QWE456");
    scene->panels().invitePanel->onJoin("QWE456");
    EXPECT_EQ(codes.size(), 1u);
    // An error counts as an answer to the code, so it releases the same code for another try.
    scene->showInviteJoinError("Такого кода нет — проверь символы");
    scene->panels().invitePanel->onJoin("QWE456");
    EXPECT_EQ(codes.size(), 2u);

    // No answer at all: closing the panel gives up on it, so the same code and a new link go out again.
    scene->panels().invitePanel->onCreate();
    scene->panels().invitePanel->onCreate();
    EXPECT_EQ(creates, 1);
    // The retry above is still waiting for its answer, so this press is dropped and the count
    // stays at two.
    scene->panels().invitePanel->onJoin("QWE456");
    EXPECT_EQ(codes.size(), 2u);
    // One close ends both waits, the one for the link and the one for the code.
    scene->panels().invitePanel->onClose();
    EXPECT_FALSE(scene->panels().invitePanel->isShown());
    EXPECT_FALSE(scene->inviteCreateInFlight());
    EXPECT_FALSE(scene->joinCodeInFlight().has_value());
    scene->openInvitePanel();
    scene->panels().invitePanel->onJoin("QWE456");
    scene->panels().invitePanel->onCreate();
    // The three sends are the first press, the retry after the error and the press after the
    // close.
    EXPECT_EQ(codes, (std::vector<std::string> { "QWE456", "QWE456", "QWE456" }));
    EXPECT_EQ(creates, 2);
    // And each is again sent once until its answer.
    scene->panels().invitePanel->onJoin("QWE456");
    scene->panels().invitePanel->onCreate();
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_EQ(creates, 2);

    // The join card's accept, closed without an answer, can be pressed again on the next card.
    scene->showInviteScreen("Оля", vidar::OwnerAppearance::default_(), "friends");
    int accepts = 0;
    // The callback is set while the card is already open, which works because the scene looks it
    // up at the press.
    scene->onAcceptInviteScreen = [&] { ++accepts; };
    scene->panels().inviteJoin->onJoin();
    // The accept has had no answer, so the dismissal has to end its wait. Otherwise the button on
    // the next card would do nothing and the count would stay at one.
    scene->panels().inviteJoin->onDismiss();
    scene->showInviteScreen("Оля", vidar::OwnerAppearance::default_(), "friends");
    scene->panels().inviteJoin->onJoin();
    EXPECT_EQ(accepts, 2);
}

TEST_F(ShelfSceneViewRequestsTest, AJoinErrorWithoutTheCardOpensTheInvitePopover)
{
    auto scene = makeScene(5);
    ASSERT_FALSE(scene->panels().invitePanel->isShown());
    // Neither the popover nor the join card is open, so the scene has to open the popover itself
    // for the owner to see the message.
    scene->showInviteJoinError("Код не найден");
    EXPECT_TRUE(scene->panels().invitePanel->isShown());
    EXPECT_EQ(scene->panels().invitePanel->joinHint()->text(), "Код не найден");
    EXPECT_FALSE(scene->panels().invitePanel->joinHint()->isHidden());
    // The join card's own error line must stay untouched, since the message was shown elsewhere.
    EXPECT_TRUE(scene->panels().inviteJoin->error()->isHidden());
}

TEST_F(ShelfSceneViewRequestsTest, WaitingUnlocksAndTheDemoCardChangeOnlyOnADifference)
{
    auto scene = makeScene(5);
    scene->panels().togetherHub->show({ 0, 0 });
    // With these three present the first ladder slot is hidden, so its appearance below comes from
    // the waiting invite.
    scene->setPresentSlots(std::set<int64_t> { 0, 1, 2 });
    ASSERT_TRUE(scene->ladderSlots()[0]->isHidden());
    scene->setWaitingForInvite(true, "Оля");
    EXPECT_TRUE(scene->waitingInvite());
    EXPECT_FALSE(scene->ladderSlots()[0]->isHidden());
    EXPECT_EQ(scene->ladderSlots()[0]->kind(), vidar::LadderSlotView::Kind::waiting("Оля"));
    // The same flag with another name is a change.
    scene->setWaitingForInvite(true, "Маша");
    EXPECT_EQ(scene->waitingName(), "Маша");
    EXPECT_EQ(scene->ladderSlots()[0]->kind(), vidar::LadderSlotView::Kind::waiting("Маша"));

    // The value identifies the hub's current build: a different one means the hub was rebuilt, an
    // equal one means it was left alone. It is read around each change of unlocks to tell real
    // changes from repeats.
    const auto hubBefore = test::hubBuild(*scene);
    scene->setUnlocks({ "coffee_break" });
    const auto hubUnlocked = test::hubBuild(*scene);
    EXPECT_NE(hubUnlocked, hubBefore);
    scene->setUnlocks({ "coffee_break" });
    EXPECT_EQ(test::hubBuild(*scene), hubUnlocked);
    // Adds one key to those already held. The pick panel and the hub each have their own copy of
    // the set, so both must be brought up to date with people().
    scene->unlock("walk");
    EXPECT_EQ(scene->people()->unlockedKeys(), (std::set<std::string> { "coffee_break", "walk" }));
    EXPECT_EQ(scene->panels().togetherPick->unlocks(), scene->people()->unlockedKeys());
    EXPECT_EQ(scene->panels().togetherHub->unlocks, scene->people()->unlockedKeys());
    const auto hubWalk = test::hubBuild(*scene);
    EXPECT_NE(hubWalk, hubUnlocked);
    scene->unlock("walk");
    EXPECT_EQ(test::hubBuild(*scene), hubWalk);

    std::vector<bool> pending;
    // The lambda ignores its argument and reads the setting back through people(), so it also
    // checks that the new value is stored before the callback runs.
    scene->onOwnerProfileChanged = [&](const vidar::OwnerProfileData&) {
        pending.push_back(scene->people()->owner().settings.demoPending);
    };
    scene->setDemoCardShown(true);
    scene->setDemoCardShown(true);
    EXPECT_TRUE(scene->demoShown());
    scene->setDemoCardShown(false);
    // Three calls give two reports, because the repeated true finds the card already shown and
    // stays silent.
    EXPECT_EQ(pending, (std::vector<bool> { true, false }));
    EXPECT_TRUE(scene->demoCard()->isHidden());
}

} // namespace
