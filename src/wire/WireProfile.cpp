/*
 * Reads and writes the owner's account, together with the appearance, settings and push switches
 * nested in it. Each nested part has its own decode and encode, which the profile reaches through
 * the reader and through put. Most members are required; the exceptions are optional texts, lists
 * that fall back to empty, one setting with a default, and the now-status, which is decoded apart
 * from the reader so that its errors stay local.
 */
#include "wire/WireProfile.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;
using wire::putIfPresent;

core::Expected<WireAppearance, WireDecodeError> WireAppearance::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // All sixteen members are required, so the zeros in the header never stand in for a missing
    // index. A new member added here as required would make JSON without it fail, and with it
    // every profile that embeds such an appearance.
    WireAppearance appearance {
        .skinIndex = reader.required<std::int64_t>("skinIndex"),
        .hairStyle = reader.required<std::int64_t>("hairStyle"),
        .hairIndex = reader.required<std::int64_t>("hairIndex"),
        .hoodieIndex = reader.required<std::int64_t>("hoodieIndex"),
        .blush = reader.required<std::int64_t>("blush"),
        .tattoo = reader.required<std::int64_t>("tattoo"),
        .beard = reader.required<std::int64_t>("beard"),
        .earring = reader.required<std::int64_t>("earring"),
        .glasses = reader.required<std::int64_t>("glasses"),
        .eyeSymbol = reader.required<std::int64_t>("eyeSymbol"),
        .chestIcon = reader.required<std::int64_t>("chestIcon"),
        .browWeight = reader.required<std::int64_t>("browWeight"),
        .jaw = reader.required<std::int64_t>("jaw"),
        .eyeScale = reader.required<std::int64_t>("eyeScale"),
        .noseSize = reader.required<std::int64_t>("noseSize"),
        .styleRaw = reader.required<std::string>("styleRaw"),
    };
    return reader.finish(std::move(appearance));
}

nlohmann::json WireAppearance::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "skinIndex", skinIndex);
    put(json, "hairStyle", hairStyle);
    put(json, "hairIndex", hairIndex);
    put(json, "hoodieIndex", hoodieIndex);
    put(json, "blush", blush);
    put(json, "tattoo", tattoo);
    put(json, "beard", beard);
    put(json, "earring", earring);
    put(json, "glasses", glasses);
    put(json, "eyeSymbol", eyeSymbol);
    put(json, "chestIcon", chestIcon);
    put(json, "browWeight", browWeight);
    put(json, "jaw", jaw);
    put(json, "eyeScale", eyeScale);
    put(json, "noseSize", noseSize);
    put(json, "styleRaw", styleRaw);
    return json;
}

core::Expected<WireSettings, WireDecodeError> WireSettings::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // The fallback for showTogether matches the member's default in the header, and the two should
    // stay equal. Only an explicit false turns it off: both {"showTogether": null} and a missing
    // key give true.
    WireSettings settings {
        .showPresence = reader.required<bool>("showPresence"),
        .showEvents = reader.required<bool>("showEvents"),
        .quietHours = reader.required<bool>("quietHours"),
        .nowPrivacy = reader.required<std::string>("nowPrivacy"),
        .showTogether = reader.optional<bool>("showTogether").value_or(true),
    };
    return reader.finish(std::move(settings));
}

nlohmann::json WireSettings::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "showPresence", showPresence);
    put(json, "showEvents", showEvents);
    put(json, "quietHours", quietHours);
    put(json, "nowPrivacy", nowPrivacy);
    // Written even when it came from the fallback, so settings read without the key are encoded
    // with "showTogether": true.
    put(json, "showTogether", showTogether);
    return json;
}

core::Expected<WirePushPrefs, WireDecodeError> WirePushPrefs::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // masterOff is carried like the other switches and is not applied to them here: touches can be
    // true while masterOff is true too.
    WirePushPrefs prefs {
        .touches = reader.required<bool>("touches"),
        .goldenWindow = reader.required<bool>("goldenWindow"),
        .appeared = reader.required<bool>("appeared"),
        .evenAtNight = reader.required<bool>("evenAtNight"),
        .masterOff = reader.required<bool>("masterOff"),
    };
    return reader.finish(std::move(prefs));
}

nlohmann::json WirePushPrefs::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "touches", touches);
    put(json, "goldenWindow", goldenWindow);
    put(json, "appeared", appeared);
    put(json, "evenAtNight", evenAtNight);
    put(json, "masterOff", masterOff);
    return json;
}

core::Expected<WireProfileMe, WireDecodeError> WireProfileMe::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // Read in the order of the wire form, so that the first failure reported is the first in that order.
    WireProfileMe profile;
    // These are separate assignments because the struct declares appearance, settings and
    // pushPrefs before nowStatus, and designated initializers would have to follow that order
    // instead.
    profile.accountId = reader.required<std::string>("accountId");
    profile.handle = reader.optional<std::string>("handle");
    profile.onboarded = reader.required<bool>("onboarded");
    profile.name = reader.optional<std::string>("name");
    profile.tagline = reader.optional<std::string>("tagline");
    profile.tags = reader.optional<std::vector<std::string>>("tags").value_or(std::vector<std::string> {});
    profile.status = reader.optional<std::string>("status");
    profile.dnd = reader.required<bool>("dnd");
    // A now-status the profile cannot read is dropped rather than costing the owner the whole profile.
    if (auto* nowStatus = reader.find("nowStatus"); nowStatus && !nowStatus->is_null()) {
        // Calling decode directly keeps the error in the local result, where the reader does not
        // see it. A status of {"mood": {"key": "x"}}, which lacks its activity, leaves nowStatus
        // empty while the profile can still succeed. nowUpdatedAt is read independently, so it may
        // be set without a nowStatus.
        if (auto status = WireNowStatus::decode(*nowStatus))
            profile.nowStatus = std::move(*status);
    }
    profile.nowUpdatedAt = reader.optional<std::string>("nowUpdatedAt");
    // Unlike the now-status, these three parts are required, and a failure in one of them fails
    // the profile.
    profile.appearance = reader.required<WireAppearance>("appearance");
    profile.settings = reader.required<WireSettings>("settings");
    profile.pushPrefs = reader.required<WirePushPrefs>("pushPrefs");
    profile.unlocks
        = reader.optional<std::vector<std::string>>("unlocks").value_or(std::vector<std::string> {});
    return reader.finish(std::move(profile));
}

nlohmann::json WireProfileMe::encode() const
{
    // Decoding and encoding again need not give the same JSON: a dropped now-status is gone, and
    // lists that were missing or null come back as empty arrays, since tags and unlocks are
    // written unconditionally.
    auto json = nlohmann::json::object();
    put(json, "accountId", accountId);
    putIfPresent(json, "handle", handle);
    put(json, "onboarded", onboarded);
    putIfPresent(json, "name", name);
    putIfPresent(json, "tagline", tagline);
    put(json, "tags", tags);
    putIfPresent(json, "status", status);
    put(json, "dnd", dnd);
    putIfPresent(json, "nowStatus", nowStatus);
    putIfPresent(json, "nowUpdatedAt", nowUpdatedAt);
    put(json, "appearance", appearance);
    put(json, "settings", settings);
    put(json, "pushPrefs", pushPrefs);
    put(json, "unlocks", unlocks);
    return json;
}

} // namespace vidar
