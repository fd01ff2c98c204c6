/*
 * Checks how touches and seen marks reach the loopback backend, and what happens on the owner's
 * side when they don't. The fixture gives slots 0 and 1 to two friends and collects the log lines
 * and the slots the sender rolls back. Failures are scripted before the send, because the first
 * request leaves inside the send call; then the main queue is pumped until the expected log lines
 * are there. Back-offs run on virtual time, so they pass only when a test advances the clock. The
 * outcome is read from both ends: requests and inboxes on the server, logs and rollbacks here.
 */
#include "live/OutboundSender.h"

#include "live/IdentityMap.h"
#include "live/LiveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace vidar;
using test::Fault;
using test::HttpReply;

namespace outbound_sender_test {

// The parse result is dereferenced unchecked, so the text must be a well-formed UUID. The ids
// passed in come from the server's state.
core::Uuid uuid(const std::string& text)
{
    return *core::parseUuid(text);
}

// The headers replace those of the error reply, so with the default argument it gives no hint of
// how long to wait.
HttpReply limited(int status, std::string code, test::Headers headers = {})
{
    auto reply = HttpReply::error(status, std::move(code));
    reply.headers = std::move(headers);
    return reply;
}

class OutboundSenderTest : public test::LiveTest {
protected:
    OutboundSenderTest()
    {
        // The base class has already signed the owner in, so friends can be added. They must exist
        // before the reconcile below, which puts Anna in slot 0 and Boris in slot 1.
        anna = addFriend("anna", "Анна");
        boris = addFriend("boris", "Борис");
        identity->reconcile({ uuid(anna), uuid(boris) });
        sender = OutboundSender::create(
            api, identity, [this](int64_t slot) { rollbacks.push_back(slot); }, log);
    }

    // The path as the server knows it, for failNext and requests. The transport notes the same
    // request without "/v1" and with the method in front, so its counts are asked for with "POST
    // /friends/...".
    std::string touchPath(const std::string& friendId, const std::string& kind) const
    {
        return "/v1/friends/" + friendId + "/" + kind;
    }
    // Needs both conditions: during a back-off every request sent so far has been answered, yet
    // the outcome is still to come, and only the number of lines tells the two apart. Lines count
    // from the last logs.clear(), and more than asked for also passes, so exact counts are checked
    // separately.
    bool finished(size_t lines)
    {
        return waitUntil([&] {
            return logs.size() >= lines
                && transport->handedOn() == static_cast<int>(transport->sent().size());
        });
    }
    size_t inboxTouches(const std::string& id)
    {
        return server.inState([&](test::BackendState& state) {
            auto all = state.inboxOf(anna);
            return static_cast<size_t>(
                std::ranges::count_if(all, [&](const test::InboxEvent& e) { return e.id == id; }));
        });
    }

    std::string anna, boris;
    std::shared_ptr<IdentityMap> identity { std::make_shared<IdentityMap>(3, std::nullopt) };
    std::shared_ptr<OutboundSender> sender;
    // Slots in the order the sender reported them, so a rollback reported twice shows up as two
    // entries.
    std::vector<int64_t> rollbacks;
};

// All cases share one sender and one friend, so a case must leave nothing pending for the next. No
// touch goes out more than twice, whatever the answers are.
TEST_F(OutboundSenderTest, OneRetryTableForTouches)
{
    struct Case {
        std::string name;
        std::vector<Fault> faults; // the answers of the first tries, in order
        // Requests in total, the first one included.
        size_t tries;
        std::optional<double> wait; // before the second try; none: at once
        std::string last; // the last log line; "отправлено" lines end with the seq
        bool delivered;
    };
    const std::string sent = "[live] отправлено реакция 🔥 → slot=0 seq=";
    const std::string exhausted = " — ретраи исчерпаны, откат (не доставлено)";
    // A wait comes from Retry-After, cut to 30 s (120 gives 30), else from the reset header (10
    // gives 10), else it is 5 s. Retry-After 0 means a retry at once, without a back-off line. The
    // code "rate_limited" is enough for a back-off even with status 400. The refusals 422 and 404
    // end after one try, while 401, 408, 503 and transport errors get a second one without
    // waiting.
    const Case cases[] = {
        { "a transport error, then success", { Fault::notHttp() }, 2, std::nullopt, sent, true },
        { "transport errors twice", { Fault::notHttp(), Fault::notHttp() }, 2, std::nullopt,
            "[live] реакция 🔥: сетевой сбой, ретраи исчерпаны — откат", false },
        { "the answer lost after the server applied it", { Fault::lostAnswer() }, 2, std::nullopt, sent,
            true },
        { "503 twice",
            { Fault::answer(HttpReply::error(503, "unavailable")),
                Fault::answer(HttpReply::error(503, "unavailable")) },
            2, std::nullopt, "[live] реакция 🔥: unavailable" + exhausted, false },
        { "503, then success", { Fault::answer(HttpReply::error(503, "unavailable")) }, 2, std::nullopt, sent,
            true },
        { "422", { Fault::answer(HttpReply::error(422, "invalid_request")) }, 1, std::nullopt,
            "[live] реакция 🔥 отклонено (invalid_request) — откат оптимистичного следа", false },
        { "404", { Fault::answer(HttpReply::error(404, "not_friends")) }, 1, std::nullopt,
            "[live] реакция 🔥 отклонено (not_friends) — откат оптимистичного следа", false },
        { "401 twice",
            { Fault::answer(HttpReply::error(401, "unauthorized")),
                Fault::answer(HttpReply::error(401, "unauthorized")) },
            2, std::nullopt, "[live] реакция 🔥: unauthorized" + exhausted, false },
        { "408, then success", { Fault::answer(HttpReply::error(408, "timeout")) }, 2, std::nullopt, sent,
            true },
        { "429 with Retry-After 2",
            { Fault::answer(limited(429, "rate_limited", { { "Retry-After", "2" } })) }, 2, 2.0, sent, true },
        { "429 with Retry-After 120",
            { Fault::answer(limited(429, "rate_limited", { { "Retry-After", "120" } })) }, 2, 30.0, sent,
            true },
        { "429 with Retry-After 0",
            { Fault::answer(limited(429, "rate_limited", { { "Retry-After", "0" } })) }, 2, std::nullopt,
            sent, true },
        { "429 with a reset header and no Retry-After",
            { Fault::answer(
                limited(429, "slow_down", { { "RateLimit-Reset", "10" }, { "RateLimit-Remaining", "0" } })) },
            2, 10.0, sent, true },
        { "429 without a hint", { Fault::answer(limited(429, "slow_down")) }, 2, 5.0, sent, true },
        { "400 \"rate_limited\"", { Fault::answer(limited(400, "rate_limited")) }, 2, 5.0, sent, true },
        { "429 twice", { Fault::answer(limited(429, "slow_down")), Fault::answer(limited(429, "slow_down")) },
            2, 5.0, "[live] реакция 🔥: slow_down" + exhausted, false },
    };
    const auto path = touchPath(anna, "reactions");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        rollbacks.clear();
        server.clearLog();
        // The transport's list is never cleared, unlike the server's log, so the tries of this
        // case are the difference from here.
        const auto before = transport->sentCount("POST /friends/" + anna + "/reactions");
        auto tries = [&] { return transport->sentCount("POST /friends/" + anna + "/reactions") - before; };
        // The faults are used up in order, one per request. With one fault the second try gets the
        // server's real answer.
        for (const auto& fault : c.faults)
            server.failNext("POST", path, fault);

        sender->sendReaction(0, "🔥");
        EXPECT_EQ(tries(), 1u);
        if (c.wait) {
            const auto line = "[live] 429 на реакция 🔥 — back-off "
                + std::to_string(static_cast<int>(*c.wait)) + "c, ретрай тем же id";
            // The line shows that the 429 has been taken in; advancing the clock earlier would
            // move it before the back-off had begun. For a wait of 2 s the clock then goes to 1.99
            // s with still one try, and the last 0.01 s brings the second.
            ASSERT_TRUE(waitUntil([&] { return std::ranges::find(logs, line) != logs.end(); }));
            time.advance(*c.wait - 0.01);
            EXPECT_EQ(tries(), 1u);
            time.advance(0.01);
        }
        ASSERT_TRUE(finished(c.wait ? 2 : 1));
        // Twice the longest back-off of 30 s: a third try, or a late second outcome, would show up
        // in the counts below.
        time.advance(60);
        ASSERT_TRUE(finished(c.wait ? 2 : 1));
        EXPECT_EQ(tries(), c.tries);
        ASSERT_FALSE(logs.empty());
        EXPECT_TRUE(logs.back().starts_with(c.last)) << logs.back();
        EXPECT_EQ(logs.size(), c.wait ? 2u : 1u);
        // A touch that failed for good is rolled back exactly once, for its own slot, and a
        // delivered one not at all.
        EXPECT_EQ(rollbacks, c.delivered ? std::vector<int64_t> {} : std::vector<int64_t> { 0 });

        // Every try carried the same id, made for this touch.
        std::vector<std::string> ids;
        for (const auto& request : server.requests("POST", path))
            ids.push_back(request.jsonBody().value("id", ""));
        ASSERT_FALSE(ids.empty());
        EXPECT_TRUE(std::ranges::all_of(ids, [&](const std::string& id) { return id == ids.front(); }));
        // A body without an id reads as an empty string, and several of those would be equal to
        // each other, so the id must also parse. Printing it back then proves that it was sent in
        // lowercase.
        ASSERT_TRUE(core::parseUuid(ids.front()));
        EXPECT_EQ(ids.front(), core::lowercaseString(*core::parseUuid(ids.front())));
        // However often it arrived, the friend got it once, or not at all.
        EXPECT_EQ(server.inState([&](test::BackendState& state) {
            // The lost answer is the telling case: the server applied the first try and then
            // receives the same id again, and the count must stay 1.
            auto inbox = state.inboxOf(anna);
            return std::ranges::count_if(
                inbox, [&](const test::InboxEvent& e) { return e.id == ids.front(); });
        }),
            c.delivered ? 1 : 0);
    }
}

// Anna's reaction sits in a 10 s back-off while Boris's gesture is delivered with no time
// advanced, so touches don't share one queue.
TEST_F(OutboundSenderTest, TouchesDoNotWaitBehindARateLimitedOne)
{
    server.failNext("POST", touchPath(anna, "reactions"),
        Fault::answer(limited(429, "rate_limited", { { "Retry-After", "10" } })));
    sender->sendReaction(0, "🔥");
    sender->sendGesture(1, PingGesture::hiFive);
    ASSERT_TRUE(waitUntil([&] {
        return std::ranges::any_of(logs,
            [](const std::string& l) { return l.starts_with("[live] отправлено жест hiFive → slot=1"); });
    }));
    EXPECT_EQ(transport->sentCount("POST /friends/" + anna + "/reactions"), 1u);
    const auto gestures = server.requests("POST", touchPath(boris, "gestures"));
    ASSERT_EQ(gestures.size(), 1u);
    EXPECT_EQ(gestures[0].jsonBody().value("gesture", ""), "hiFive");
    time.advance(10);
    ASSERT_TRUE(waitUntil([&] {
        return std::ranges::any_of(
            logs, [](const std::string& l) { return l.starts_with("[live] отправлено реакция 🔥"); });
    }));
    // A back-off alone must not undo the optimistic trace; only a final failure does.
    EXPECT_TRUE(rollbacks.empty());
}

// The three sends take different ways: slot 0 is refused by the server, slot 1 is delivered, slot
// 2 has no friend. Each writes one line, so the search for the text covers all three.
TEST_F(OutboundSenderTest, ABubbleGoesUnchangedAndItsTextIsNeverLogged)
{
    // The spaces at both ends would reveal any trimming on the way.
    const std::string text = "  не забудь ключи от дачи  ";
    server.failNext("POST", touchPath(anna, "bubbles"), Fault::answer(HttpReply::error(422, "too_long")));
    sender->sendBubble(0, text);
    sender->sendBubble(1, text);
    sender->sendBubble(2, text);
    ASSERT_TRUE(finished(3));
    const auto sentToBoris = server.requests("POST", touchPath(boris, "bubbles"));
    ASSERT_EQ(sentToBoris.size(), 1u);
    EXPECT_EQ(sentToBoris[0].jsonBody().value("text", ""), text);
    for (const auto& line : logs) {
        SCOPED_TRACE(line);
        // One word from the middle is looked for, so a shortened or trimmed copy of the text would
        // be found too.
        EXPECT_EQ(line.find("ключи"), std::string::npos);
    }
    EXPECT_TRUE(std::ranges::any_of(
        logs, [](const std::string& l) { return l.starts_with("[live] отправлено реплика → slot=1 seq="); }));
    EXPECT_TRUE(std::ranges::any_of(logs, [](const std::string& l) {
        return l == "[live] реплика отклонено (too_long) — откат оптимистичного следа";
    }));
}

TEST_F(OutboundSenderTest, ATouchToASlotWithoutAFriendIsRolledBackAtOnce)
{
    // An empty slot, a negative one and two beyond the friends all end the same way, with one
    // rollback and one line.
    for (int64_t slot : { int64_t { 2 }, int64_t { -1 }, int64_t { 3 }, int64_t { 99 } }) {
        SCOPED_TRACE(slot);
        logs.clear();
        rollbacks.clear();
        sender->sendGesture(slot, PingGesture::wave);
        // On the caller's turn, before anything else runs.
        EXPECT_EQ(rollbacks, std::vector<int64_t> { slot });
        EXPECT_EQ(logs,
            std::vector<std::string> {
                "[live] отправка жест wave: нет UUID для слота " + std::to_string(slot) + " — откат" });
    }
    // Gives anything queued for later a chance to run, so that a delayed request would be seen.
    time.queue.drain();
    EXPECT_TRUE(transport->sent().empty());
}

TEST_F(OutboundSenderTest, SeenMarksGoInChunksOfTwoHundredAndAFailedChunkStopsNoOther)
{
    // Two events the server knows, at the end of the list.
    const auto a = server.inState(
        [&](test::BackendState& state) { return state.touch(anna, owner, "reaction", "🔥"); });
    // What comes back is the event's seq; the loop below looks up the matching id in the owner's
    // inbox.
    const auto b = server.inState(
        [&](test::BackendState& state) { return state.touch(boris, owner, "gesture", "wave"); });
    std::vector<core::Uuid> ids;
    // 448 unknown ids and the 2 known ones make 450, which splits into 200, 200 and 50. The known
    // ones come last, so the third chunk holds 48 unknown and 2 known.
    for (int i = 0; i < 448; ++i)
        ids.push_back(core::randomUuid());
    for (auto seq : { a, b }) {
        ids.push_back(uuid(server.inState([&](test::BackendState& state) {
            auto all = state.inboxOf(owner);
            return std::ranges::find_if(all, [&](const test::InboxEvent& e) { return e.seq == seq; })->id;
        })));
    }
    // One fault only, so it meets the first chunk; the other two get real answers. Three requests
    // in all means that the failed chunk is not sent again.
    server.failNext("POST", "/v1/inbox/seen", Fault::answer(HttpReply::error(503, "unavailable")));
    sender->markSeen(ids);
    ASSERT_TRUE(finished(3));
    const auto requests = server.requests("POST", "/v1/inbox/seen");
    ASSERT_EQ(requests.size(), 3u);
    std::vector<std::string> expected;
    for (const auto& id : ids)
        expected.push_back(core::lowercaseString(id));
    // Where the current chunk starts in the full list: 0, then 200, then 400. Comparing slices
    // shows that no id is lost, repeated or moved.
    size_t at = 0;
    for (size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        const auto sentIds = requests[i].jsonBody().at("eventIds").get<std::vector<std::string>>();
        EXPECT_EQ(sentIds.size(), i < 2 ? 200u : 50u);
        EXPECT_EQ(sentIds,
            std::vector<std::string>(expected.begin() + static_cast<std::ptrdiff_t>(at),
                expected.begin() + static_cast<std::ptrdiff_t>(at + sentIds.size())));
        at += sentIds.size();
    }
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_TRUE(logs[0].starts_with("[live] POST /inbox/seen: ")) << logs[0];
    EXPECT_EQ(logs[1], "[live] seen отправлен: 0 (неизвестных 200)");
    EXPECT_EQ(logs[2], "[live] seen отправлен: 2 (неизвестных 48)");
    // The senders of the two touches learn that the owner saw them.
    EXPECT_EQ(server.inState([&](test::BackendState& state) { return state.inboxOf(anna).back().type; }),
        "seenReceipt");

    logs.clear();
    // An empty list makes no request and no log line: the server's count stays at the 3 from
    // above.
    sender->markSeen({});
    time.queue.drain();
    EXPECT_EQ(server.requests("POST", "/v1/inbox/seen").size(), 3u);
    EXPECT_TRUE(logs.empty());
}

} // namespace outbound_sender_test
