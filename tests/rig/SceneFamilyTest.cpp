/*
 * Pins down how an activity key and an app category are turned into a scene family. An activity,
 * once present, decides alone: a known key gives its family and an unknown one falls back to
 * vibing. The category is consulted when there is no activity, and it may yield no family at all.
 * The tables check the two lookups separately, then the combined resolve, first from plain values
 * and then from a now status.
 */
#include "rig/SceneFamily.h"

#include "model/OwnerNowStatus.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using vidar::AppCategory;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;
using vidar::SceneFamily;

TEST(SceneFamily, RawValuesAndTitles)
{
    struct Case {
        SceneFamily family;
        const char* raw;
        const char* title;
    };
    // Listed in the order of allCases, because the loop compares the two by index. Moving a family
    // in one place requires moving it in the other.
    const Case cases[] = {
        { SceneFamily::deskWork, "deskWork", "за столом" },
        { SceneFamily::gaming, "gaming", "играет" },
        { SceneFamily::media, "media", "смотрит/слушает" },
        { SceneFamily::food, "food", "ест" },
        { SceneFamily::sleep, "sleep", "спит" },
        { SceneFamily::motion, "motion", "в движении" },
        { SceneFamily::ambient, "ambient", "рядом" },
        { SceneFamily::vibing, "vibing", "вайбит" },
        { SceneFamily::altered, "altered", "на подъёме" },
    };
    // Stops the test on a mismatch, since the loop indexes allCases with this table's positions. A
    // family added without a row here fails at this line.
    ASSERT_EQ(SceneFamily::allCases().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(SceneFamily::allCases()[i], c.family);
        EXPECT_EQ(c.family.rawValue(), c.raw);
        EXPECT_EQ(c.family.title(), c.title);
        // Closes the round trip: the text a family gives out must lead back to the same family.
        EXPECT_EQ(SceneFamily::fromRawValue(c.raw), c.family);
    }
    EXPECT_EQ(SceneFamily::fallback, SceneFamily::vibing);
}

TEST(SceneFamily, RawValuesAreComparedExactly)
{
    // Differences in case and stray spaces are not forgiven, and unlike an activity key, unknown
    // text gives no value instead of the fallback.
    for (const char* text : { "DeskWork", "deskwork", " deskWork", "deskWork ", "", "none" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(SceneFamily::fromRawValue(text), std::nullopt);
    }
}

TEST(SceneFamily, EveryActivityKeyOfTheTable)
{
    // Several keys share one family, so each row carries a list and the inner loop checks the keys
    // one at a time.
    struct Row {
        SceneFamily family;
        std::vector<std::string> keys;
    };
    const Row rows[] = {
        { SceneFamily::deskWork, { "working", "deep_work", "studying", "thinking" } },
        { SceneFamily::gaming, { "gaming", "playing" } },
        { SceneFamily::media, { "watching", "listening", "reading" } },
        { SceneFamily::food, { "cooking", "eating" } },
        { SceneFamily::sleep, { "sleeping", "do_not_resurrect" } },
        { SceneFamily::motion, { "walking", "running", "at_the_gym" } },
        { SceneFamily::ambient, { "around", "lurking", "somewhere_online" } },
        { SceneFamily::vibing, { "just_vibing", "doing_my_best", "melting", "surviving_the_day" } },
        { SceneFamily::altered,
            { "on_fire", "controlled_chaos", "mentally_elsewhere", "in_a_rabbit_hole", "making_magic" } },
    };
    size_t total = 0;
    for (const auto& row : rows) {
        for (const auto& key : row.keys) {
            SCOPED_TRACE(key);
            EXPECT_EQ(SceneFamily::forActivity(key), row.family);
            ++total;
        }
    }
    // Guards the table itself against a dropped key: 4 + 2 + 3 + 2 + 2 + 3 + 3 + 4 + 5 = 28.
    EXPECT_EQ(total, 28u);
}

TEST(SceneFamily, UnknownActivityKeysFallBackToVibing)
{
    // "sleep" and "deskWork" are raw values of families, not activity keys, so they are unknown
    // here; the key for sleep is "sleeping". Keys are matched exactly, hence the variants of
    // "working".
    for (const char* key : { "", "Working", "working ", "coding", "sleep", "deskWork" }) {
        SCOPED_TRACE(key);
        EXPECT_EQ(SceneFamily::forActivity(key), SceneFamily::vibing);
    }
}

TEST(SceneFamily, CategoryTable)
{
    // Both sides are optional: a missing category is valid input, and a missing family means the
    // category suggests no scene. There is no fallback to vibing on this path.
    struct Case {
        std::optional<AppCategory> category;
        std::optional<SceneFamily> family;
    };
    // neutral and no category end the same way, with no family. Coding and drawing both lead to
    // deskWork.
    const Case cases[] = {
        { AppCategory::coding, SceneFamily::deskWork },
        { AppCategory::drawing, SceneFamily::deskWork },
        { AppCategory::gaming, SceneFamily::gaming },
        { AppCategory::listening, SceneFamily::media },
        { AppCategory::neutral, std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        // The category is read only when present; the empty case gets a label of its own.
        SCOPED_TRACE(c.category ? std::string(c.category->rawValue()) : "none");
        EXPECT_EQ(SceneFamily::forCategory(c.category), c.family);
    }
}

TEST(SceneFamily, AnActivityAlwaysWinsOverTheCategory)
{
    // The activity is an optional string so that a missing one and an empty one stay distinct, as
    // they resolve differently.
    struct Case {
        const char* name;
        std::optional<std::string> activity;
        std::optional<AppCategory> category;
        std::optional<SceneFamily> family;
    };
    // In the first row "eating" gives food although coding alone would give deskWork. With "" and
    // gaming the result is vibing, since an empty key is present but unknown. Only the rows with
    // no activity reach the category, so drawing gives deskWork there and neutral gives nothing.
    const Case cases[] = {
        { "eating while coding", "eating", AppCategory::coding, SceneFamily::food },
        { "empty key is still an activity", "", AppCategory::gaming, SceneFamily::vibing },
        { "unknown key with a category", "knitting", AppCategory::listening, SceneFamily::vibing },
        { "unknown key without a category", "knitting", std::nullopt, SceneFamily::vibing },
        { "no activity, neutral", std::nullopt, AppCategory::neutral, std::nullopt },
        { "no activity, no category", std::nullopt, std::nullopt, std::nullopt },
        { "no activity, drawing", std::nullopt, AppCategory::drawing, SceneFamily::deskWork },
        { "no activity, gaming", std::nullopt, AppCategory::gaming, SceneFamily::gaming },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Converts by hand to keep the two states apart: an absent string stays absent, an empty
        // one becomes a present, empty view. The view points into the table row, which outlives
        // the call.
        std::optional<std::string_view> activity;
        if (c.activity)
            activity = *c.activity;
        EXPECT_EQ(SceneFamily::resolve(activity, c.category), c.family);
    }
}

TEST(SceneFamily, ResolvesFromANowStatus)
{
    // A typed variable, because a bare nullopt would not say whether a status or an activity is
    // missing.
    std::optional<OwnerNowStatus> none;
    EXPECT_EQ(SceneFamily::resolve(none, AppCategory::listening), SceneFamily::media);
    EXPECT_EQ(SceneFamily::resolve(none, std::nullopt), std::nullopt);

    // Only the activity counts; the other elements do not.
    std::optional<OwnerNowStatus> sleeping = OwnerNowStatus(
        OwnerNowElement("sleeping", "zzz"), OwnerNowElement("available"), OwnerNowElement("on_fire"));
    // "sleeping" comes first and decides. Had the third element counted, "on_fire" would give
    // altered; had the category counted, the result would be gaming.
    EXPECT_EQ(SceneFamily::resolve(sleeping, AppCategory::gaming), SceneFamily::sleep);

    std::optional<OwnerNowStatus> unknown = OwnerNowStatus(OwnerNowElement("made_up"));
    // A key outside the table still blocks the category: coding alone would give deskWork, yet the
    // result is the fallback.
    EXPECT_EQ(SceneFamily::resolve(unknown, AppCategory::coding), SceneFamily::vibing);
}

} // namespace
