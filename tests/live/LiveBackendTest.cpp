/*
 * Drives a loopback backend through the API client and a websocket client, then compares the
 * answers with the state the backend holds. Tests send calls through run(), read or change the
 * service's state through inState and withState, and act as other accounts through clients made by
 * clientFor. connect() opens the owner's realtime channel, whose handlers fill the fixture's
 * lists, so a test waits with waitUntil for the arrival it needs before it reads them. Events get
 * the closest look: one inbox record is read from its socket frame and from the REST page, and the
 * two have to agree.
 */
#include "live/DurableEvent.h"
#include "live/LiveTestSupport.h"
#include "net/RealtimeTransport.h"
#include "net/WebSocketClient.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The loopback backend as the live side meets it: every endpoint answers in the form the program decodes, the
// service's state moves as the real one would, and the events it records read the same in both wire forms.

using namespace vidar;
using test::Fault;

namespace {

// The error text is built only when the check fails, so a successful result is not asked for an
// error it does not hold.
#define EXPECT_OK(result) EXPECT_TRUE(result) << (result).error().description()
// Leaves the test at once on failure, so it belongs before any line that dereferences the result
// or indexes into it.
#define ASSERT_OK(result) ASSERT_TRUE(result) << (result).error().description()

// Success gives nullopt, and so does an error that carries no API error, such as a lost
// connection. A comparison with a code string therefore passes only when the service itself
// refused the call.
std::optional<std::string> apiCode(const NetResult<void>& result)
{
    if (result || !result.error().apiError())
        return std::nullopt;
    return result.error().apiError()->code;
}

// The same rule for results that carry a value. For NetResult<void> the plain function above is
// preferred over this template.
template <typename T> std::optional<std::string> apiCode(const NetResult<T>& result)
{
    if (result || !result.error().apiError())
        return std::nullopt;
    return result.error().apiError()->code;
}

// The token is taken by value so that it lives in the coroutine's own frame. The task may run
// after the lambda that made it has returned, and a reference could dangle by then.
core::Task<std::optional<std::string>> tokenTask(std::string token)
{
    co_return token;
}
// Reports that no refresh took place, so these tests depend on the first token being accepted.
core::Task<bool> refreshTask()
{
    co_return false;
}
// Zero is also the cursor the inbox test passes to getInbox, so the socket and the REST page are
// read from the same starting point.
core::Task<std::int64_t> cursorTask()
{
    co_return 0;
}
core::Task<void> reloginTask()
{
    co_return;
}

// Collects what the owner's channel delivers. The handlers hold a raw `this`, so the client must
// not call them once the fixture is gone; the tests that connect end by stopping their channel.
class LiveBackendTest : public test::LiveTest {
protected:
    // The owner's realtime channel, recording what it hears.
    std::shared_ptr<WebSocketClient> connect()
    {
        WebSocketClient::Handlers handlers;
        handlers.onPresenceSnapshot
            = [this](const std::vector<WirePresenceItem>& items) { presence.push_back(items); };
        handlers.onPairsSnapshot
            = [this](const std::vector<WirePresencePair>& list) { pairs.push_back(list); };
        // The flag is dropped, so frames land in one list in order of arrival whatever its value.
        handlers.onInboxFrame = [this](const WireEnvelope& envelope, bool) { frames.push_back(envelope); };
        // Type and value are joined into one string so that a test can compare whole events, for
        // example "inRoomGesture wave".
        handlers.onRoomEvent = [this](const std::string& type, const WireInRoomEvent& event) {
            roomEvents.push_back(type + " " + event.value);
        };
        handlers.onResumeComplete = [this](std::int64_t) { resumed = true; };
        WebSocketClient::Providers providers;
        // The init-capture copies the fixture's token into the lambda, so this provider does not
        // reach back into the fixture when it is called.
        providers.token = [token = token] { return tokenTask(token); };
        providers.refresh = [] { return refreshTask(); };
        providers.resumeCursor = [] { return cursorTask(); };
        providers.relogin = [] { return reloginTask(); };
        // Handlers and providers are complete before create() takes them, and start() comes after
        // that, so no early message can meet an empty handler. The server's URL has to parse,
        // because the result is dereferenced directly.
        auto client
            = WebSocketClient::create(*Url::parse(server.wsURL()), std::make_shared<BeastRealtimeTransport>(),
                handlers, providers, { [] { return 0.0; }, core::LogSink {} });
        client->start();
        return client;
    }

    // One entry for each snapshot: the outer size counts the snapshots heard, the inner size
    // counts the friends in one of them.
    std::vector<std::vector<WirePresenceItem>> presence;
    std::vector<std::vector<WirePresencePair>> pairs;
    // Kept in order of arrival, which lets the inbox test match frame i with item i of the REST
    // page.
    std::vector<WireEnvelope> frames;
    std::vector<std::string> roomEvents;
    // Nothing here sets this back to false, so waiting on it tells something only for the first
    // channel a test opens.
    bool resumed { false };
};

// Each write is followed by a read through another path, either getMe or the backend's state, so
// an endpoint that merely echoes its input does not pass.
TEST_F(LiveBackendTest, TheOwnersProfileHandlesAndPresenceRoundTrip)
{
    auto me = run(api->getMe());
    ASSERT_OK(me);
    EXPECT_EQ(me->accountId, owner);
    EXPECT_TRUE(me->onboarded);

    WireIdentityPatch patch;
    patch.name = "Вера";
    patch.tags = std::vector<std::string> { "кофе" };
    patch.dnd = true;
    ASSERT_OK(run(api->patchIdentity(patch)));
    // A fresh patch drops the three values sent before. What is left is an empty name with
    // explicitNulls set, and the answer shows that this removes the name while the tags stay.
    patch = WireIdentityPatch {};
    patch.explicitNulls = true; // name removed, tags and dnd left alone
    auto patched = run(api->patchIdentity(patch));
    ASSERT_OK(patched);
    EXPECT_EQ(patched->name, std::nullopt);
    EXPECT_EQ(patched->tags, (std::vector<std::string> { "кофе" }));
    EXPECT_TRUE(patched->dnd);

    WireAppearance look;
    look.hairIndex = 5;
    look.styleRaw = "sticker";
    // value_or turns a failed call into a default look, so a failure shows up as a mismatch
    // instead of dereferencing an error.
    EXPECT_EQ(run(api->putAppearance(look)).value_or(WireAppearance {}), look);
    auto settings = run(api->patchSettings(WireSettings {
        .showPresence = false, .showEvents = true, .quietHours = true, .nowPrivacy = "nobody" }));
    ASSERT_OK(settings);
    // The refused value must leave the earlier one in place: getMe below still reports "nobody".
    EXPECT_EQ(apiCode(run(api->patchSettings(WireSettings { .nowPrivacy = "everyone" }))), "invalid_privacy");

    ASSERT_OK(run(api->putNow(WireNowStatus { .activity = { .key = "deep_work", .text = "отчёт" } })));
    me = run(api->getMe());
    ASSERT_OK(me);
    EXPECT_EQ(me->nowStatus, (WireNowStatus { .activity = { .key = "deep_work", .text = "отчёт" } }));
    EXPECT_EQ(me->appearance, look);
    EXPECT_EQ(me->settings.nowPrivacy, "nobody");
    ASSERT_OK(run(api->deleteNow()));
    EXPECT_EQ(run(api->getMe())->nowStatus, std::nullopt);

    // Handles: free, reserved, committed; someone else's is taken.
    addFriend("taken", "Занятой");
    EXPECT_TRUE(run(api->checkHandle("@Vera"))->available);
    EXPECT_FALSE(run(api->checkHandle("taken"))->available);
    // The handle is reserved as "@Vera" and committed as "vera", so the backend has to treat both
    // spellings as one handle, ignoring the sign and the letter case.
    EXPECT_OK(run(api->reserveHandle("@Vera")));
    EXPECT_EQ(run(api->commitHandle("vera"))->handle, "vera");
    // This commit has no reservation and names a handle that belongs to someone else. The next
    // check shows that the refusal left "vera" in place.
    EXPECT_EQ(apiCode(run(api->commitHandle("taken"))), "handle_taken");
    EXPECT_EQ(run(api->getMe())->handle, "vera");
    EXPECT_OK(run(api->markOnboarded()));

    auto beat = run(
        api->postHeartbeat(WireHeartbeatBody("active", "coding", true, std::string("sunny"), "Europe/Riga")));
    ASSERT_OK(beat);
    EXPECT_EQ(beat->nextHeartbeatSec, 150);
    // The user pointer is used only inside the callback and is not carried out of the access to
    // the state.
    server.withState([&](test::BackendState& state) {
        const auto* stored = state.user(owner);
        EXPECT_EQ(stored->mode, "active");
        EXPECT_EQ(stored->now, "coding");
        EXPECT_EQ(stored->mood, "sunny");
        EXPECT_EQ(stored->tz, "Europe/Riga");
    });
    // Removing a mood takes an explicit clear. The stored value goes from "sunny" to none, which
    // the check below reads straight from the state, since the heartbeat's answer is not asked for
    // it.
    ASSERT_OK(run(api->postHeartbeat(WireHeartbeatBody(
        "idle", std::nullopt, false, WireHeartbeatBody::MoodPatch::clear(), std::nullopt))));
    EXPECT_EQ(
        server.inState([&](test::BackendState& state) { return state.user(owner)->mood; }), std::nullopt);
}

// Gives four friends one difference each, so that every absence from the snapshot has a single
// cause.
TEST_F(LiveBackendTest, PresenceShowsCircleFriendsWhoShowItWithinTheirPrivacy)
{
    const auto anya = addFriend("anya", "Аня");
    const auto bob = addFriend("bob", "Боб");
    const auto lisa = addFriend("lisa", "Лиза", false);
    const auto quiet = addFriend("quiet", "Тихоня");
    server.withState([&](test::BackendState& state) {
        // Everyone is active, so whoever is missing later is missing because of the circle or a
        // setting and not because of their mode.
        for (const auto& id : { anya, bob, lisa, quiet })
            state.user(id)->mode = "active";
        // Anya and Bob carry the same status, which leaves Bob's "nowPrivacy" setting as the only
        // reason for his to be withheld.
        state.user(anya)->nowStatus = nlohmann::json { { "activity", { { "key", "deep_work" } } } };
        state.user(bob)->nowStatus = nlohmann::json { { "activity", { { "key", "deep_work" } } } };
        state.user(bob)->settings["nowPrivacy"] = "nobody";
        state.user(quiet)->settings["showPresence"] = false;
        state.startPair(anya, bob, "study");
        state.startPair(anya, lisa, "work"); // Lisa is off the circle
    });
    auto snapshot = run(api->getPresence());
    ASSERT_OK(snapshot);
    // Of the four, Anya and Bob remain: Lisa is off the circle and the quiet friend has
    // showPresence turned off. The size is asserted first because the next lines index into the
    // list.
    ASSERT_EQ(snapshot->items.size(), 2u);
    EXPECT_EQ(snapshot->items[0].friendId, anya);
    EXPECT_TRUE(snapshot->items[0].nowStatus);
    EXPECT_EQ(snapshot->items[1].friendId, bob);
    EXPECT_EQ(snapshot->items[1].nowStatus, std::nullopt) << "Bob shows his status to nobody";
    // Two pairs were started, but the one with Lisa must not appear, since it would reveal a
    // friend who is herself left out.
    ASSERT_EQ(snapshot->pairs.size(), 1u);
    EXPECT_EQ(snapshot->pairs[0].a, anya);
    EXPECT_EQ(snapshot->pairs[0].activity, "study");

    // The socket greets with the same, for this account only.
    auto channel = connect();
    ASSERT_TRUE(waitUntil([&] { return resumed; }));
    // Checked right after the resume with no further wait, so the greeting's snapshots have to
    // arrive before the resume is reported complete, and exactly once.
    ASSERT_EQ(presence.size(), 1u);
    EXPECT_EQ(presence[0], snapshot->items);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0], snapshot->pairs);
    // The setting changes before the push, so the second snapshot is built from the new state. It
    // holds three friends, Anya, Bob and the quiet one, while Lisa stays out.
    server.withState([&](test::BackendState& state) { state.user(quiet)->settings["showPresence"] = true; });
    server.pushPresenceSnapshot(owner);
    ASSERT_TRUE(waitUntil([&] { return presence.size() == 2; }));
    EXPECT_EQ(presence[1].size(), 3u);
    channel->stop();
}

// One long story in which later checks rest on earlier steps. Anya starts as a friend; Bob, Carl
// and the bot are only known users and become friends by request, by invite and by automatic
// acceptance.
TEST_F(LiveBackendTest, RosterRequestsSearchInvitesAndBlocksMoveTheFriendGraph)
{
    const auto anya = addFriend("anya", "Аня");
    const auto bob = server.inState([](test::BackendState& state) { return state.addUser("bob", "Боб"); });
    const auto carl = server.inState([](test::BackendState& state) { return state.addUser("carl", "Карл"); });
    const auto bot = server.inState([](test::BackendState& state) {
        auto id = state.addUser("friend", "Бот");
        state.user(id)->bot = true;
        return id;
    });

    auto roster = run(api->getRoster());
    ASSERT_OK(roster);
    ASSERT_EQ(roster->items.size(), 1u);
    EXPECT_EQ(roster->items[0].friendId, anya);
    EXPECT_EQ(roster->items[0].displayName, "Аня");
    EXPECT_TRUE(roster->items[0].inCircle);
    // The flag is absent for a person, not false. Further down the bot's card carries true.
    EXPECT_EQ(roster->items[0].bot, std::nullopt);
    EXPECT_OK(run(api->getFriendAppearance(anya)));
    EXPECT_EQ(apiCode(run(api->getFriendAppearance(bob))), "not_friends");
    // Leaving the circle does not end the friendship: Anya is still in the roster at the end of
    // this test.
    EXPECT_FALSE(run(api->setFriendCircle(anya, false))->inCircle);

    // Bob asks; the owner sees it and accepts; Bob hears of it.
    auto bobApi = clientFor(bob);
    // A request names its target either by handle, the first argument, or by account id, the
    // second. The other one stays empty.
    auto asked = run(bobApi->sendFriendRequest(std::nullopt, owner));
    ASSERT_OK(asked);
    EXPECT_EQ(asked->status, "pending");
    EXPECT_EQ(apiCode(run(bobApi->sendFriendRequest(std::nullopt, bob))), "cannot_friend_self");
    auto incoming = run(api->getFriendRequests(std::string("incoming")));
    ASSERT_OK(incoming);
    ASSERT_EQ(incoming->items.size(), 1u);
    EXPECT_EQ(incoming->items[0].user->userId, bob);
    EXPECT_EQ(incoming->items[0].handle, "bob");
    auto accepted = run(api->acceptFriendRequest(incoming->items[0].requestId));
    ASSERT_OK(accepted);
    EXPECT_EQ(accepted->friendId, bob);
    // Bob's side is read from the backend's state, where the newest event is the last in his
    // inbox.
    EXPECT_EQ(server.inState([&](test::BackendState& state) { return state.inboxOf(bob).back().type; }),
        "friendRequestAccepted");

    // The owner asks Carl and takes it back; a request to the bot is accepted at once.
    auto sent = run(api->sendFriendRequest(std::string("@carl"), std::nullopt));
    ASSERT_OK(sent);
    // Carl was asked by handle and is now named by id, so the duplicate has to be found by account
    // and not by the text of the request.
    EXPECT_EQ(apiCode(run(api->sendFriendRequest(std::nullopt, carl))), "request_exists");
    auto search = run(api->searchUsers("car", 10));
    ASSERT_OK(search);
    ASSERT_EQ(search->items.size(), 1u);
    EXPECT_EQ(search->items[0].relation, "requested");
    EXPECT_OK(run(api->retractFriendRequest(sent->requestId)));
    // "@CAR" finds the same user as "car", so search ignores the sign and the case. The relation
    // is back to "none" because the request was retracted.
    EXPECT_EQ(run(api->searchUsers("@CAR", 10))->items[0].relation, "none");
    EXPECT_EQ(run(api->sendFriendRequest(std::string("friend"), std::nullopt))->status, "accepted");
    // New friends are added at the end of the roster, so the last card is the bot's, although
    // nobody called accept.
    EXPECT_EQ(run(api->getRoster())->items.back().bot, true);
    EXPECT_EQ(
        apiCode(run(api->sendFriendRequest(std::string("nobody_here"), std::nullopt))), "user_not_found");

    // Carl invites by code; the owner previews and accepts; Carl hears of it.
    auto carlApi = clientFor(carl);
    auto invite = run(carlApi->createInvite(1, 24));
    ASSERT_OK(invite);
    EXPECT_EQ(invite->code.size(), 6u);
    auto preview = run(api->previewInvite(invite->code));
    ASSERT_OK(preview);
    EXPECT_EQ(preview->invitedBy.displayName, "Карл");
    EXPECT_TRUE(preview->invitedBy.appearance);
    auto joined = run(api->acceptInvite(invite->code));
    ASSERT_OK(joined);
    EXPECT_EQ(joined->friend_.friendId, carl);
    // The accept above used up the invite, so its code now answers "expired". A code that was not
    // issued here answers "invalid_code" instead.
    EXPECT_EQ(apiCode(run(api->acceptInvite(invite->code))), "expired");
    EXPECT_EQ(apiCode(run(api->previewInvite("ZZZZZZ"))), "invalid_code");
    EXPECT_EQ(server.inState([&](test::BackendState& state) { return state.inboxOf(carl).back().type; }),
        "inviteAccepted");

    // Blocking unfriends and hides the owner from the blocked one's search.
    server.withState([&](test::BackendState& state) { state.user(owner)->name = "Owner Вера"; });
    // Carl finds the owner before the block, which makes the empty result after it the effect of
    // the block and not of a query that matches nobody.
    EXPECT_EQ(run(carlApi->searchUsers("owner", 5))->items.size(), 1u);
    auto blocked = run(api->blockUser(carl, std::nullopt));
    ASSERT_OK(blocked);
    EXPECT_EQ(blocked->handle, "carl");
    EXPECT_EQ(run(api->getBlocks())->items.size(), 1u);
    EXPECT_TRUE(run(carlApi->searchUsers("owner", 5))->items.empty());
    // Lifting the block does not bring the friendship back: Carl is missing from the roster read
    // below.
    EXPECT_OK(run(api->unblockUser(carl)));
    EXPECT_OK(run(api->unfriend(bob)));
    std::vector<std::string> ids;
    const auto remaining = run(api->getRoster());
    ASSERT_OK(remaining);
    for (const auto& card : remaining->items)
        ids.push_back(card.friendId);
    // Bob left by unfriend and Carl by the block, which leaves Anya and the bot in the order they
    // became friends.
    EXPECT_EQ(ids, (std::vector<std::string> { anya, bot }));
    EXPECT_EQ(apiCode(run(api->unfriend(bob))), "not_friends");
    (void)bobApi;
}

// The caller makes the id before the first attempt and sends the same one again, so the service
// can tell a retry from a new touch.
TEST_F(LiveBackendTest, ATouchIsKeptOnceByItsIdEvenWhenItsAnswerWasLost)
{
    const auto anya = addFriend("anya", "Аня");
    const std::string id = IdempotencyKeys::make();
    // This fault lets the service handle the request and loses only the answer. The sender sees a
    // transport error while Anya's inbox already holds the event.
    server.failNext("POST", "/v1/friends/" + anya + "/reactions", Fault::lostAnswer());
    auto lost = run(api->postReaction(anya, id, "🔥"));
    ASSERT_FALSE(lost);
    EXPECT_EQ(lost.error().kind(), VidarNetError::Kind::transport);
    // The service kept it all the same.
    EXPECT_EQ(server.inState([&](test::BackendState& state) { return state.inboxOf(anya).size(); }), 1u);

    auto retried = run(api->postReaction(anya, id, "🔥"));
    ASSERT_OK(retried);
    EXPECT_EQ(retried->id, id);
    auto again = run(api->postReaction(anya, id, "🔥"));
    ASSERT_OK(again);
    // An equal seq shows that the repeat returned the stored event and did not record a second
    // one. The inbox size of 1 after three sends confirms it.
    EXPECT_EQ(again->seq, retried->seq);
    const auto inbox = server.inState([&](test::BackendState& state) { return state.inboxOf(anya); });
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].id, id);
    EXPECT_EQ(inbox[0].from, owner);

    // A touch to someone who is no friend goes nowhere.
    const auto stranger = server.inState([](test::BackendState& state) { return state.addUser("x", "X"); });
    // A fresh key is used, so the refusal can come only from the missing friendship and not from a
    // repeated id.
    EXPECT_EQ(apiCode(run(api->postGesture(stranger, IdempotencyKeys::make(), "wave"))), "not_friends");
}

// Causes thirteen events for the owner in a known order, then reads them once from the socket and
// once from the inbox. The order of the calls below fixes the list of types near the end, so a new
// step needs a new entry there.
TEST_F(LiveBackendTest, InboxEventsReadTheSameInBothFormsWithTheirSenderAndTheCurrentTime)
{
    const auto anya = addFriend("anya", "Аня");
    const auto bob = addFriend("bob", "Боб");
    auto channel = connect();
    ASSERT_TRUE(waitUntil([&] { return resumed; }));

    // Friends act on the owner through their own clients, as the service would see it.
    auto anyaApi = clientFor(anya);
    auto bobApi = clientFor(bob);
    ASSERT_OK(run(anyaApi->postGesture(owner, IdempotencyKeys::make(), "wave")));
    ASSERT_OK(run(anyaApi->postBubble(owner, IdempotencyKeys::make(), "привет")));
    // A friend's new status reaches the owner as "statusChanged", although Bob addressed nobody.
    ASSERT_OK(run(bobApi->putNow(WireNowStatus { .activity = { .key = "deep_work" } })));
    const std::string mine = IdempotencyKeys::make();
    ASSERT_OK(run(api->postReaction(anya, mine, "🔥")));
    // Two ids are reported as seen, the owner's touch and one that belongs to nothing. The call
    // succeeds and leaves a single receipt.
    ASSERT_OK(run(anyaApi->markInboxSeen({ mine, "00000000-0000-4000-9000-000000000999" })));
    auto pairRoom = run(anyaApi->createRoom(owner, "study", std::string("зубрим")));
    ASSERT_OK(pairRoom);
    ASSERT_OK(run(anyaApi->cancelRoom(pairRoom->roomId)));
    pairRoom = run(anyaApi->createRoom(owner, "coffee", std::nullopt));
    ASSERT_OK(pairRoom);
    // The owner's own accept adds nothing to the owner's inbox. Anya's leaving then adds two
    // events, "togetherLeft" and after it "togetherEnded".
    ASSERT_OK(run(api->acceptRoom(pairRoom->roomId)));
    ASSERT_OK(run(anyaApi->leaveRoom(pairRoom->roomId)));
    pairRoom = run(api->createRoom(anya, "work", std::nullopt));
    ASSERT_OK(pairRoom);
    ASSERT_OK(run(anyaApi->declineRoom(pairRoom->roomId, std::string("занята"))));
    pairRoom = run(api->createRoom(bob, "work", std::nullopt));
    ASSERT_OK(pairRoom);
    ASSERT_OK(run(bobApi->acceptRoom(pairRoom->roomId)));
    auto group = run(api->createRoom("lofi", std::string("тема"), false, { anya }));
    ASSERT_OK(group);
    ASSERT_OK(run(anyaApi->acceptRoom(group->roomId)));
    ASSERT_OK(run(bobApi->knockRoom(group->roomId)));

    const auto latest = server.inState([&](test::BackendState& state) { return state.latestSeq(owner); });
    // Waits for the frame with the newest seq, not for a count. If a frame were lost on the way,
    // the size comparison below would show it.
    ASSERT_TRUE(waitUntil([&] { return !frames.empty() && frames.back().seq == latest; }));
    auto page = run(api->getInbox(0, 100));
    ASSERT_OK(page);
    ASSERT_EQ(page->items.size(), frames.size());
    EXPECT_EQ(page->latestSeq, latest);

    const Date now = systemDate();
    std::vector<std::string> types;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(page->items[i].type);
        types.push_back(page->items[i].type);
        // Both parsers get an empty Date, while the loop's last check wants createdAt within 120
        // seconds of now, so the time has to come from the event itself.
        auto rest = DurableEvent::parseREST(page->items[i], Date {});
        ASSERT_TRUE(rest);
        // The id is borrowed from the REST event, so this loop compares seq, payload, sender and
        // time but proves nothing about the id of the socket form.
        const auto socket = DurableEvent::parseWS(frames[i], rest->id, *frames[i].seq, Date {});
        EXPECT_EQ(socket.seq, rest->seq);
        EXPECT_EQ(socket.payload, rest->payload);
        // The socket form names no sender for an ended or withdrawn room; the inbox always does.
        if (!rest->payload.is<DurableEvent::Payload::RoomCancelled>()
            && !rest->payload.is<DurableEvent::Payload::RoomEnded>()) {
            EXPECT_EQ(socket.friend_, rest->friend_);
        }
        EXPECT_TRUE(rest->friend_);
        EXPECT_EQ(socket.createdAt, rest->createdAt);
        EXPECT_LT(std::abs(now - rest->createdAt), 120.0) << "events carry the current time";
    }
    EXPECT_EQ(types,
        (std::vector<std::string> { "gesture", "bubble", "statusChanged", "seenReceipt", "togetherInvite",
            "togetherCancelled", "togetherInvite", "togetherLeft", "togetherEnded", "togetherDeclined",
            "togetherAccepted", "togetherJoined", "roomKnock" }));
    // The seen receipt names the owner's touch and who saw it.
    auto receipt = DurableEvent::parseREST(page->items[3], Date {});
    // Index 3 is the "seenReceipt" in the list above. Its payload names only `mine`, so the
    // unknown id sent with it left no trace.
    EXPECT_EQ(receipt->payload, DurableEvent::Payload(DurableEvent::Payload::SeenReceipt { mine }));
    EXPECT_EQ(receipt->friend_, core::parseUuid(anya));

    // Read events carry their read time; acknowledging moves the account's cursor.
    ASSERT_OK(run(api->markInboxSeen({ page->items[0].id })));
    EXPECT_TRUE(run(api->getInbox(0, 1))->items[0].readAt);
    // With a limit of one the page ends at the first event, so the next cursor is that event's seq
    // and not the newest one.
    EXPECT_EQ(run(api->getInbox(0, 1))->nextCursor, page->items[0].seq);
    EXPECT_EQ(run(api->ackInbox(latest))->cursor, latest);
    // Acknowledging an older position does not move the cursor back: after `latest`, a call with 1
    // still answers `latest`.
    EXPECT_EQ(run(api->ackInbox(1))->cursor, latest);
    channel->stop();
}

// Follows a pair room and a group room side by side with their differences: a pair cannot be
// joined and ends when one leaves, while a group takes joiners and goes on.
TEST_F(LiveBackendTest, RoomsMoveThroughTheirLivesAndInRoomTouchesReachWatchers)
{
    const auto anya = addFriend("anya", "Аня");
    const auto bob = addFriend("bob", "Боб");
    server.withState([&](test::BackendState& state) { state.befriend(anya, bob); });
    auto anyaApi = clientFor(anya);
    auto bobApi = clientFor(bob);

    // A pair: asked, declined with a reason; asked again and accepted; the other leaves and it ends.
    auto pair = run(api->createRoom(anya, "coffee", std::nullopt));
    ASSERT_OK(pair);
    EXPECT_TRUE(pair->pairId);
    EXPECT_EQ(apiCode(run(anyaApi->joinRoom(pair->roomId))), "pair_room");
    EXPECT_EQ(run(anyaApi->declineRoom(pair->roomId, std::string("занята")))->status, "declined");
    pair = run(api->createRoom(anya, "coffee", std::nullopt));
    ASSERT_OK(pair);
    auto rooms = run(anyaApi->getRooms());
    ASSERT_OK(rooms);
    // Only the second request is listed, since the declined room no longer counts. Seen from
    // Anya's side, the partner is the owner.
    ASSERT_EQ(rooms->items.size(), 1u);
    EXPECT_EQ(rooms->items[0].role, "invitee");
    EXPECT_EQ(rooms->items[0].partnerId, owner);
    auto started = run(anyaApi->acceptRoom(pair->roomId));
    ASSERT_OK(started);
    EXPECT_EQ(started->status, "active");
    EXPECT_TRUE(started->startedAt);
    EXPECT_EQ(run(anyaApi->leaveRoom(pair->roomId))->status, "ended");
    EXPECT_TRUE(run(api->getRooms())->items.empty());

    // A group room: invited, joined by the open door, knocked on, touched inside, left.
    auto room = run(api->createRoom("study", std::string("матан"), true, { anya }));
    ASSERT_OK(room);
    EXPECT_EQ(run(api->getRoom(room->roomId))->invited, std::vector<std::string> { anya });
    EXPECT_OK(run(bobApi->joinRoom(room->roomId)));
    // Both names are repeats by now: Anya is already invited and Bob is already inside. The checks
    // below show three participants and an empty invited list, so neither was added twice.
    EXPECT_OK(run(api->inviteToRoom(room->roomId, { anya, bob })));
    EXPECT_OK(run(anyaApi->acceptRoom(room->roomId)));
    auto state = run(api->getRoom(room->roomId));
    ASSERT_OK(state);
    ASSERT_TRUE(state->participants);
    EXPECT_EQ(state->participants->size(), 3u);
    EXPECT_EQ(state->invited, std::vector<std::string> {});

    auto channel = connect();
    ASSERT_TRUE(waitUntil([&] { return resumed; }));
    // Touches inside the room reach only the connections that watch it.
    ASSERT_OK(run(anyaApi->postRoomReaction(room->roomId, "🔥")));
    channel->watch(room->roomId);
    // watch() gives no answer to wait for, so the test waits until the server has read at least
    // two frames in the latest list. Without this the gesture could be handled before the watch
    // and never be delivered.
    ASSERT_TRUE(waitUntil([&] {
        auto received = server.framesReceived();
        return !received.empty() && received.back().size() >= 2;
    }));
    ASSERT_OK(run(anyaApi->postRoomGesture(room->roomId, "wave")));
    ASSERT_TRUE(waitUntil([&] { return !roomEvents.empty(); }));
    // The reaction sent before the watch must be missing here, so exactly one entry is expected.
    EXPECT_EQ(roomEvents, std::vector<std::string> { "inRoomGesture wave" });
    // A user created on the spot has no tie to the room, and the service refuses the touch by
    // membership.
    EXPECT_EQ(apiCode(run(clientFor(server.inState([](test::BackendState& s) {
        return s.addUser("z", "Z");
    }))->postRoomBubble(room->roomId, "эй"))),
        "not_in_room");
    EXPECT_OK(run(bobApi->leaveRoom(room->roomId)));
    // One member leaving a group takes only that member out: three become two and the room can
    // still be read.
    EXPECT_EQ(run(api->getRoom(room->roomId))->participants->size(), 2u);
    channel->stop();
}

} // namespace
