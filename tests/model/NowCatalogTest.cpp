/*
 * Checks the preset catalog as fixed data: five axes of presets, lookup by axis and key, and the
 * groupings laid over the availability and mood keys. Most tests walk a table of expected rows and
 * use SCOPED_TRACE to name the failing one. Two of them then loop over the live catalog, so a
 * preset added without a family or bucket is caught even if no row mentions it. The tests share no
 * state and can run in any order.
 */
#include "model/NowCatalog.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

namespace {

using vidar::NowCatalog;
using vidar::NowElementKind;
using vidar::NowPreset;
using Family = NowCatalog::AvailabilityFamily;

TEST(NowCatalog, AxesHoldTheirPresetsInOrder)
{
    struct Case {
        NowElementKind kind;
        size_t count;
        NowPreset first, last;
    };
    // Each row fixes the size of an axis and its two end presets. A preset added in the middle of
    // activity changes its count from 28 to 29 and the total below from 87 to 88, while the ends
    // stay as they are.
    const Case cases[] = {
        { NowElementKind::activity, 28, { "working", "\U0001F4BC", "Working" },
            { "surviving_the_day", "\U0001F9DF", "Surviving the Day" } },
        { NowElementKind::availability, 13, { "available", "\U0001F7E2", "Available" },
            { "slow_mode", "\U0001F40C", "Slow Mode" } },
        { NowElementKind::mood, 21, { "happy", "\U0001F60A", "Happy" },
            { "barely_functioning", "\U0001FAE0", "Barely Functioning" } },
        { NowElementKind::intent, 13, { "join_me", "\U0001F579", "Join Me" },
            { "saved_you_a_seat", "\U0001FA91", "Saved You a Seat" } },
        { NowElementKind::place, 12, { "home", "\U0001F3E0", "Home" },
            { "nowhere_in_particular", "\U0001FA90", "Nowhere in Particular" } },
    };
    size_t total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.rawValue());
        const auto& presets = NowCatalog::presets(c.kind);
        // Has to stop the test rather than just record a failure, because front() and back() are
        // undefined on an empty sequence.
        ASSERT_EQ(presets.size(), c.count);
        EXPECT_EQ(presets.front(), c.first);
        EXPECT_EQ(presets.back(), c.last);
        // A set drops repeats, so one duplicated key among the 28 activity presets would leave 27
        // entries and fail the comparison.
        std::set<std::string> keys;
        for (const auto& preset : presets)
            keys.insert(preset.key);
        EXPECT_EQ(keys.size(), c.count) << "keys are unique within an axis";
        total += presets.size();
    }
    EXPECT_EQ(total, 87u);
    EXPECT_EQ(NowCatalog::version, 1);
}

TEST(NowCatalog, LooksUpKeysExactlyOnTheGivenAxis)
{
    struct Case {
        const char* name;
        NowElementKind kind;
        std::string key;
        std::optional<NowPreset> preset;
    };
    // Lookup needs both the axis and the key: "focused" exists under mood and availability but
    // gives nullopt under intent and activity. Case and spaces count too, so "Working" and "
    // working" both miss.
    const Case cases[] = {
        { "working", NowElementKind::activity, "working", NowPreset { "working", "\U0001F4BC", "Working" } },
        { "capital letter", NowElementKind::activity, "Working", std::nullopt },
        { "leading space", NowElementKind::activity, " working", std::nullopt },
        { "ghost mode", NowElementKind::availability, "ghost_mode",
            NowPreset { "ghost_mode", "\U0001F47B", "Invisible / Ghost Mode" } },
        { "focused on mood", NowElementKind::mood, "focused",
            NowPreset { "focused", "\U0001F3AF", "Focused" } },
        { "focused on availability", NowElementKind::availability, "focused",
            NowPreset { "focused", "\U0001F3AF", "Focused" } },
        { "focused on intent", NowElementKind::intent, "focused", std::nullopt },
        { "focused on activity", NowElementKind::activity, "focused", std::nullopt },
        { "empty key", NowElementKind::place, "", std::nullopt },
        // Emoji with the variation selector, and the accented letter of Café.
        { "replying fast", NowElementKind::availability, "replying_fast",
            NowPreset { "replying_fast", "\u26A1\uFE0F", "Replying Fast" } },
        { "coffee anyone", NowElementKind::intent, "coffee_anyone",
            NowPreset { "coffee_anyone", "\u2615\uFE0F", "Coffee Anyone?" } },
        { "cafe", NowElementKind::place, "cafe", NowPreset { "cafe", "\u2615\uFE0F", "Caf\u00E9" } },
        { "traveling", NowElementKind::place, "traveling",
            NowPreset { "traveling", "\u2708\uFE0F", "Traveling" } },
        { "gym", NowElementKind::place, "gym", NowPreset { "gym", "\U0001F3CB\uFE0F", "Gym" } },
        { "eating is bare", NowElementKind::activity, "eating",
            NowPreset { "eating", "\U0001F37D", "Eating" } },
        { "controlled chaos is bare", NowElementKind::activity, "controlled_chaos",
            NowPreset { "controlled_chaos", "\U0001F32A", "Controlled Chaos" } },
        { "vacation is bare", NowElementKind::place, "vacation",
            NowPreset { "vacation", "\U0001F3D6", "Vacation" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NowCatalog::preset(c.kind, c.key), c.preset);
    }
}

TEST(NowCatalog, EmojiCarryTheVariationSelectorOnlyWhereListed)
{
    // Entries are written as axis.key because a key alone is not unique across axes, as "focused"
    // shows.
    std::set<std::string> withSelector;
    for (auto kind : NowElementKind::allCases()) {
        for (const auto& preset : NowCatalog::presets(kind)) {
            // Searches for the encoded selector anywhere in the string, since it follows the base
            // symbol rather than standing alone.
            if (preset.emoji.find("\uFE0F") != std::string::npos)
                withSelector.insert(std::string(kind.rawValue()) + "." + preset.key);
        }
    }
    // Comparing whole sets catches both directions: a selector lost from a listed emoji and one
    // gained by any other preset.
    EXPECT_EQ(withSelector,
        (std::set<std::string> { "availability.replying_fast", "intent.coffee_anyone", "place.cafe",
            "place.traveling", "place.gym" }));
}

TEST(NowCatalog, KeysOfAnAxis)
{
    const auto keys = NowCatalog::keys(NowElementKind::place);
    ASSERT_EQ(keys.size(), 12u);
    EXPECT_EQ(keys.front(), "home");
    EXPECT_EQ(keys.back(), "nowhere_in_particular");
    // Vector equality also compares positions, so this fixes the full order of the availability
    // axis, not just its ends.
    EXPECT_EQ(NowCatalog::keys(NowElementKind::availability),
        (std::vector<std::string> { "available", "replying_fast", "free_soon", "slow_replies", "focused",
            "busy", "do_not_disturb", "not_available", "afk", "offline", "ghost_mode", "private_time",
            "slow_mode" }));
}

TEST(NowCatalog, AvailabilityFamilies)
{
    struct Case {
        const char* key;
        std::optional<Family> family;
    };
    // Twelve of the thirteen availability keys have a family and "ghost_mode" has none. "happy" is
    // a key of the mood axis, so it gives nullopt as well.
    const Case cases[] = {
        { "available", Family::open },
        { "replying_fast", Family::open },
        { "free_soon", Family::slow },
        { "slow_replies", Family::slow },
        { "slow_mode", Family::slow },
        { "focused", Family::slow },
        { "busy", Family::slow },
        { "do_not_disturb", Family::silent },
        { "not_available", Family::silent },
        { "private_time", Family::silent },
        { "afk", Family::away },
        { "offline", Family::away },
        { "ghost_mode", std::nullopt },
        { "happy", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(NowCatalog::availabilityFamily(c.key), c.family);
    }
    // Runs over the real axis so that a new availability key must be given a family, or be added
    // here as an exception beside "ghost_mode".
    for (const auto& preset : NowCatalog::availability()) {
        SCOPED_TRACE(preset.key);
        EXPECT_EQ(NowCatalog::availabilityFamily(preset.key).has_value(), preset.key != "ghost_mode");
    }
}

TEST(NowCatalog, MoodBuckets)
{
    struct Case {
        const char* key;
        std::optional<vidar::Mood> mood;
    };
    // Samples two keys for each of the four moods. "working" belongs to the activity axis, so it
    // has no bucket.
    const Case cases[] = {
        { "happy", vidar::Mood::sunny },
        { "productive", vidar::Mood::sunny },
        { "focused", vidar::Mood::neutral },
        { "bored", vidar::Mood::neutral },
        { "barely_functioning", vidar::Mood::tired },
        { "overwhelmed", vidar::Mood::tired },
        { "not_my_day", vidar::Mood::down },
        { "angry", vidar::Mood::down },
        { "", std::nullopt },
        { "working", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(NowCatalog::moodBucket(c.key), c.mood);
    }
    // Unlike availability families, buckets have no exception: each mood preset must map to a
    // Mood.
    for (const auto& preset : NowCatalog::mood()) {
        SCOPED_TRACE(preset.key);
        EXPECT_TRUE(NowCatalog::moodBucket(preset.key).has_value());
    }
}

TEST(NowCatalog, DoNotDisturbAndGhostKeys)
{
    // The comparator is part of the set's type, so the expected value has to spell out std::less<>
    // too. These are the same three keys that the family table puts under silent.
    EXPECT_EQ(NowCatalog::dndKeys(),
        (std::set<std::string, std::less<>> { "do_not_disturb", "not_available", "private_time" }));
    EXPECT_EQ(NowCatalog::ghostKeys(), (std::set<std::string, std::less<>> { "ghost_mode" }));
}

TEST(NowElementKind, RawValuesTitlesAndOrders)
{
    struct Case {
        NowElementKind kind;
        const char* raw;
        const char* title;
    };
    // Row order matters here, because the loop compares each row with the allCases() entry at the
    // same index.
    const Case cases[] = {
        { NowElementKind::activity, "activity", "чем занят" },
        { NowElementKind::availability, "availability", "доступность" },
        { NowElementKind::mood, "mood", "настроение" },
        { NowElementKind::intent, "intent", "хочу" },
        { NowElementKind::place, "place", "где" },
    };
    ASSERT_EQ(NowElementKind::allCases().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].raw);
        EXPECT_EQ(NowElementKind::allCases()[i], cases[i].kind);
        EXPECT_EQ(cases[i].kind.rawValue(), cases[i].raw);
        EXPECT_EQ(cases[i].kind.title(), cases[i].title);
        EXPECT_EQ(NowElementKind::fromRawValue(cases[i].raw), cases[i].kind);
    }
    EXPECT_EQ(NowElementKind::fromRawValue("Activity"), std::nullopt);
    // Display order differs from allCases(): mood comes before availability. Copying into a vector
    // allows one comparison of contents and order.
    const auto order = NowElementKind::displayOrder();
    EXPECT_EQ(std::vector<NowElementKind>(order.begin(), order.end()),
        (std::vector<NowElementKind> { NowElementKind::activity, NowElementKind::mood,
            NowElementKind::availability, NowElementKind::intent, NowElementKind::place }));
}

TEST(NowCatalogAvailabilityFamily, RawValues)
{
    const char* raws[] = { "open", "slow", "silent", "away" };
    // Guards the indexing below, which assumes four families in the order of raws.
    ASSERT_EQ(Family::allCases().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(raws[i]);
        EXPECT_EQ(Family::allCases()[i].rawValue(), raws[i]);
        EXPECT_EQ(Family::fromRawValue(raws[i]), Family::allCases()[i]);
    }
    EXPECT_EQ(Family::fromRawValue("Open"), std::nullopt);
}

TEST(NowPreset, HashesAllThreeFields)
{
    std::hash<NowPreset> hash;
    const NowPreset preset { "working", "\U0001F4BC", "Working" };
    // Equal presets must hash equally, or a lookup with a separately built preset could miss the
    // stored one.
    EXPECT_EQ(hash(preset), hash(NowPreset { "working", "\U0001F4BC", "Working" }));
    std::unordered_set<NowPreset> presets(NowCatalog::activity().begin(), NowCatalog::activity().end());
    // All 28 activity presets must stay distinct; two equal ones would merge and lower the size.
    EXPECT_EQ(presets.size(), 28u);
    EXPECT_TRUE(presets.contains(preset));
    // Differs from the stored preset in its title alone, so a match on key and emoji is not enough
    // to be found.
    EXPECT_FALSE(presets.contains(NowPreset { "working", "\U0001F4BC", "Work" }));
}

} // namespace
