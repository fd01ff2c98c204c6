/*
 * Checks the default settings, their JSON form and how damaged JSON is read. Encoding and decoding
 * are tested as a pair, so what toJson writes must come back equal through fromJson. Decoding
 * works key by key: an absent or unusable value leaves that setting at its default, and the other
 * keys still count.
 */
#include "model/AppSettings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using vidar::AppSettings;
using NowPrivacy = AppSettings::NowPrivacy;

TEST(AppSettings, Defaults)
{
    const AppSettings& d = AppSettings::default_();
    EXPECT_TRUE(d.showPresence);
    EXPECT_TRUE(d.showEvents);
    EXPECT_FALSE(d.quietHours);
    EXPECT_TRUE(d.alwaysOnTop);
    EXPECT_EQ(d.nowPrivacy, NowPrivacy::friends);
    EXPECT_FALSE(d.compact);
    EXPECT_TRUE(d.showTogether);
    EXPECT_FALSE(d.demoDismissed);
    EXPECT_FALSE(d.demoPending);
    EXPECT_TRUE(d.systemNotifications);
    EXPECT_EQ(d, AppSettings {});
}

TEST(AppSettings, NowPrivacyRawValues)
{
    EXPECT_EQ(NowPrivacy(NowPrivacy::friends).rawValue(), "friends");
    EXPECT_EQ(NowPrivacy(NowPrivacy::nobody).rawValue(), "nobody");
    EXPECT_EQ(NowPrivacy::fromRawValue("nobody"), NowPrivacy::nobody);
    // Matching is exact, with no change of case and no trimming.
    for (const char* raw : { "Nobody", "", "everyone", " friends" }) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(NowPrivacy::fromRawValue(raw), std::nullopt);
    }
    ASSERT_EQ(NowPrivacy::allCases().size(), 2u);
    EXPECT_EQ(NowPrivacy::allCases()[0], NowPrivacy::friends);
}

TEST(AppSettings, EncodesAllTenKeysAndReadsThemBack)
{
    // Each field differs from its default. A key forgotten in either direction would come back as
    // the default and break the comparison below; a settings object left at its defaults could not
    // show that.
    AppSettings changed { .showPresence = false,
        .showEvents = false,
        .quietHours = true,
        .alwaysOnTop = false,
        .nowPrivacy = NowPrivacy::nobody,
        .compact = true,
        .showTogether = false,
        .demoDismissed = true,
        .demoPending = true,
        .systemNotifications = false };
    json encoded = changed.toJson();
    EXPECT_EQ(encoded,
        json::parse(R"({"showPresence": false, "showEvents": false, "quietHours": true, "alwaysOnTop": false,
            "nowPrivacy": "nobody", "compact": true, "showTogether": false, "demoDismissed": true,
            "demoPending": true, "systemNotifications": false})"));
    // Going through dump and parse tests the real text form, not just the JSON object in memory.
    EXPECT_EQ(AppSettings::fromJson(json::parse(encoded.dump())), changed);
    EXPECT_EQ(AppSettings::fromJson(AppSettings::default_().toJson()), AppSettings::default_());
}

TEST(AppSettings, ABadValueCostsOnlyItsOwnKey)
{
    struct Case {
        const char* name;
        const char* text;
        AppSettings expected;
    };
    // The texts are all valid JSON, so parse succeeds and only fromJson is on trial. Most rows put
    // a good key beside the bad one to show that it survives. The string "false" must not switch
    // showPresence off: the expected value keeps the default, true.
    const Case cases[] = {
        { "older file without the newer keys", R"({"quietHours": true})", { .quietHours = true } },
        { "unknown privacy", R"({"nowPrivacy": "everyone", "compact": true})", { .compact = true } },
        { "privacy of another type", R"({"nowPrivacy": 1, "quietHours": true})", { .quietHours = true } },
        { "a string where a boolean belongs", R"({"showPresence": "false", "demoPending": true})",
            { .demoPending = true } },
        { "nulls", R"({"alwaysOnTop": null, "nowPrivacy": null})", {} },
        { "not an object", R"("compact")", {} },
        { "unknown keys", R"({"theme": "dark", "showEvents": false})", { .showEvents = false } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppSettings::fromJson(json::parse(c.text)), c.expected);
    }
}

} // namespace
