/*
 * Checks how an owner's profile is written to JSON and read back, including objects in an older
 * shape. The tests build an object by hand or with toJson, pass it to fromJson and compare the
 * result with a profile built in code. The appearance key decides whether an object counts as a
 * profile at all, while other bad or absent values fall back one by one. Reading also turns an old
 * free-text status into a now-status, and the nowMigrated flag keeps that from happening a second
 * time.
 */
#include "model/OwnerProfileData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace owner_profile_data_test {

using nlohmann::json;
using vidar::AppSettings;
using vidar::OwnerAppearance;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;
using vidar::OwnerProfileData;

// Repeats whole pieces, not bytes: repeat("ж", 70) is 70 letters but 140 bytes in UTF-8, so a
// limit counted in letters can be told from one counted in bytes.
std::string repeat(std::string_view piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// A profile object as an older version wrote it: the given keys on top of a default appearance.
json withAppearance(json object)
{
    // fromJson returns nothing for an object without this key, so a case that expects a decoded
    // profile needs it.
    object["appearance"] = OwnerAppearance::default_().toJson();
    return object;
}

TEST(OwnerProfileData, TheDefaultProfile)
{
    const auto& d = OwnerProfileData::default_();
    EXPECT_EQ(d.appearance, OwnerAppearance::default_());
    EXPECT_EQ(d.name, std::nullopt);
    EXPECT_EQ(d.handle, std::nullopt);
    EXPECT_EQ(d.tagline, std::nullopt);
    EXPECT_TRUE(d.tags.empty());
    EXPECT_EQ(d.status, std::nullopt);
    EXPECT_FALSE(d.dnd);
    EXPECT_EQ(d.nowStatus, std::nullopt);
    EXPECT_FALSE(d.nowMigrated);
    EXPECT_EQ(d.settings, AppSettings::default_());
    EXPECT_FALSE(d.onboarded);
    EXPECT_TRUE(d.pinnedOrder.empty());
}

TEST(OwnerProfileData, WritesPresentOptionalsOnlyAndReadsEverythingBack)
{
    json plain = OwnerProfileData::default_().toJson();
    // An unset optional leaves its key out altogether. A null value would still make contains()
    // true and fail here.
    for (const char* key : { "name", "handle", "tagline", "status", "nowStatus" }) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(plain.contains(key));
    }
    EXPECT_EQ(plain["tags"], json::array());
    EXPECT_EQ(plain["pinnedOrder"], json::array());
    EXPECT_EQ(plain["settings"].size(), 10u);

    OwnerProfileData full;
    full.appearance.skinIndex = 4;
    full.name = "Ника";
    full.handle = "nika";
    full.tagline = "варю кофе";
    full.tags = { "кофе", "джаз" };
    full.status = "старый статус";
    full.dnd = true;
    full.nowStatus = OwnerNowStatus(OwnerNowElement("coding", "пишу тесты"), OwnerNowElement("available"));
    // Reading sets this flag in its result, so the original must carry it too, or the comparison
    // at the end would fail.
    full.nowMigrated = true;
    full.settings.compact = true;
    full.onboarded = true;
    // The id is given in lowercase and expected in uppercase in the JSON below, so the written
    // form does not depend on how it was typed.
    full.pinnedOrder = { *core::parseUuid("a1b2c3d4-0000-4000-8000-00000000000f") };
    json encoded = full.toJson();
    EXPECT_EQ(encoded["pinnedOrder"], json::array({ "A1B2C3D4-0000-4000-8000-00000000000F" }));
    EXPECT_EQ(encoded["nowStatus"]["activity"]["key"], "coding");
    // Going through dump and parse tests the real text form, Cyrillic included, and not just the
    // object in memory.
    auto decoded = OwnerProfileData::fromJson(json::parse(encoded.dump()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, full);
}

TEST(OwnerProfileData, EveryProfileReadIsMarkedMigrated)
{
    auto decoded = OwnerProfileData::fromJson(OwnerProfileData::default_().toJson());
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->nowMigrated);
    OwnerProfileData expected;
    expected.nowMigrated = true;
    EXPECT_EQ(*decoded, expected);
}

TEST(OwnerProfileData, TheOldStatusBecomesTheNowStatusOnce)
{
    struct Case {
        const char* name;
        json object;
        std::optional<OwnerNowStatus> nowStatus;
    };
    // The old text is trimmed, cut to 60 letters and stored as the words of a "just_vibing"
    // activity. A valid now-status or a set nowMigrated flag wins over it, and a blank text gives
    // nothing.
    const Case cases[] = {
        { "a short phrase with spaces around it", withAppearance({ { "status", "  в библиотеке \n" } }),
            OwnerNowStatus(OwnerNowElement("just_vibing", "в библиотеке")) },
        { "already migrated", withAppearance({ { "status", "в библиотеке" }, { "nowMigrated", true } }),
            std::nullopt },
        { "spaces only", withAppearance({ { "status", "   " } }), std::nullopt },
        { "seventy letters keep sixty", withAppearance({ { "status", repeat("ж", 70) } }),
            OwnerNowStatus(OwnerNowElement("just_vibing", repeat("ж", 60))) },
        { "a now-status already there",
            withAppearance(
                { { "status", "старое" }, { "nowStatus", { { "activity", { { "key", "gaming" } } } } } }),
            OwnerNowStatus(OwnerNowElement("gaming")) },
        { "a malformed now-status gives way to the old status",
            withAppearance({ { "status", "старое" }, { "nowStatus", { { "activity", 5 } } } }),
            OwnerNowStatus(OwnerNowElement("just_vibing", "старое")) },
        { "no status at all", withAppearance(json::object()), std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = OwnerProfileData::fromJson(c.object);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->nowStatus, c.nowStatus);
        // The flag is set even when there was nothing to convert, so saving and reading again
        // cannot bring the old status back.
        EXPECT_TRUE(decoded->nowMigrated);
        // The old status keeps its text as it was.
        if (c.object.contains("status")) {
            EXPECT_EQ(decoded->status, c.object["status"].get<std::string>());
        }
    }
}

TEST(OwnerProfileData, ABadValueCostsOnlyItself)
{
    // Lists are filtered item by item: four tags give two, and three pinned ids give one. In
    // settings, nowPrivacy ends at its default while its neighbour quietHours is kept.
    json object = withAppearance({
        { "name", 42 },
        { "handle", "lena" },
        { "tags", { "books", 3, nullptr, "tea" } },
        { "dnd", "yes" },
        { "settings", { { "nowPrivacy", "everyone" }, { "quietHours", true } } },
        { "onboarded", true },
        { "pinnedOrder", { "not-a-uuid", 17, "6F9619FF-8B86-D011-B42D-00C04FC964FF" } },
    });
    auto decoded = OwnerProfileData::fromJson(object);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, std::nullopt);
    EXPECT_EQ(decoded->handle, "lena");
    EXPECT_EQ(decoded->tags, (std::vector<std::string> { "books", "tea" }));
    EXPECT_FALSE(decoded->dnd);
    EXPECT_EQ(decoded->settings, AppSettings { .quietHours = true });
    EXPECT_TRUE(decoded->onboarded);
    // The size must be asserted before the next line reads element 0.
    ASSERT_EQ(decoded->pinnedOrder.size(), 1u);
    EXPECT_EQ(core::uppercaseString(decoded->pinnedOrder[0]), "6F9619FF-8B86-D011-B42D-00C04FC964FF");

    // An appearance that is not an object: the default look, the rest as it is.
    object["appearance"] = "kawaii";
    decoded = OwnerProfileData::fromJson(object);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->appearance, OwnerAppearance::default_());
    EXPECT_EQ(decoded->handle, "lena");
}

TEST(OwnerProfileData, WithoutAnAppearanceKeyItIsNotAProfile)
{
    // The second text has an appearance field at the top level, without the wrapping key, and is
    // still refused. Values that are not objects give an empty result too, not an exception.
    for (const char* text : { "{}", R"({"skinIndex": 4})", "[]", "\"profile\"", "null" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(OwnerProfileData::fromJson(json::parse(text)));
    }
}

} // namespace owner_profile_data_test
