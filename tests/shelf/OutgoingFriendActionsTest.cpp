/*
 * Checks the bookkeeping that keeps a friend action from being sent twice while its answer is
 * awaited. A begin call answers whether the action may go out and, if so, remembers it; a later
 * answer, refresh or closed screen forgets it again. Requests, withdrawals and the invitation
 * actions are remembered apart from each other, and the waiting state reports whether a call
 * changed it.
 */
#include "shelf/OutgoingFriendActions.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vidar {
namespace {

TEST(OutgoingFriendActionsTest, ARequestGoesOutOnceUntilItIsAnsweredOrSettled)
{
    OutgoingFriendActions actions;
    // The flag true refuses the request, and a refused request must leave nothing remembered, or
    // it would block the next one.
    EXPECT_FALSE(actions.beginRequest("@nina", true)) << "a pending request blocks a second one";
    EXPECT_FALSE(actions.request().has_value());

    ASSERT_TRUE(actions.beginRequest("@nina", false));
    EXPECT_EQ(actions.request(), "@nina");
    EXPECT_FALSE(actions.beginRequest("@lev", false)) << "one on its way blocks any other handle";
    EXPECT_EQ(actions.request(), "@nina");

    actions.requestAnswered();
    EXPECT_TRUE(actions.beginRequest("@lev", false));

    // Now a request and a withdrawal for "@lev" are both on their way, so the settling below has
    // to clear the two together.
    ASSERT_TRUE(actions.beginCancel("@lev"));
    actions.requestSettled();
    EXPECT_FALSE(actions.request().has_value());
    EXPECT_FALSE(actions.cancel().has_value());
}

TEST(OutgoingFriendActionsTest, AWithdrawalIsRefusedOnlyForTheHandleOnItsWay)
{
    OutgoingFriendActions actions;
    ASSERT_TRUE(actions.beginCancel("@nina"));
    EXPECT_FALSE(actions.beginCancel("@nina"));
    // Unlike a request, a withdrawal for another handle is let through and takes the place of the
    // first: cancel() now names "@lev".
    EXPECT_TRUE(actions.beginCancel("@lev"));
    EXPECT_EQ(actions.cancel(), "@lev");
    actions.candidatesRefreshed();
    EXPECT_TRUE(actions.beginCancel("@lev"));
}

// Every answer or closing screen frees exactly the invitation actions it ends, and no other.
TEST(OutgoingFriendActionsTest, InvitationActionsAreFreedByTheirOwnAnswers)
{
    struct Case {
        const char* name;
        std::function<void(OutgoingFriendActions&)> answer;
        // Which of the three actions the answer lets go; the others must stay blocked.
        bool createFreed, joinFreed, acceptFreed;
    };
    const std::vector<Case> cases {
        { "link created", [](auto& a) { a.inviteCreated(); }, true, false, false },
        { "join card shown", [](auto& a) { a.inviteScreenShown(); }, false, true, true },
        { "failure", [](auto& a) { a.inviteFailed(); }, true, true, true },
        { "invite panel closed", [](auto& a) { a.invitePanelClosed(); }, true, true, false },
        { "join card closed", [](auto& a) { a.inviteJoinClosed(); }, false, false, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        OutgoingFriendActions actions;
        ASSERT_TRUE(actions.beginCreateInvite());
        ASSERT_TRUE(actions.beginJoin("KQ7Z"));
        ASSERT_TRUE(actions.beginAcceptScreen());
        // Each action is refused a second time first, so that a later success can only come from
        // the answer.
        EXPECT_FALSE(actions.beginCreateInvite());
        EXPECT_FALSE(actions.beginJoin("KQ7Z"));
        EXPECT_FALSE(actions.beginAcceptScreen());

        test.answer(actions);
        // The state is read before the begin calls below, because a begin that succeeds sets it
        // again.
        EXPECT_EQ(actions.createInvite(), !test.createFreed);
        EXPECT_EQ(actions.joinCode().has_value(), !test.joinFreed);
        EXPECT_EQ(actions.acceptScreen(), !test.acceptFreed);
        EXPECT_EQ(actions.beginCreateInvite(), test.createFreed);
        EXPECT_EQ(actions.beginJoin("KQ7Z"), test.joinFreed);
        EXPECT_EQ(actions.beginAcceptScreen(), test.acceptFreed);
    }
}

TEST(OutgoingFriendActionsTest, ADifferentCodeMayBeJoinedWhileAnotherIsOnItsWay)
{
    OutgoingFriendActions actions;
    ASSERT_TRUE(actions.beginJoin("KQ7Z"));
    // Only the same code counts as a repeat. The newer code replaces the older one as the
    // remembered one.
    EXPECT_TRUE(actions.beginJoin("PX2M"));
    EXPECT_EQ(actions.joinCode(), "PX2M");
}

TEST(OutgoingFriendActionsTest, WaitingReportsOnlyAChange)
{
    OutgoingFriendActions actions;
    // The starting state is already "not waiting, no name", so this changes nothing. Further down,
    // a new name alone counts as a change even though the waiting flag stays true.
    EXPECT_FALSE(actions.setWaiting(false, std::nullopt));
    EXPECT_TRUE(actions.setWaiting(true, std::nullopt));
    EXPECT_FALSE(actions.setWaiting(true, std::nullopt));
    EXPECT_TRUE(actions.setWaiting(true, "Аня"));
    EXPECT_EQ(actions.waitingName(), "Аня");
    EXPECT_TRUE(actions.waiting());
}

} // namespace
} // namespace vidar
