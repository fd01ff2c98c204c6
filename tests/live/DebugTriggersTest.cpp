/*
 * Checks how development variables from the environment become a list of actions, which server
 * addresses admit them, and how the live adapter carries them out at sign-in. The first two tests
 * are plain tables without an adapter. The others fill the environment before startSignedIn, then
 * move the fixture's clock by hand to make delayed actions due. Effects that may arrive later than
 * the clock's step are polled with waitUntil.
 */
#include "live/DebugTriggers.h"

#include "live/FriendGraphCoordinator.h"
#include "live/InboxDispatcher.h"
#include "live/LiveAdapterFixture.h"

#include <gtest/gtest.h>

// The development triggers: the grammar as a table, and what the adapter does with them at transport start.

using namespace vidar;
using Action = DebugTriggers::Action;
using Kind = Action::Kind;

namespace {

// A value that does not fit gives no action and no error. Prefixes and whole words are matched
// with case and spaces, and an argument is the text after the colon, kept as written: "request:
// mila " gives " mila " with both spaces.
TEST(DebugTriggers, TheGrammarIsMatchedExactlyAndTheRestPassedOnAsItStands)
{
    // Accepting all, unfriending and blocking carry a delay of 3; the rows that name no delay or
    // argument expect the default of Action.
    const struct {
        BackendConfig::Environment environment;
        std::vector<Action> actions;
    } cases[] = {
        { {}, {} },
        { { { "VIDAR_INVITE", "create" } }, { { .kind = Kind::createInvite } } },
        { { { "VIDAR_INVITE", "Create" } }, {} },
        { { { "VIDAR_INVITE", "CREATE" } }, {} },
        { { { "VIDAR_INVITE", "accept:Ab3dEf" } }, { { .kind = Kind::acceptInvite, .argument = "Ab3dEf" } } },
        { { { "VIDAR_INVITE", "acceptAb3dEf" } }, {} },
        { { { "VIDAR_INVITE", "accept" } }, {} },
        { { { "VIDAR_INVITE", " create" } }, {} },
        { { { "VIDAR_FRIEND", "request:@mila" } }, { { .kind = Kind::sendRequest, .argument = "@mila" } } },
        { { { "VIDAR_FRIEND", "request: mila " } }, { { .kind = Kind::sendRequest, .argument = " mila " } } },
        { { { "VIDAR_FRIEND", "acceptall" } }, { { .kind = Kind::acceptAllIncoming, .delay = 3 } } },
        { { { "VIDAR_FRIEND", "AcceptAll" } }, {} },
        { { { "VIDAR_FRIEND", "unfriend:mila" } },
            { { .kind = Kind::unfriend, .argument = "mila", .delay = 3 } } },
        { { { "VIDAR_FRIEND", "block:@bob" } }, { { .kind = Kind::block, .argument = "@bob", .delay = 3 } } },
        { { { "VIDAR_FRIEND", "blockbob" } }, {} },
        { { { "VIDAR_REPRISE", "1" } }, { { .kind = Kind::reprise } } },
        { { { "VIDAR_REPRISE", "true" } }, {} },
        { { { "VIDAR_REPRISE", "01" } }, {} },
        { { { "VIDAR_OWNER", "status:в библиотеке" } },
            { { .kind = Kind::ownerStatus, .argument = "в библиотеке" } } },
        { { { "VIDAR_OWNER", "status:" } }, { { .kind = Kind::ownerStatus, .argument = "" } } },
        { { { "VIDAR_OWNER", "dnd" } }, { { .kind = Kind::ownerDND } } },
        { { { "VIDAR_OWNER", "DND" } }, {} },
        { { { "VIDAR_OWNER", "nowprivacy" } }, { { .kind = Kind::ownerNowPrivacy } } },
        { { { "VIDAR_OWNER", "appearance" } }, { { .kind = Kind::ownerAppearance } } },
        { { { "VIDAR_OWNER", "appearance " } }, {} },
        { { { "VIDAR_OWNER", "" } }, {} },
        // Friends' triggers first, then the owner's, whatever the order of the variables.
        { { { "VIDAR_OWNER", "dnd" }, { "VIDAR_REPRISE", "1" }, { "VIDAR_FRIEND", "acceptall" },
              { "VIDAR_INVITE", "create" } },
            { { .kind = Kind::createInvite }, { .kind = Kind::acceptAllIncoming, .delay = 3 },
                { .kind = Kind::reprise }, { .kind = Kind::ownerDND } } },
        { { { "VIDAR_FRIENDS", "acceptall" }, { "vidar_owner", "dnd" } }, {} },
    };
    for (const auto& c : cases) {
        // The rows have no names, so the trace is put together from their variables to show which
        // one failed.
        std::string shown;
        for (const auto& [name, value] : c.environment)
            shown += name + "=" + value + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(DebugTriggers::parse(c.environment), c.actions);
    }
}

TEST(DebugTriggers, OnlyADevelopmentServerTakesThem)
{
    const struct {
        const char* base;
        bool allowed;
    } cases[] = {
        { "http://127.0.0.1:8000/v1", true },
        { "http://localhost:8000/v1", true },
        { "http://[::1]:8000/v1", true },
        { "HTTP://127.0.0.2:9/v1", true },
        { "https://127.0.0.1:8000/v1", false },
        { "https://api.vidar.app/v1", false },
        { "http://api.vidar.app/v1", false },
        { "http://10.0.0.5:8000/v1", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        // The parse result is dereferenced unchecked, so a row added here needs an address that
        // Url::parse accepts.
        EXPECT_EQ(DebugTriggers::allowedFor(*Url::parse(c.base)), c.allowed);
    }
}

class DebugTriggersAdapterTest : public test::LiveAdapterFixture { };

TEST_F(DebugTriggersAdapterTest, TheyRunOnceAtTheStartSayingSoAndFriendsOnesAfterThreeSeconds)
{
    const auto mila = addFriend("mila", "Мила");
    // Set before the start, because the triggers are taken up when the transport starts. One
    // variable has a delay and the other has none, so a single run shows both timings.
    environment = { { "VIDAR_FRIEND", "unfriend:mila" }, { "VIDAR_OWNER", "status:в библиотеке" } };
    startSignedIn();
    // Two variables are set, yet the announcement has to be one line naming both, not one line for
    // each.
    EXPECT_EQ(
        std::ranges::count_if(logs, [](const std::string& l) { return l.starts_with("[live] отладочные"); }),
        1);
    EXPECT_TRUE(logged("[live] отладочные триггеры включены: VIDAR_FRIEND, VIDAR_OWNER"));
    // The owner's status has no delay, so the call is already recorded when the start returns,
    // before the clock has moved.
    EXPECT_TRUE(shelf->calls.contains("setOwnerStatus(в библиотеке)"));
    // Mila is still a friend until the delay has passed.
    EXPECT_TRUE(server.inState([&](test::BackendState& state) { return state.areFriends(owner, mila); }));
    time.advance(3.0);
    // Moving the clock only makes the unfriending due. The server's state may change a little
    // later, so it is polled instead of read once.
    ASSERT_TRUE(waitUntil([&] {
        return !server.inState([&](test::BackendState& state) { return state.areFriends(owner, mila); });
    }));
}

// The trigger arms the away state at the start and undoes it at 12 seconds, which the test reaches
// in steps of 11 and 1 to catch a return that comes too early.
TEST_F(DebugTriggersAdapterTest, TheRepriseTriggerSendsTheOwnerAwayAndBackTwelveSecondsLater)
{
    environment = { { "VIDAR_REPRISE", "1" } };
    startSignedIn();
    EXPECT_TRUE(adapter->dispatcher()->ownerAway());
    EXPECT_TRUE(logged(LiveLifeAdapter::kOwnerAwayLine));
    EXPECT_TRUE(logged("[reprise] (debug) away armed — шли события другу"));
    time.advance(11.0);
    // Runs whatever is queued at 11 seconds, so that the next check would notice an early return
    // instead of passing because the work had not run yet.
    time.queue.drain();
    EXPECT_TRUE(adapter->dispatcher()->ownerAway());
    time.advance(1.0);
    // The log line is waited for first; the state is read only after the return has been reported.
    ASSERT_TRUE(waitUntil([&] { return logged("[reprise] (debug) return fired"); }));
    EXPECT_FALSE(adapter->dispatcher()->ownerAway());
    EXPECT_FALSE(adapter->pendingOwnerAway());
}

} // namespace
