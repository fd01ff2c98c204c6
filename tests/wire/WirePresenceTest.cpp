/*
 * Checks the heartbeat request and its answer, then the presence items, pairs and snapshots built
 * from them. Requests are only encoded here and the rest is only decoded. A shared JSON item and
 * pair each have a matching C++ value, and the snapshot tests splice the JSON into larger objects
 * and compare the result with those values. The two snapshot families differ in strictness: the
 * REST one fills in absent pairs with an empty list, while the realtime ones insist on their list.
 */
#include "wire/WirePresence.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;
using MoodPatch = WireHeartbeatBody::MoodPatch;

namespace wire_presence_test {

// Must describe the same friend as item() below. Several tests splice this text into snapshots and
// compare the result with that value, so change both together.
const char* kItem = R"({"friendId":"f1","freshness":"live","mode":"active","dim":0.25,"music":true})";
// The JSON twin of pair(). It has no label, which is why pair() sets label to nullopt.
const char* kPair = R"({"a":"f1","b":"f2","activity":"coffee","startedAt":"2025-03-01T12:30:45Z"})";

WirePresenceItem item()
{
    // The optional members stay unset, so this equals an item decoded from JSON that lacks them or
    // carries them as null. Tests that need more fill them in on their own copy.
    WirePresenceItem value;
    value.friendId = "f1";
    value.freshness = "live";
    value.mode = "active";
    value.dim = 0.25;
    value.music = true;
    return value;
}

WirePresencePair pair()
{
    return {
        .a = "f1", .b = "f2", .activity = "coffee", .label = std::nullopt, .startedAt = "2025-03-01T12:30:45Z"
    };
}

TEST(WireHeartbeatBody, TheMoodPatchIsThreeWay)
{
    struct Case {
        const char* name;
        WireHeartbeatBody body;
        const char* expected;
    };
    // The constructor takes state, now, music, mood and tz in that order, and the mood may be a
    // MoodPatch or an optional string. Keep writes no mood key, clear writes "mood":null, and set
    // writes the string, even an empty one. Absent now and tz are left out, whereas music is
    // written even when false.
    const Case cases[] = {
        { "minimal",
            WireHeartbeatBody("active", std::nullopt, false, std::optional<std::string>(), std::nullopt),
            R"({"state":"active","music":false})" },
        { "keep", WireHeartbeatBody("dozing", "coding", false, MoodPatch::keep(), "Europe/Moscow"),
            R"({"state":"dozing","now":"coding","music":false,"tz":"Europe/Moscow"})" },
        { "clear", WireHeartbeatBody("night", std::nullopt, false, MoodPatch::clear(), "UTC"),
            R"({"state":"night","music":false,"mood":null,"tz":"UTC"})" },
        { "set", WireHeartbeatBody("active", "listening", true, MoodPatch::set("sunny"), std::nullopt),
            R"({"state":"active","now":"listening","music":true,"mood":"sunny"})" },
        { "set empty", WireHeartbeatBody("active", std::nullopt, false, MoodPatch::set(""), std::nullopt),
            R"({"state":"active","music":false,"mood":""})" },
        { "present mood",
            WireHeartbeatBody(
                "active", std::nullopt, false, std::optional<std::string>("down"), std::nullopt),
            R"({"state":"active","music":false,"mood":"down"})" },
        { "present empty mood",
            WireHeartbeatBody("active", std::nullopt, false, std::optional<std::string>(""), std::nullopt),
            R"({"state":"active","music":false,"mood":""})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeWire(c.body), canonical(c.expected));
    }
}

TEST(WireHeartbeatBody, MoodReadsOnlyASetPatch)
{
    // Both keep and clear give nullopt here, so mood() alone cannot tell "leave it" from "remove
    // it". Code that needs the difference has to look at the patch itself. An empty set still
    // returns a value, "".
    EXPECT_EQ(MoodPatch::set("tired").mood(), "tired");
    EXPECT_EQ(MoodPatch::set("").mood(), "");
    EXPECT_EQ(MoodPatch::keep().mood(), std::nullopt);
    EXPECT_EQ(MoodPatch::clear().mood(), std::nullopt);

    // An empty optional becomes keep, not clear. A caller that wants the mood removed therefore
    // has to pass MoodPatch::clear(), because an absent string only means no change.
    WireHeartbeatBody absent("active", std::nullopt, false, std::optional<std::string>(), std::nullopt);
    EXPECT_EQ(absent.moodPatch, MoodPatch::keep());
    EXPECT_EQ(absent.mood(), std::nullopt);
    WireHeartbeatBody present(
        "active", std::nullopt, false, std::optional<std::string>("sunny"), std::nullopt);
    EXPECT_EQ(present.moodPatch, MoodPatch::set("sunny"));
    EXPECT_EQ(present.mood(), "sunny");

    // Equality covers both the kind of patch and its text. The empty string is the delicate case:
    // set("") must not compare equal to keep or clear, or an empty mood could be mistaken for no
    // change or a removal.
    EXPECT_NE(MoodPatch::set("a"), MoodPatch::set("b"));
    EXPECT_NE(MoodPatch::keep(), MoodPatch::clear());
    EXPECT_NE(MoodPatch::set(""), MoodPatch::keep());
    EXPECT_NE(MoodPatch::set(""), MoodPatch::clear());
}

TEST(WireHeartbeatOut, Decodes)
{
    EXPECT_EQ(
        wiretest::decodes<WireHeartbeatOut>(R"({"acceptedAt":"t","freshness":"live","nextHeartbeatSec":60})"),
        (WireHeartbeatOut { .acceptedAt = "t", .freshness = "live", .nextHeartbeatSec = 60 }));
    // The interval is neither converted nor defaulted: the string "60" fails, and so does leaving
    // the key out.
    EXPECT_TRUE(wiretest::fails<WireHeartbeatOut>(
        R"({"acceptedAt":"t","freshness":"live","nextHeartbeatSec":"60"})"));
    EXPECT_TRUE(wiretest::fails<WireHeartbeatOut>(R"({"acceptedAt":"t","freshness":"live"})"));
}

TEST(WirePresenceItem, OptionalMembersMayBeMissingOrNull)
{
    EXPECT_EQ(wiretest::decodes<WirePresenceItem>(kItem), item());
    // Null in each of the five optional members gives the same item as leaving the key out, so one
    // expected value serves both inputs.
    EXPECT_EQ(
        wiretest::decodes<WirePresenceItem>(
            R"({"friendId":"f1","freshness":"live","mode":"active","dim":0.25,"music":true,"now":null,"mood":null,
                      "status":null,"nowStatus":null,"nowUpdatedAt":null})"),
        item());
    auto full = item();
    full.now = "gaming";
    full.mood = "sunny";
    full.status = "тут";
    full.nowStatus = WireNowStatus { .activity = { .key = "gaming" } };
    full.nowUpdatedAt = "2025-03-01T12:30:45.120Z";
    EXPECT_EQ(
        wiretest::decodes<WirePresenceItem>(
            R"({"friendId":"f1","freshness":"live","mode":"active","dim":0.25,"music":true,"now":"gaming",
                      "mood":"sunny","status":"тут","nowStatus":{"activity":{"key":"gaming"}},
                      "nowUpdatedAt":"2025-03-01T12:30:45.120Z"})"),
        full);
    // A whole number is a fine double.
    auto wholeDim = item();
    wholeDim.dim = 1;
    EXPECT_EQ(wiretest::decodes<WirePresenceItem>(
                  R"({"friendId":"f1","freshness":"live","mode":"active","dim":1,"music":true})"),
        wholeDim);
}

TEST(WirePresenceSnapshotREST, PairsDefaultToEmptyAndOneBadItemFailsAll)
{
    // The items argument is the bare, comma-separated contents of the array, since the brackets
    // are added here. The tail lands right after the closing bracket, so it must be empty or start
    // with its own comma, as in ,"pairs":null.
    auto snapshot = [](const std::string& items, const std::string& tail) {
        return R"({"serverTime":"2025-03-01T12:30:45Z","items":[)" + items + "]" + tail + "}";
    };
    WirePresenceSnapshotREST expected {
        .serverTime = "2025-03-01T12:30:45Z", .items = { item() }, .pairs = {}
    };
    EXPECT_EQ(wiretest::decodes<WirePresenceSnapshotREST>(snapshot(kItem, "")), expected);
    EXPECT_EQ(wiretest::decodes<WirePresenceSnapshotREST>(snapshot(kItem, R"(,"pairs":null)")), expected);
    auto withPairs = expected;
    withPairs.pairs = { pair() };
    EXPECT_EQ(wiretest::decodes<WirePresenceSnapshotREST>(
                  snapshot(kItem, std::string(R"(,"pairs":[)") + kPair + "]")),
        withPairs);

    // The text is a std::string because most rows are assembled at run time by the lambda, and the
    // row has to own the result.
    struct Case {
        std::string text;
        const char* path;
    };
    // Array positions in a path count from zero: the second item without dim is reported at
    // "items[1].dim". One bad element rejects the whole snapshot and is not skipped. That includes
    // an unreadable nowStatus inside an item, which WireProfileMe would merely drop.
    const Case cases[] = {
        { snapshot(kItem, R"(,"pairs":"none")"), "pairs" },
        { snapshot(kItem, R"(,"pairs":[{"a":"f1","b":"f2","activity":"coffee"}])"), "pairs[0].startedAt" },
        { snapshot(
              std::string(kItem) + R"(,{"friendId":"f2","freshness":"live","mode":"idle","music":false})",
              ""),
            "items[1].dim" },
        { snapshot(R"({"friendId":"f2","freshness":"live","mode":"idle","dim":0,"music":"yes"})", ""),
            "items[0].music" },
        { snapshot(
              R"({"friendId":"f2","freshness":"live","mode":"idle","dim":0,"music":true,"nowStatus":{"mood":{"key":"x"}}})",
              ""),
            "items[0].nowStatus.activity" },
        { R"({"items":[]})", "serverTime" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto error = wiretest::fails<WirePresenceSnapshotREST>(c.text);
        // Stops the test before the error is dereferenced below. A row that decodes by mistake
        // also keeps the later rows from running.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->path, c.path);
    }
}

TEST(WirePresenceRealtimeSnapshots, Decode)
{
    // A default-constructed snapshot holds an empty list, so it equals one decoded from an empty
    // array.
    EXPECT_EQ(wiretest::decodes<WirePresenceSnapshotWS>(R"({"friends":[]})"), WirePresenceSnapshotWS {});
    EXPECT_EQ(wiretest::decodes<WirePresenceSnapshotWS>(std::string(R"({"friends":[)") + kItem + "]}"),
        WirePresenceSnapshotWS { .friends = { item() } });
    EXPECT_EQ(wiretest::decodes<WirePairsSnapshotWS>(R"({"pairs":[]})"), WirePairsSnapshotWS {});
    auto labelled = pair();
    labelled.label = "кофе";
    EXPECT_EQ(
        wiretest::decodes<WirePairsSnapshotWS>(
            R"({"pairs":[{"a":"f1","b":"f2","activity":"coffee","label":"кофе","startedAt":"2025-03-01T12:30:45Z"}]})"),
        WirePairsSnapshotWS { .pairs = { labelled } });
    // Here the list itself is required. A missing friends key fails, and so does "pairs":null,
    // although the REST snapshot reads that same null as an empty list.
    EXPECT_TRUE(wiretest::fails<WirePresenceSnapshotWS>(R"({})"));
    EXPECT_TRUE(wiretest::fails<WirePairsSnapshotWS>(R"({"pairs":null})"));
}

} // namespace wire_presence_test
