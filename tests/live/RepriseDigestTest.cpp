/*
 * Checks how a RepriseDigest gathers unread touches and hands back the newest of them on a drain.
 * The tests build numbered events with touch(), feed them to collect(), and compare both the
 * digest's public fields and what drain() returns. An event's number is its id, its seq and its
 * creation time at once, so a list of seqs shows which events were kept and in what order. Every
 * test makes its own digest, so no state passes from one to another.
 */
#include "live/RepriseDigest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace vidar;
using Payload = DurableEvent::Payload;

namespace {

// The number is zero-padded to the twelve digits of the last UUID group: 7 gives a text ending in
// 000000000007. A negative n would put a minus sign there, and the parse result is dereferenced
// without a check.
core::Uuid eventId(int n)
{
    char text[40];
    std::snprintf(text, sizeof text, "eeeeeeee-0000-4000-8000-%012d", n);
    return *core::parseUuid(text);
}

// The defaults give an unread reaction, the plainest event that a digest collects.
DurableEvent touch(
    int n, Payload payload = Payload::Reaction { "🔥" }, std::optional<Date> readAt = std::nullopt)
{
    return DurableEvent { .id = eventId(n),
        .seq = n,
        .friend_ = std::nullopt,
        .createdAt = Date { static_cast<double>(n) },
        .readAt = readAt,
        .payload = std::move(payload) };
}

std::vector<int64_t> seqs(const std::vector<DurableEvent>& events)
{
    std::vector<int64_t> out;
    for (const auto& event : events)
        out.push_back(event.seq);
    return out;
}

// The replay limit of 3 lies well below the cap of 50, so a test can pass the first without
// touching the second.
RepriseDigest fresh()
{
    return RepriseDigest { .missed = {}, .seen = {}, .totalCollected = 0, .replayMax = 3, .cap = 50 };
}

TEST(RepriseDigest, CollectsOnlyUnreadTouches)
{
    struct Case {
        std::string name;
        DurableEvent event;
        bool collected;
    };
    // The kind of payload and the read mark decide, not the text inside: a gesture with an unknown
    // name still counts, while Payload::Other does not, even though its text speaks of a reaction.
    const Case cases[] = {
        { "reaction", touch(1, Payload::Reaction { "🔥" }), true },
        { "gesture", touch(2, Payload::Gesture { "wave" }), true },
        { "gesture no one knows", touch(3, Payload::Gesture { "highFive" }), true },
        { "bubble", touch(4, Payload::Bubble { "привет" }), true },
        { "read elsewhere", touch(5, Payload::Reaction { "🔥" }, Date { 5 }), false },
        { "appeared", touch(6, Payload::Appeared {}), false },
        { "status change", touch(7, Payload::StatusChanged { .status = std::nullopt, .at = Date {} }),
            false },
        { "new friend", touch(8, Payload::FriendJoined { .handle = "anya" }), false },
        { "reward", touch(9, Payload::RewardUnlocked { "lofi" }), false },
        { "room knock", touch(10, Payload::RoomKnock { "r" }), false },
        { "seen receipt", touch(11, Payload::SeenReceipt { "e" }), false },
        { "unknown type", touch(12, Payload::Other { "reactionReceived" }), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto digest = fresh();
        digest.collect(c.event);
        EXPECT_EQ(digest.totalCollected, c.collected ? 1 : 0);
        EXPECT_EQ(digest.missed.size(), c.collected ? 1u : 0u);
        EXPECT_EQ(digest.seen.contains(c.event.id), c.collected);
    }
}

TEST(RepriseDigest, TheCapKeepsTheNewestButCountsAndRemembersEveryTouch)
{
    auto digest = fresh();
    // One touch more than the cap: seq 1 drops out and 2 to 51 stay, but the total still says 51.
    for (int n = 1; n <= 51; ++n)
        digest.collect(touch(n));
    EXPECT_EQ(digest.missed.size(), 50u);
    EXPECT_EQ(digest.missed.front().seq, 2);
    EXPECT_EQ(digest.missed.back().seq, 51);
    EXPECT_EQ(digest.totalCollected, 51);

    // The one the cap pushed out is still known: offered again, it counts once.
    digest.collect(touch(1));
    // Unlike seq 1, this one is still held in missed, so both kinds of repeat are covered.
    digest.collect(touch(51));
    EXPECT_EQ(digest.totalCollected, 51);
    EXPECT_EQ(digest.missed.front().seq, 2);

    const auto drained = digest.drain();
    EXPECT_EQ(seqs(drained.replay), (std::vector<int64_t> { 49, 50, 51 }));
    // Collapsed is worked out from the total, 51 - 3 = 48; the 50 kept events would give 47.
    EXPECT_EQ(drained.collapsed, 48);
}

TEST(RepriseDigest, DrainHandsBackTheLastFewInOrderAndEmptiesTheDigest)
{
    struct Case {
        int touches;
        std::vector<int64_t> replay;
        int64_t collapsed;
    };
    const Case cases[] = {
        { 0, {}, 0 },
        { 1, { 1 }, 0 },
        { 2, { 1, 2 }, 0 },
        { 3, { 1, 2, 3 }, 0 },
        { 5, { 3, 4, 5 }, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.touches);
        auto digest = fresh();
        for (int n = 1; n <= c.touches; ++n)
            digest.collect(touch(n));
        const auto drained = digest.drain();
        EXPECT_EQ(seqs(drained.replay), c.replay);
        EXPECT_EQ(drained.collapsed, c.collapsed);
        // Comparing whole digests shows that a drain clears missed, seen and the total but leaves
        // replayMax and cap alone.
        EXPECT_EQ(digest, fresh());
    }
}

TEST(RepriseDigest, AfterADrainAnEventSeenBeforeIsCollectedAgain)
{
    auto digest = fresh();
    digest.collect(touch(1));
    digest.collect(touch(1));
    EXPECT_EQ(digest.totalCollected, 1);
    (void)digest.drain();
    // The drain also forgot the ids, so the same event is new again. The total is 1 and not 2
    // because it restarted from zero.
    digest.collect(touch(1));
    EXPECT_EQ(digest.totalCollected, 1);
    EXPECT_EQ(seqs(digest.drain().replay), (std::vector<int64_t> { 1 }));
}

TEST(RepriseDigest, ASmallerCapAndReplayAreHonoured)
{
    auto digest = RepriseDigest { .missed = {}, .seen = {}, .totalCollected = 0, .replayMax = 1, .cap = 2 };
    for (int n = 1; n <= 4; ++n)
        digest.collect(touch(n, Payload::Bubble { "b" }));
    EXPECT_EQ(seqs(digest.missed), (std::vector<int64_t> { 3, 4 }));
    const auto drained = digest.drain();
    EXPECT_EQ(seqs(drained.replay), (std::vector<int64_t> { 4 }));
    // Four were collected and one is replayed, which leaves 3, although only two were still kept.
    EXPECT_EQ(drained.collapsed, 3);
    EXPECT_EQ(digest.replayMax, 1);
    EXPECT_EQ(digest.cap, 2);

    // With both limits at zero nothing is kept or replayed, yet the touch is counted and comes out
    // as collapsed.
    auto none = RepriseDigest { .missed = {}, .seen = {}, .totalCollected = 0, .replayMax = 0, .cap = 0 };
    none.collect(touch(1));
    EXPECT_TRUE(none.missed.empty());
    EXPECT_EQ(none.drain().collapsed, 1);
}

} // namespace
