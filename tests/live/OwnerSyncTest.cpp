/*
 * Checks how the owner's edits travel to the server: profile changes are debounced, compared with
 * what the server is known to have, and sent over separate channels for identity, settings, handle
 * and now status, while a saved appearance goes at once. The fixture seeds the sync with a state
 * that matches the server, so whatever is sent later comes from the edit under test. An edit is
 * made on a copy of the stored profile, virtual time is moved past the debounce, and then the
 * requests, their bodies and the server's user are compared. Seeding must come before the first
 * change, as it sets the baseline.
 */
#include "live/OwnerSync.h"

#include "live/BackendMapping.h"
#include "live/LiveTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vidar;
using test::Fault;
using test::HttpReply;

namespace owner_sync_test {

// Takes a string rather than a char because the letters repeated here are several bytes long in
// UTF-8; the count is of letters, not bytes.
std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

class OwnerSyncTest : public test::LiveTest {
protected:
    OwnerSyncTest()
    {
        stored.name = "Олег";
        stored.handle = "oleg";
        stored.tagline = "пишу код";
        stored.tags = { "кофе", "горы" };
        stored.nowStatus = OwnerNowStatus(OwnerNowElement("working"));
        // The server's user gets the same name and handle as the stored profile, so the two sides
        // agree on them from the start.
        server.withState([&](test::BackendState& state) {
            auto& me = state.ensureUser(owner);
            me.name = "Олег";
            me.handle = "oleg";
        });
        sync = OwnerSync::create(api, OwnerSync::kDebounce, log);
        // The seed takes the server's now status and handle apart from the profile, so a test can
        // say that the server differs from the stored profile in just one of them.
        sync->seed(stored, stored.nowStatus, std::string("oleg"));
    }

    // The profile flushed: the debounce runs out and every request it started is answered.
    void changeAndFlush(const OwnerProfileData& profile)
    {
        sync->profileChanged(profile);
        // Exactly the debounce is enough: a timer due at that very moment fires inside the call.
        time.advance(OwnerSync::kDebounce);
        settle();
    }
    void settle()
    {
        ASSERT_TRUE(
            waitUntil([&] { return transport->handedOn() == static_cast<int>(transport->sent().size()); }));
        time.queue.drain();
    }
    // A start past the end is cut to the size of the list, which gives an empty result instead of
    // an invalid range.
    std::vector<std::string> sentSince(size_t from) const
    {
        auto all = transport->sent();
        return { all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end() };
    }
    // Returns a copy made while the state is held, so a test can compare it without touching the
    // server's state again.
    test::BackendUser me()
    {
        return server.inState([&](test::BackendState& state) { return *state.user(owner); });
    }

    // What the sync was seeded with. Tests edit copies, so passing this one again means going back
    // to the seed.
    OwnerProfileData stored { OwnerProfileData::default_() };
    std::shared_ptr<OwnerSync> sync;
};

// The changes come at 0, 0.15 and 0.30 s, and each starts the debounce anew. Counted from the
// first change, it would have run out before the 0.45 s the loop takes, and a request would
// already be out.
TEST_F(OwnerSyncTest, ChangesWithinTheDebounceMakeOneFlushWithTheLastProfile)
{
    auto profile = stored;
    for (const char* name : { "Оля", "Олечка", "Ольга" }) {
        profile.name = name;
        sync->profileChanged(profile);
        time.advance(0.15);
    }
    // The last change came 0.15 s ago.
    time.advance(0.24);
    EXPECT_TRUE(transport->sent().empty());
    // The last change is now 0.40 s old, after 0.39 s above, and the request leaves inside this
    // call.
    time.advance(0.01);
    EXPECT_EQ(transport->sent(), (std::vector<std::string> { "PATCH /me" }));
    settle();
    EXPECT_EQ(me().name, "Ольга");
    EXPECT_EQ(logs, (std::vector<std::string> { "[live] профиль → PATCH /me" }));
    // No flush is left over from the two earlier changes.
    time.advance(60);
    EXPECT_EQ(transport->sent().size(), 1u);
}

TEST_F(OwnerSyncTest, AnUnchangedProfileAfterTheSeedSendsNothingAndATaglineAloneOnlyPatchesMe)
{
    // The same profile as in the seed: the debounce runs out, but no channel finds a difference.
    changeAndFlush(stored);
    EXPECT_TRUE(transport->sent().empty());

    auto profile = stored;
    profile.tagline = "пишу код и песни";
    changeAndFlush(profile);
    EXPECT_EQ(transport->sent(), (std::vector<std::string> { "PATCH /me" }));
    EXPECT_EQ(me().tagline, "пишу код и песни");
}

TEST_F(OwnerSyncTest, IdentityIsTrimmedClampedAndClearedWithExplicitNulls)
{
    auto profile = stored;
    profile.name = "  \n ";
    profile.tagline = repeat("т", 170);
    profile.status = std::nullopt;
    // Tags are trimmed, empty ones dropped, the rest cut to 24 letters and the first six kept. Of
    // these eight, seven remain without the empty one, so "8" falls away. Were the empty one
    // counted, "7" would be lost too.
    profile.tags = { "  я  ", "", repeat("ф", 30), "4", "5", "6", "7", "8" };
    profile.dnd = true;
    changeAndFlush(profile);
    const auto patches = server.requests("PATCH", "/v1/me");
    ASSERT_EQ(patches.size(), 1u);
    // The whole body is compared, so a cleared field must be there as null; leaving out its key
    // would fail. The name of nothing but white space counts as cleared, and the tagline of 170
    // letters is cut to 160.
    const nlohmann::json expected { { "name", nullptr }, { "tagline", repeat("т", 160) },
        { "status", nullptr }, { "tags", { "я", repeat("ф", 24), "4", "5", "6", "7" } }, { "dnd", true } };
    EXPECT_EQ(patches[0].jsonBody(), expected);
    // The server forgot the name the owner cleared.
    EXPECT_EQ(me().name, std::nullopt);

    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> sent;
    };
    // The limit is 40 scalars. The cup is two of them, so 39 letters and the cup make 41, and the
    // cup goes as a whole; cutting at 40 would leave half of it behind.
    const Case names[] = {
        { std::nullopt, std::nullopt },
        { "   ", std::nullopt },
        { repeat("ж", 50), repeat("ж", 40) },
        // A character of two scalars is kept whole or not at all.
        { repeat("ж", 39) + "☕️", repeat("ж", 39) },
        { " Оля ", "Оля" },
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name.value_or("none"));
        auto p = stored;
        p.name = c.name;
        EXPECT_EQ(OwnerSync::identityOf(p).name, c.sent);
    }
}

TEST_F(OwnerSyncTest, AHandleIsNormalisedThenReservedAndCommitted)
{
    struct Case {
        std::optional<std::string> handle;
        std::optional<std::string> normalized;
    };
    // Spaces and tabs go first, then one leading "@", then the letters become lowercase. The
    // trimming has to come first, or the "@" in the first case would not be at the front.
    // "@@twice" loses just one "@", and a handle with nothing left counts as none.
    const Case cases[] = {
        { " \t@Night_Owl  ", "night_owl" },
        { "@", std::nullopt },
        { "   ", std::nullopt },
        { std::nullopt, std::nullopt },
        { "@@twice", "@twice" },
        // Only spaces and tabs are trimmed.
        { "\nline", "\nline" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle.value_or("none"));
        EXPECT_EQ(OwnerSync::normalizedHandle(c.handle), c.normalized);
    }

    auto profile = stored;
    // The server's own handle, however written, claims nothing.
    profile.handle = " @OLEG ";
    // This normalises to "oleg", the handle given in the seed, so the channel has nothing to
    // claim.
    changeAndFlush(profile);
    EXPECT_TRUE(transport->sent().empty());

    profile.handle = " \t@Night_Owl  ";
    changeAndFlush(profile);
    // The commit follows only once the reservation has succeeded; the two together write one log
    // line.
    EXPECT_EQ(
        transport->sent(), (std::vector<std::string> { "POST /handles/reserve", "POST /handles/commit" }));
    EXPECT_EQ(server.requests("POST", "/v1/handles/reserve")[0].jsonBody(),
        (nlohmann::json { { "handle", "night_owl" } }));
    EXPECT_EQ(server.requests("POST", "/v1/handles/commit")[0].jsonBody(),
        (nlohmann::json { { "handle", "night_owl" } }));
    EXPECT_EQ(me().handle, "night_owl");
    EXPECT_EQ(logs, (std::vector<std::string> { "[live] @ник → night_owl" }));

    // A removed handle is never sent; neither is one of only "@".
    for (std::optional<std::string> gone :
        { std::optional<std::string>(), std::optional<std::string>("@") }) {
        profile.handle = gone;
        changeAndFlush(profile);
    }
    // Still the two requests of the claim above: the server keeps "night_owl" when the owner's
    // field is emptied.
    EXPECT_EQ(transport->sent().size(), 2u);

    // Someone else holds it: the reservation fails and nothing is committed, or tried again.
    server.withState([&](test::BackendState& state) { state.addUser("taken", "Кто-то"); });
    logs.clear();
    profile.handle = "@taken";
    changeAndFlush(profile);
    // Long enough for a retry to show. A 409 is a refusal, so none comes, and the list from index
    // 2 on holds the reservation alone.
    time.advance(120);
    settle();
    EXPECT_EQ(sentSince(2), (std::vector<std::string> { "POST /handles/reserve" }));
    EXPECT_EQ(logs, (std::vector<std::string> { "[live] клейм @taken: api(409 handle_taken)" }));
}

TEST_F(OwnerSyncTest, TheHandleChannelStartsFromTheServersHandle)
{
    // The server has none yet, though the stored profile has one: the first flush claims it.
    sync = OwnerSync::create(api, OwnerSync::kDebounce, log);
    // Only the last argument differs from the fixture's seed, so the claim comes from the server's
    // missing handle and not from an edit.
    sync->seed(stored, stored.nowStatus, std::nullopt);
    changeAndFlush(stored);
    EXPECT_EQ(
        transport->sent(), (std::vector<std::string> { "POST /handles/reserve", "POST /handles/commit" }));

    // The server has another: the stored one is claimed.
    sync = OwnerSync::create(api, OwnerSync::kDebounce, log);
    // A fresh sync again, so nothing the previous one learned counts. The transport is shared, and
    // its total grows from 2 to 4 with this claim.
    sync->seed(stored, stored.nowStatus, std::string("old_name"));
    changeAndFlush(stored);
    EXPECT_EQ(transport->sent().size(), 4u);
}

TEST_F(OwnerSyncTest, OneRequestPerChannelInFlightAndTheNewestValueFollowsIt)
{
    auto gate = std::make_shared<test::Gate>();
    // The server holds back its answer until the gate is released, which keeps the first PATCH in
    // flight for the whole middle part.
    server.failNext("PATCH", "/v1/me", Fault::hold(gate));
    auto profile = stored;
    profile.name = "Первое";
    sync->profileChanged(profile);
    time.advance(OwnerSync::kDebounce);
    EXPECT_EQ(transport->sent(), (std::vector<std::string> { "PATCH /me" }));

    // Meanwhile: two more names, and a settings change on its own channel, which does not wait.
    for (const char* name : { "Второе", "Третье" }) {
        profile.name = name;
        // Each name's debounce runs out while the first request is still unanswered. Neither is
        // sent then, and the later name replaces the earlier one as the value to send next.
        sync->profileChanged(profile);
        time.advance(OwnerSync::kDebounce);
    }
    profile.settings.quietHours = !profile.settings.quietHours;
    sync->profileChanged(profile);
    time.advance(OwnerSync::kDebounce);
    EXPECT_EQ(transport->sentCount("PATCH /me"), 1u);
    EXPECT_EQ(transport->sentCount("PATCH /me/settings"), 1u);

    gate->release();
    // The second PATCH starts only when the first answer has been taken in, so it has to be waited
    // for. It carries the third name; the second never reaches the server.
    ASSERT_TRUE(waitUntil([&] { return transport->sentCount("PATCH /me") == 2; }));
    settle();
    const auto patches = server.requests("PATCH", "/v1/me");
    ASSERT_EQ(patches.size(), 2u);
    EXPECT_EQ(patches[0].jsonBody()["name"], "Первое");
    EXPECT_EQ(patches[1].jsonBody()["name"], "Третье");
    EXPECT_EQ(me().name, "Третье");
    time.advance(60);
    EXPECT_EQ(transport->sentCount("PATCH /me"), 2u);
}

TEST_F(OwnerSyncTest, ASendThatFailsIsTriedAgainLaterWhileTheValueIsStillWanted)
{
    struct Case {
        std::string name;
        std::vector<Fault> faults;
        std::vector<double> waits; // before each try again
        bool delivered;
    };
    // Without a hint from the server the wait starts at 2 s and doubles to 4 s; Retry-After 10
    // takes the place of the 2 s. A 422 sets no timer at all.
    const Case cases[] = {
        { "503 twice, then fine",
            { Fault::answer(HttpReply::error(503, "unavailable")),
                Fault::answer(HttpReply::error(503, "unavailable")) },
            { 2, 4 }, true },
        { "no answer, then fine", { Fault::notHttp() }, { 2 }, true },
        { "rate limited for 10 s", { Fault::answer([] {
             auto reply = HttpReply::error(429, "rate_limited");
             reply.headers = { { "Retry-After", "10" } };
             return reply;
         }()) },
            { 10 }, true },
        { "a refusal waits for the next edit", { Fault::answer(HttpReply::error(422, "invalid_request")) },
            {}, false },
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = transport->sentCount("PATCH /me");
        for (const auto& fault : c.faults)
            server.failNext("PATCH", "/v1/me", fault);
        auto profile = stored;
        // A new name in each round, so there is always a difference from what the server took
        // before.
        profile.name = "Имя " + std::to_string(++round);
        changeAndFlush(profile);
        EXPECT_EQ(transport->sentCount("PATCH /me"), before + 1);
        for (size_t i = 0; i < c.waits.size(); ++i) {
            SCOPED_TRACE(i);
            // The edges of each wait are checked: for 2 s nothing new goes out at 1.99 s, and the
            // retry goes at 2.00 s. Its answer must then be taken in before the next round, since
            // the next wait starts from there.
            time.advance(c.waits[i] - 0.01);
            EXPECT_EQ(transport->sentCount("PATCH /me"), before + 1 + i);
            time.advance(0.01);
            EXPECT_EQ(transport->sentCount("PATCH /me"), before + 2 + i);
            settle();
        }
        time.advance(120);
        settle();
        // With two failures this is the first send and two retries, three in all; the 120 s before
        // it show that no more follow.
        EXPECT_EQ(transport->sentCount("PATCH /me"), before + 1 + c.waits.size());
        // Checks both ways: a delivered name is on the server, and a refused one must not be.
        EXPECT_EQ(me().name == profile.name, c.delivered);
        EXPECT_FALSE(sync->isBusy());
        stored = profile;
        if (!c.delivered) {
            // The next edit sends the value the server has not taken.
            sync->profileChanged(profile);
            time.advance(OwnerSync::kDebounce);
            settle();
            EXPECT_EQ(transport->sentCount("PATCH /me"), before + 2);
        }
    }
}

TEST_F(OwnerSyncTest, ARetryFindsNothingToSendWhenTheOwnerWentBackMeanwhile)
{
    server.failNext("PATCH", "/v1/me", Fault::answer(HttpReply::error(503, "unavailable")));
    auto profile = stored;
    profile.name = "Временно";
    changeAndFlush(profile);
    // Back to what the server has.
    changeAndFlush(stored);
    // The delay before the first retry. When it ends, the wanted value equals the server's, so
    // nothing is sent and the sync comes to rest.
    time.advance(OwnerSync::retryDelay(1));
    settle();
    time.advance(120);
    EXPECT_EQ(transport->sentCount("PATCH /me"), 1u);
    EXPECT_FALSE(sync->isBusy());
}

TEST_F(OwnerSyncTest, TheNowStatusIsPutRemovedAndPutAgain)
{
    // The server had none: the stored status goes up with the first flush.
    sync = OwnerSync::create(api, OwnerSync::kDebounce, log);
    // The server's status is given as none while the profile has one, so the very first flush has
    // something to put.
    sync->seed(stored, std::nullopt, std::string("oleg"));
    changeAndFlush(stored);
    EXPECT_EQ(transport->sent(), (std::vector<std::string> { "PUT /me/now" }));

    auto profile = stored;
    profile.nowStatus = std::nullopt;
    changeAndFlush(profile);
    profile.nowStatus = OwnerNowStatus(OwnerNowElement("walking", "  по парку "));
    changeAndFlush(profile);
    EXPECT_EQ(
        transport->sent(), (std::vector<std::string> { "PUT /me/now", "DELETE /me/now", "PUT /me/now" }));
    EXPECT_EQ(logs,
        (std::vector<std::string> { "[live] статус → PUT /me/now", "[live] статус снят → DELETE /me/now",
            "[live] статус → PUT /me/now" }));
    // The body is compared with the mapping's own output, so this test shows which status was sent
    // and leaves its format to the mapping.
    EXPECT_EQ(server.requests("PUT", "/v1/me/now").back().jsonBody(),
        BackendMapping::toWire(*profile.nowStatus).encode());
    EXPECT_EQ((*me().nowStatus)["activity"]["key"], "walking");
}

TEST_F(OwnerSyncTest, GoingInvisibleHidesThePresenceOnTheServerAndComingBackShowsIt)
{
    // Starting from hidden, the change to false below would prove nothing.
    ASSERT_TRUE(stored.settings.showPresence);
    auto profile = stored;
    // The second element makes the owner invisible. The profile's own settings are not edited
    // here: the false sent to the server is derived from the status, and the setting returns to
    // true when the element is gone.
    profile.nowStatus = OwnerNowStatus(OwnerNowElement("working"), OwnerNowElement("ghost_mode"));
    changeAndFlush(profile);
    EXPECT_EQ(transport->sent(), (std::vector<std::string> { "PATCH /me/settings", "PUT /me/now" }));
    EXPECT_EQ(server.requests("PATCH", "/v1/me/settings").back().jsonBody()["showPresence"], false);
    EXPECT_EQ(me().settings["showPresence"], false);

    profile.nowStatus = OwnerNowStatus(OwnerNowElement("working"));
    changeAndFlush(profile);
    EXPECT_EQ(server.requests("PATCH", "/v1/me/settings").back().jsonBody()["showPresence"], true);
    EXPECT_EQ(me().settings["showPresence"], true);
}

TEST_F(OwnerSyncTest, ASavedAppearanceGoesAtOnceAndOnlyWhenItChanged)
{
    auto look = stored.appearance;
    sync->appearanceChanged(look);
    // An appearance equal to the seeded one is no change, so even the call without a debounce
    // sends nothing.
    EXPECT_TRUE(transport->sent().empty());
    // The modulo keeps the index in range when the stored one is the last.
    look.hairIndex = (look.hairIndex + 1) % OwnerAppearance::hairCount;
    sync->appearanceChanged(look);
    // No debounce.
    EXPECT_EQ(transport->sent(), (std::vector<std::string> { "PUT /me/appearance" }));
    settle();
    sync->appearanceChanged(look);
    settle();
    EXPECT_EQ(transport->sent().size(), 1u);
    EXPECT_EQ(me().appearance["hairIndex"], look.hairIndex);
    EXPECT_EQ(logs, (std::vector<std::string> { "[live] облик → PUT /me/appearance" }));
    // A profile change never sends the appearance in it.
    auto profile = stored;
    // The appearance has its own call; a difference in it inside a profile change starts no
    // request on any channel.
    profile.appearance.skinIndex += 1;
    changeAndFlush(profile);
    EXPECT_EQ(transport->sent().size(), 1u);
}

} // namespace owner_sync_test
