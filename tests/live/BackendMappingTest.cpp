/*
 * Checks the conversions between the owner's model and the wire structures: appearance,
 * now-status, settings and whole profile. The tests build one side, pass it to a static function
 * of BackendMapping and mostly compare the result with a complete expected value, so a dropped or
 * swapped field fails too. The tests share no state, only two small builders. Outgoing settings
 * hide presence while the availability is the ghost, and the merge of a server profile has to
 * allow for that, or the owner's own choice would be overwritten by its masked copy.
 */
#include "live/BackendMapping.h"

#include <gtest/gtest.h>

#include <string>

using namespace vidar;

namespace {

// Joins whole strings, so a multi-byte letter stays intact: repeat("ж", 70) is 70 scalars but 140
// bytes in UTF-8, which lets the length test tell a limit in scalars from one in bytes. With zero
// or negative times the result is empty.
std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// With no key the profile still has a now-status, only without an availability. That differs from
// a default OwnerProfileData, which the ghost test uses as the case of no now-status at all.
OwnerProfileData profileWithAvailability(std::optional<std::string> key)
{
    OwnerProfileData profile;
    // The explicit optional gives the two arms of the conditional a common type; a bare element
    // and std::nullopt have none.
    profile.nowStatus = OwnerNowStatus(OwnerNowElement("deep_work"),
        key ? std::optional<OwnerNowElement>(OwnerNowElement(*key)) : std::nullopt);
    return profile;
}

TEST(BackendMapping, AnAppearanceCrossesByNameUncheckedBothWays)
{
    // Every axis a different value, two of them far out of range, and a style no one draws.
    const OwnerAppearance look { .skinIndex = 1,
        .hairStyle = 2,
        .hairIndex = 3,
        .hoodieIndex = 4,
        .blush = 5,
        .earring = 6,
        .tattoo = 7,
        .glasses = 8,
        .beard = 9,
        .eyeSymbol = 10,
        .chestIcon = 11,
        .browWeight = 12,
        .jaw = 13,
        .eyeScale = -14,
        .noseSize = 999,
        .styleRaw = "neon" };
    const auto wire = BackendMapping::toWire(look);
    // The two structures declare their fields in different orders: earring comes right after blush
    // in the model, tattoo does on the wire. With a different value on each axis, a copy by
    // position would put 6 where 7 is expected.
    EXPECT_EQ(wire,
        (WireAppearance { .skinIndex = 1,
            .hairStyle = 2,
            .hairIndex = 3,
            .hoodieIndex = 4,
            .blush = 5,
            .tattoo = 7,
            .beard = 9,
            .earring = 6,
            .glasses = 8,
            .eyeSymbol = 10,
            .chestIcon = 11,
            .browWeight = 12,
            .jaw = 13,
            .eyeScale = -14,
            .noseSize = 999,
            .styleRaw = "neon" }));
    // The way back is compared with the original, so -14, 999 and "neon" have to survive both
    // directions; clamping or a fallback style in either one fails here.
    EXPECT_EQ(BackendMapping::ownerAppearance(wire), look);
}

// Only the text is normalised. The key passes as it came, even its trailing space in "Not-A-Key ",
// and text that trims to nothing counts as no text.
TEST(BackendMapping, ANowElementFromTheWireIsTrimmedAndClampedToSixtyScalars)
{
    struct Case {
        std::string name;
        WireNowElement wire;
        OwnerNowElement expected;
    };
    const Case cases[] = {
        { "no text", { .key = "deep_work", .text = std::nullopt }, OwnerNowElement("deep_work") },
        { "spaces and line breaks only", { .key = "deep_work", .text = " \n\t \r\n" },
            OwnerNowElement("deep_work") },
        { "trimmed", { .key = "deep_work", .text = "  кофе\n" }, OwnerNowElement("deep_work", "кофе") },
        { "70 scalars", { .key = "deep_work", .text = repeat("ж", 70) },
            OwnerNowElement("deep_work", repeat("ж", 60)) },
        // A character of two scalars that would end at 61 is left out whole.
        { "no split character", { .key = "x", .text = repeat("a", 59) + "\u2615\uFE0F" },
            OwnerNowElement("x", repeat("a", 59)) },
        { "unknown key kept", { .key = "Not-A-Key ", .text = "t" }, OwnerNowElement("Not-A-Key ", "t") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto element = BackendMapping::ownerNowElement(c.wire);
        // Key and text are compared apart, so a failure shows which of the two went wrong.
        EXPECT_EQ(element.key, c.expected.key);
        EXPECT_EQ(element.text, c.expected.text);
    }
}

// The two directions are not mirror images: toWire copies the text as it stands, while
// ownerNowStatus trims it. The round trip therefore gives back the same status only when the text
// was already trimmed.
TEST(BackendMapping, ANowStatusGoesToTheWireExactlyAndComesBackElementByElement)
{
    // The arguments are positional: activity, availability, mood. The empty second one checks that
    // a gap stays a gap and the mood does not move into it.
    OwnerNowStatus status(OwnerNowElement("deep_work"), std::nullopt, OwnerNowElement("tired"));
    // Made in the model the text is already trimmed; one set directly still crosses untouched.
    status.activity.text = "  на созвоне \n";
    const auto wire = BackendMapping::toWire(status);
    EXPECT_EQ(wire,
        (WireNowStatus { .activity = { .key = "deep_work", .text = "  на созвоне \n" },
            .availability = std::nullopt,
            .mood = WireNowElement { .key = "tired", .text = std::nullopt },
            .intent = std::nullopt,
            .place = std::nullopt }));
    const auto back = BackendMapping::ownerNowStatus(wire);
    EXPECT_EQ(back.activity.text, "на созвоне");
    EXPECT_EQ(back.availability, std::nullopt);
    EXPECT_EQ(back.mood, OwnerNowElement("tired"));
    EXPECT_EQ(back.place, std::nullopt);
}

// The ghost is not a setting of its own. It follows from the availability key at the moment of
// conversion, so it masks showPresence in the outgoing copy only.
TEST(BackendMapping, AGhostHidesPresenceOnTheWireAndNothingElse)
{
    struct Case {
        std::string name;
        OwnerProfileData profile;
        bool ghost;
    };
    const Case cases[] = {
        { "ghost availability", profileWithAvailability("ghost_mode"), true },
        { "another availability", profileWithAvailability("focused"), false },
        { "no availability", profileWithAvailability(std::nullopt), false },
        { "no now-status", OwnerProfileData {}, false },
    };
    // Each row is copied, because the table is const and the body changes the profile's settings.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        // Presence starts switched on in each row, so a false on the wire can only come from the
        // ghost.
        c.profile.settings.showPresence = true;
        c.profile.settings.showEvents = false;
        c.profile.settings.quietHours = true;
        c.profile.settings.nowPrivacy = AppSettings::NowPrivacy::nobody;
        c.profile.settings.showTogether = false;
        EXPECT_EQ(BackendMapping::isGhost(c.profile), c.ghost);
        // For the ghost row showPresence is !true, so false; for the other three it is true. The
        // remaining four switches have to leave with the values set above.
        EXPECT_EQ(BackendMapping::settingsForWire(c.profile),
            (WireSettings { .showPresence = !c.ghost,
                .showEvents = false,
                .quietHours = true,
                .nowPrivacy = "nobody",
                .showTogether = false }));
        // The owner's own setting stays as it was.
        EXPECT_TRUE(c.profile.settings.showPresence);
    }
}

// The server decides the shared switches, but a privacy word is taken only if it matches exactly.
// "Friends" with a capital is unknown, so the local value stays.
TEST(BackendMapping, ServerSettingsApplyTheSharedSwitchesAndKnownPrivacyOnly)
{
    // Privacy starts as nobody, so "friends" shows a real change and an unknown word shows the
    // local value kept. The fields below it have to come through the call unchanged.
    AppSettings local;
    local.nowPrivacy = AppSettings::NowPrivacy::nobody;
    local.alwaysOnTop = false;
    local.compact = true;
    local.demoDismissed = true;
    local.demoPending = true;
    local.systemNotifications = false;
    struct Case {
        std::string privacy;
        AppSettings::NowPrivacy expected;
    };
    const Case cases[] = {
        { "friends", AppSettings::NowPrivacy::friends },
        { "nobody", AppSettings::NowPrivacy::nobody },
        { "Friends", AppSettings::NowPrivacy::nobody },
        { "everyone", AppSettings::NowPrivacy::nobody },
        { "", AppSettings::NowPrivacy::nobody },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.privacy);
        const auto settings = BackendMapping::applying(local,
            WireSettings { .showPresence = false,
                .showEvents = false,
                .quietHours = true,
                .nowPrivacy = c.privacy,
                .showTogether = false });
        // Starting from a copy of the local settings makes the comparison cover the fields the
        // server has no say in as well.
        AppSettings expected = local;
        expected.showPresence = false;
        expected.showEvents = false;
        expected.quietHours = true;
        expected.showTogether = false;
        expected.nowPrivacy = c.expected;
        EXPECT_EQ(settings, expected);
    }
}

// A server that holds a ghost status also holds the masked switch, so its showPresence says
// nothing about the owner's wish. In the first row the server has false and the local side true,
// and true has to win; in the third, without a ghost, the same pair gives false.
TEST(BackendMapping, WhileTheServersNowStatusIsAGhostTheLocalShowPresenceStays)
{
    struct Case {
        std::string name;
        std::optional<std::string> availability; // of the server's now-status
        bool serverShows;
        bool localShows;
        bool merged;
    };
    const Case cases[] = {
        // The server's "false" is the ghost's doing: the owner's own choice stays.
        { "ghost, hidden by the ghost", "ghost_mode", false, true, true },
        { "ghost, hidden by the owner too", "ghost_mode", false, false, false },
        // Without a ghost the server's switch is the owner's, from any device.
        { "no ghost, hidden on another device", "focused", false, true, false },
        { "no ghost, shown on another device", std::nullopt, true, false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OwnerProfileData local;
        local.settings.showPresence = c.localShows;
        WireProfileMe wire;
        wire.settings.showPresence = c.serverShows;
        wire.nowStatus = WireNowStatus { .activity = { .key = "deep_work", .text = std::nullopt },
            .availability = c.availability ? std::optional<WireNowElement>(
                                WireNowElement { .key = *c.availability, .text = std::nullopt })
                                           : std::nullopt };
        const auto merged = BackendMapping::ownerProfile(wire, local);
        EXPECT_EQ(merged.settings.showPresence, c.merged);
        // Leaving ghost mode sends the owner's own choice again.
        auto left = merged;
        // The new now-status has no availability, so the mask is gone and the merged setting
        // itself is sent: true for the first row, false for the second. Had the merge taken the
        // server's false in the first row, presence would stay hidden after the ghost was left.
        left.nowStatus = OwnerNowStatus(OwnerNowElement("deep_work"));
        EXPECT_EQ(BackendMapping::settingsForWire(left).showPresence, c.merged);
    }
}

TEST(BackendMapping, TheServerProfileMergesIntoTheLocalOneKeepingWhatOnlyThisMachineKnows)
{
    // The local values differ from the server's where both sides know a field, such as name and
    // onboarded, so the result shows which side won. The pinned order and the window settings have
    // to survive.
    OwnerProfileData local;
    local.name = "локальное имя";
    local.settings.alwaysOnTop = false;
    local.settings.compact = true;
    local.settings.systemNotifications = false;
    local.settings.showEvents = true;
    local.nowStatus = OwnerNowStatus(OwnerNowElement("just_vibing", "локально"));
    local.nowMigrated = false;
    local.pinnedOrder = { *core::parseUuid("11111111-1111-4111-8111-111111111111") };
    local.onboarded = true;

    WireProfileMe wire;
    wire.accountId = "acc";
    wire.handle = "anya";
    wire.onboarded = false;
    wire.name = "Аня";
    wire.tagline = " с пробелами ";
    wire.tags = { "кофе", "код" };
    wire.status = std::nullopt;
    wire.dnd = true;
    wire.appearance.hairIndex = 4;
    wire.appearance.styleRaw = "sticker";
    // The unknown privacy word leaves the local one in place. The expected profile does not set
    // showPresence or showTogether, so the comparison relies on both being true by default, as
    // they are here.
    wire.settings = WireSettings {
        .showPresence = true, .showEvents = false, .quietHours = true, .nowPrivacy = "?", .showTogether = true
    };
    wire.unlocks = { "coffee_break" };

    struct Case {
        std::string name;
        std::optional<WireNowStatus> nowStatus;
        std::optional<OwnerNowStatus> expected;
    };
    // A missing server status keeps the local one instead of clearing it; a present one replaces
    // it and is trimmed on the way in.
    const Case cases[] = {
        { "no now-status on the server", std::nullopt, local.nowStatus },
        { "the server's now-status", WireNowStatus { .activity = { .key = "deep_work", .text = " фокус " } },
            OwnerNowStatus(OwnerNowElement("deep_work", "фокус")) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rest of the wire profile is reused, so the two rows differ in the now-status alone.
        wire.nowStatus = c.nowStatus;
        const auto merged = BackendMapping::ownerProfile(wire, local);
        OwnerProfileData expected = local;
        expected.appearance = BackendMapping::ownerAppearance(wire.appearance);
        expected.name = "Аня";
        expected.handle = "anya";
        expected.tagline = " с пробелами ";
        expected.status = std::nullopt;
        expected.tags = { "кофе", "код" };
        expected.dnd = true;
        expected.nowStatus = c.expected;
        // The flag becomes true in both rows, also where the server sent no now-status and the
        // local one was kept.
        expected.nowMigrated = true;
        // The server's value wins even when it goes back from true to false.
        expected.onboarded = false;
        expected.settings.showEvents = false;
        expected.settings.quietHours = true;
        EXPECT_EQ(merged, expected);
    }
}

} // namespace
