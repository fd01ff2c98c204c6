/*
 * Covers the profile and its parts: appearance, settings and push preferences. Shared JSON
 * constants have matching C++ values, and profile() joins them into a whole object around the
 * members a test supplies, to be compared with an adjusted baseProfile(). The tests fix three
 * degrees of tolerance. Required members fail the decode, some absent members get a default, and
 * an unreadable nowStatus is dropped while the rest is kept. Path checks also show that errors in
 * nested parts are reported against the whole profile.
 */
#include "wire/WireProfile.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

#include <regex>

using namespace vidar;
using wiretest::canonical;

namespace wire_profile_test {

// The fifteen numbers run from 1 to 15 without repeats, so two members swapped in the decoder or
// encoder cannot cancel out. The text must begin with the opening brace followed directly by a
// key, because a later test inserts members at offset 1.
const char* kAppearance = R"({"skinIndex":1,"hairStyle":2,"hairIndex":3,"hoodieIndex":4,"blush":5,"tattoo":6,
    "beard":7,"earring":8,"glasses":9,"eyeSymbol":10,"chestIcon":11,"browWeight":12,"jaw":13,"eyeScale":14,
    "noseSize":15,"styleRaw":"sticker"})";
// Must hold the same numbers as kAppearance, member for member. It is compared both with the
// decoded constant and with its encoding.
const WireAppearance kAppearanceValue { .skinIndex = 1,
    .hairStyle = 2,
    .hairIndex = 3,
    .hoodieIndex = 4,
    .blush = 5,
    .tattoo = 6,
    .beard = 7,
    .earring = 8,
    .glasses = 9,
    .eyeSymbol = 10,
    .chestIcon = 11,
    .browWeight = 12,
    .jaw = 13,
    .eyeScale = 14,
    .noseSize = 15,
    .styleRaw = "sticker" };

// Later tests search for exact pieces of this text, namely "nowPrivacy":"friends" and
// ,"showTogether":false with its leading comma. Changing the spacing, the order or those values
// means changing the searches as well.
const char* kSettings
    = R"({"showPresence":true,"showEvents":false,"quietHours":true,"nowPrivacy":"friends","showTogether":false})";
// Uses both true and false values, and has to agree with the preferences in baseProfile() and in
// the round-trip test.
const char* kPushPrefs
    = R"({"touches":true,"goldenWindow":false,"appeared":true,"evenAtNight":false,"masterOff":true})";

// A whole profile with `members` spliced in after the account identifier.
std::string profile(const std::string& members, const std::string& tail = "")
{
    // The members text sits directly before "appearance", so it must end with a comma. The tail
    // follows the last object, so it must be empty or begin with one. For example, members
    // "dnd":false, and tail ,"unlocks":null join up into valid JSON.
    return std::string(R"({"accountId":"4f1c2a7e-0000-4000-8000-00000000000a",)") + members
        + R"("appearance":)" + kAppearance + R"(,"settings":)" + kSettings + R"(,"pushPrefs":)" + kPushPrefs
        + tail + "}";
}

// Equals the decoded form of profile() when it is given only "onboarded":true and "dnd":false.
// Optional members stay unset and both lists stay empty, so a test changes just the members its
// own JSON adds.
WireProfileMe baseProfile()
{
    WireProfileMe me;
    me.accountId = "4f1c2a7e-0000-4000-8000-00000000000a";
    me.onboarded = true;
    me.dnd = false;
    me.appearance = kAppearanceValue;
    me.settings = { .showPresence = true,
        .showEvents = false,
        .quietHours = true,
        .nowPrivacy = "friends",
        .showTogether = false };
    me.pushPrefs = {
        .touches = true, .goldenWindow = false, .appeared = true, .evenAtNight = false, .masterOff = true
    };
    return me;
}

TEST(WireAppearance, DecodesEncodesAndComparesEveryMember)
{
    EXPECT_EQ(wiretest::decodes<WireAppearance>(kAppearance), kAppearanceValue);
    EXPECT_EQ(encodeWire(kAppearanceValue), canonical(kAppearance));
    // Integers travel unchecked and unchanged, negative and 64-bit ones included.
    WireAppearance odd = kAppearanceValue;
    odd.jaw = -4;
    // This is 9223372036854775807, which a double cannot hold exactly. A round trip that passed
    // through floating point would come back with a different number.
    odd.noseSize = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(wiretest::decodes<WireAppearance>(encodeWire(odd)), odd);

    WireAppearance otherStyle = kAppearanceValue;
    otherStyle.styleRaw = "kawaii";
    EXPECT_NE(otherStyle, kAppearanceValue);

    std::string extra = std::string(kAppearance);
    // Offset 1 is just inside the opening brace, and the inserted text ends with a comma, so the
    // object stays valid. Both extra keys are unknown and must have no effect on the result.
    extra.insert(1, R"("hat":3,"colour":"red",)");
    EXPECT_EQ(wiretest::decodes<WireAppearance>(extra), kAppearanceValue);
}

TEST(WireAppearance, FailsWithoutAnyOneOfItsSixteenKeys)
{
    const char* keys[]
        = { "skinIndex", "hairStyle", "hairIndex", "hoodieIndex", "blush", "tattoo", "beard", "earring",
              "glasses", "eyeSymbol", "chestIcon", "browWeight", "jaw", "eyeScale", "noseSize", "styleRaw" };
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        // Parsed afresh on each pass, so exactly one key is missing at a time. With a shared
        // object the erased keys would add up, and the reported path might name an earlier one.
        auto json = nlohmann::json::parse(kAppearance);
        json.erase(key);
        EXPECT_EQ(wiretest::fails<WireAppearance>(json.dump()),
            (WireDecodeError {
                .type = "WireAppearance", .kind = WireDecodeError::Kind::missingKey, .path = key }));
    }
    // Integers are strict about their type: 13.5 is not truncated to 13, and the string "13" is
    // not parsed. Both make the whole appearance fail.
    EXPECT_TRUE(wiretest::fails<WireAppearance>(
        std::regex_replace(kAppearance, std::regex("\"jaw\":13"), "\"jaw\":13.5")));
    EXPECT_TRUE(wiretest::fails<WireAppearance>(
        std::regex_replace(kAppearance, std::regex("\"jaw\":13"), "\"jaw\":\"13\"")));
}

TEST(WireSettings, ShowTogetherDefaultsToTrue)
{
    struct Case {
        const char* text;
        // nullopt stands for a decode that must fail. The other rows spell out the full value, so
        // the default for showTogether is checked along with its neighbours.
        std::optional<WireSettings> expected;
    };
    // A missing and a null showTogether both give true, but an explicit false is kept. The default
    // covers absence only: "yes" still fails. The other members have no such fallback, as the row
    // without nowPrivacy shows, and the number 1 does not pass for true.
    const Case cases[] = {
        { R"({"showPresence":true,"showEvents":true,"quietHours":false,"nowPrivacy":"nobody"})",
            WireSettings { .showPresence = true,
                .showEvents = true,
                .quietHours = false,
                .nowPrivacy = "nobody",
                .showTogether = true } },
        { R"({"showPresence":true,"showEvents":true,"quietHours":false,"nowPrivacy":"nobody","showTogether":null})",
            WireSettings { .showPresence = true,
                .showEvents = true,
                .quietHours = false,
                .nowPrivacy = "nobody",
                .showTogether = true } },
        { R"({"showPresence":true,"showEvents":true,"quietHours":false,"nowPrivacy":"nobody","showTogether":false})",
            WireSettings { .showPresence = true,
                .showEvents = true,
                .quietHours = false,
                .nowPrivacy = "nobody",
                .showTogether = false } },
        { R"({"showPresence":true,"showEvents":true,"quietHours":false,"nowPrivacy":"nobody","showTogether":"yes"})",
            std::nullopt },
        { R"({"showPresence":true,"showEvents":true,"quietHours":false})", std::nullopt },
        { R"({"showPresence":1,"showEvents":true,"quietHours":false,"nowPrivacy":"friends"})", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Good and bad rows share this loop, so it calls decodeWire directly and folds any error
        // into nullopt. It therefore checks that a row fails, not why.
        auto result = decodeWire<WireSettings>(c.text);
        EXPECT_EQ(result ? std::optional(*result) : std::nullopt, c.expected);
    }
    // Every member is always written, showTogether included.
    EXPECT_EQ(encodeWire(WireSettings { .showPresence = false,
                  .showEvents = false,
                  .quietHours = false,
                  .nowPrivacy = "friends",
                  .showTogether = true }),
        canonical(
            R"({"showPresence":false,"showEvents":false,"quietHours":false,"nowPrivacy":"friends","showTogether":true})"));
}

TEST(WirePushPrefs, RoundTrips)
{
    WirePushPrefs prefs {
        .touches = true, .goldenWindow = false, .appeared = true, .evenAtNight = false, .masterOff = true
    };
    EXPECT_EQ(wiretest::decodes<WirePushPrefs>(kPushPrefs), prefs);
    EXPECT_EQ(encodeWire(prefs), canonical(kPushPrefs));
    // Leaving out masterOff fails the decode. Unlike showTogether in the settings, it gets no
    // default.
    EXPECT_TRUE(wiretest::fails<WirePushPrefs>(
        R"({"touches":true,"goldenWindow":false,"appeared":true,"evenAtNight":false})"));
}

TEST(WireProfileMe, DecodesAWholeProfile)
{
    // Sets every optional member and both lists, and adds an unknown "future" object that must be
    // ignored. The line breaks inside the raw string fall between JSON tokens, so they do not
    // matter.
    auto text = profile(
        R"("handle":"anya","onboarded":true,"name":"Аня","tagline":"пишу код","tags":["кофе","джаз"],"status":"тут",
           "dnd":true,"nowStatus":{"activity":{"key":"coding"},"mood":{"key":"sunny","text":"ура"}},
           "nowUpdatedAt":"2025-03-01T12:30:45.120Z","unlocks":["coffee_break"],"future":{"x":1},)");
    WireProfileMe expected = baseProfile();
    expected.handle = "anya";
    expected.name = "Аня";
    expected.tagline = "пишу код";
    expected.tags = { "кофе", "джаз" };
    expected.status = "тут";
    expected.dnd = true;
    expected.nowStatus = WireNowStatus { .activity = { .key = "coding" },
        .mood = WireNowElement { .key = "sunny", .text = "ура" } };
    expected.nowUpdatedAt = "2025-03-01T12:30:45.120Z";
    expected.unlocks = { "coffee_break" };
    EXPECT_EQ(wiretest::decodes<WireProfileMe>(text), expected);
    // The unknown member was not stored in the value, so it takes no part in this second trip.
    // Only the known members have to survive.
    EXPECT_EQ(wiretest::decodes<WireProfileMe>(encodeWire(expected)), expected);
}

TEST(WireProfileMe, MissingOrNullListsAreEmptyAndAlwaysWritten)
{
    for (const char* members :
        { R"("onboarded":true,"dnd":false,)", R"("onboarded":true,"dnd":false,"tags":null,)" }) {
        SCOPED_TRACE(members);
        // Keeps the two lists in step. Without null in members, tags and unlocks are both missing;
        // with "tags":null, the tail adds "unlocks":null as well. Both forms must decode to the
        // same base profile.
        std::string tail = std::string(members).find("null") != std::string::npos ? R"(,"unlocks":null)" : "";
        auto decoded = wiretest::decodes<WireProfileMe>(profile(members, tail));
        EXPECT_EQ(decoded, baseProfile());
    }
    // Inspects the JSON tree instead of the text, which lets the checks below tell an empty array,
    // a null and a missing key apart.
    auto json = baseProfile().encode();
    EXPECT_EQ(json.at("tags"), nlohmann::json::array());
    EXPECT_EQ(json.at("unlocks"), nlohmann::json::array());
    // Absent optional members are left out, never written as null.
    for (const char* key : { "handle", "name", "tagline", "status", "nowStatus", "nowUpdatedAt" }) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(json.contains(key));
    }
}

TEST(WireProfileMe, ANowStatusItCannotReadIsDroppedAndTheRestStands)
{
    // Covers a wrong outer type, a missing activity, a faulty optional mood, a wrongly typed key
    // and a status wrapped in an array. A bad mood discards the whole status, including its good
    // activity. The final null is ordinary absence and ends in the same result.
    const char* statuses[] = {
        R"("just text")",
        R"({"mood":{"key":"sunny"}})",
        R"({"activity":{"key":"coding"},"mood":{"text":"no key"}})",
        R"({"activity":{"key":5}})",
        R"([{"activity":{"key":"coding"}}])",
        "17",
        "null",
    };
    for (const char* status : statuses) {
        SCOPED_TRACE(status);
        // Places known members before and after the status, so the test would notice if a bad
        // status stopped the reading of the others. The time in nowUpdatedAt is kept even though
        // its status is gone.
        auto decoded = wiretest::decodes<WireProfileMe>(
            profile(std::string(R"("handle":"anya","onboarded":true,"dnd":true,"nowStatus":)") + status
                    + R"(,"tags":["a"],)",
                R"(,"unlocks":["lofi"],"nowUpdatedAt":"2025-03-01T12:30:45Z")"));
        // The nowStatus member is deliberately left unset, because each of the inputs above must
        // end up as no status at all.
        WireProfileMe expected = baseProfile();
        expected.handle = "anya";
        expected.dnd = true;
        expected.tags = { "a" };
        expected.unlocks = { "lofi" };
        expected.nowUpdatedAt = "2025-03-01T12:30:45Z";
        EXPECT_EQ(decoded, expected);
    }
}

TEST(WireProfileMe, FailsOnARequiredMemberOrAWrongType)
{
    struct Case {
        std::string text;
        const char* path;
    };
    const std::string all = R"("onboarded":true,"dnd":false,)";
    // Builds a complete profile and removes one top-level key, so the removed key is the only
    // possible cause of the failure.
    auto without = [&](const std::string& key) {
        auto json = nlohmann::json::parse(profile(all));
        json.erase(key);
        return json.dump();
    };
    // Optional members and lists may be absent but must have the right type when present, so
    // "unlocks":{} fails and a number among the tags is reported at "tags[1]". The last row swaps
    // "nowPrivacy":"friends" for "x":1 inside the settings. Its offset comes from a second profile
    // built from the same members, so it fits the string being edited.
    const Case cases[] = {
        { profile(R"("onboarded":true,"dnd":false,"tags":"a",)"), "tags" },
        { profile(R"("onboarded":true,"dnd":false,"tags":["a",1],)"), "tags[1]" },
        { profile(R"("onboarded":true,"dnd":false,"unlocks":{},)"), "unlocks" },
        { profile(R"("onboarded":true,"dnd":false,"handle":7,)"), "handle" },
        { profile(R"("onboarded":true,"dnd":false,"nowUpdatedAt":false,)"), "nowUpdatedAt" },
        { without("dnd"), "dnd" },
        { without("onboarded"), "onboarded" },
        { without("appearance"), "appearance" },
        { without("settings"), "settings" },
        { without("pushPrefs"), "pushPrefs" },
        { without("accountId"), "accountId" },
        { profile(R"("onboarded":true,"dnd":false,)")
                .replace(profile(all).find(R"("nowPrivacy")"),
                    std::string(R"("nowPrivacy":"friends")").size(), R"("x":1)"),
            "settings.nowPrivacy" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto error = wiretest::fails<WireProfileMe>(c.text);
        // The error is read through a pointer-like access below, so the test has to stop here if
        // the decode unexpectedly succeeded.
        ASSERT_TRUE(error);
        // Stays WireProfileMe even for the row whose fault lies inside the settings. Only the path
        // shows the nesting.
        EXPECT_EQ(error->type, "WireProfileMe");
        EXPECT_EQ(error->path, c.path);
    }
}

TEST(WireProfileMe, SettingsWithoutShowTogetherReadAsTrue)
{
    std::string text = profile(R"("onboarded":true,"dnd":false,)");
    // The leading comma is cut along with the member, which leaves a valid object. If the search
    // text no longer matched kSettings, find would return npos and replace would throw
    // std::out_of_range.
    text.replace(text.find(R"(,"showTogether":false)"), std::string(R"(,"showTogether":false)").size(), "");
    auto decoded = wiretest::decodes<WireProfileMe>(text);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->settings.showTogether);
}

} // namespace wire_profile_test
