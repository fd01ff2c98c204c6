#include "wire/WireProfile.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;
using wire::putIfPresent;

core::Expected<WireAppearance, WireDecodeError> WireAppearance::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireAppearance appearance {
        reader.required<std::int64_t>("skinIndex"),
        reader.required<std::int64_t>("hairStyle"),
        reader.required<std::int64_t>("hairIndex"),
        reader.required<std::int64_t>("hoodieIndex"),
        reader.required<std::int64_t>("blush"),
        reader.required<std::int64_t>("tattoo"),
        reader.required<std::int64_t>("beard"),
        reader.required<std::int64_t>("earring"),
        reader.required<std::int64_t>("glasses"),
        reader.required<std::int64_t>("eyeSymbol"),
        reader.required<std::int64_t>("chestIcon"),
        reader.required<std::int64_t>("browWeight"),
        reader.required<std::int64_t>("jaw"),
        reader.required<std::int64_t>("eyeScale"),
        reader.required<std::int64_t>("noseSize"),
        reader.required<std::string>("styleRaw"),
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
    WireSettings settings {
        reader.required<bool>("showPresence"),
        reader.required<bool>("showEvents"),
        reader.required<bool>("quietHours"),
        reader.required<std::string>("nowPrivacy"),
        reader.optional<bool>("showTogether").value_or(true),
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
    put(json, "showTogether", showTogether);
    return json;
}

core::Expected<WirePushPrefs, WireDecodeError> WirePushPrefs::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WirePushPrefs prefs {
        reader.required<bool>("touches"),
        reader.required<bool>("goldenWindow"),
        reader.required<bool>("appeared"),
        reader.required<bool>("evenAtNight"),
        reader.required<bool>("masterOff"),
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
        if (auto status = WireNowStatus::decode(*nowStatus))
            profile.nowStatus = std::move(*status);
    }
    profile.nowUpdatedAt = reader.optional<std::string>("nowUpdatedAt");
    profile.appearance = reader.required<WireAppearance>("appearance");
    profile.settings = reader.required<WireSettings>("settings");
    profile.pushPrefs = reader.required<WirePushPrefs>("pushPrefs");
    profile.unlocks
        = reader.optional<std::vector<std::string>>("unlocks").value_or(std::vector<std::string> {});
    return reader.finish(std::move(profile));
}

nlohmann::json WireProfileMe::encode() const
{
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
