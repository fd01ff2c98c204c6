/*
 * Converts the owner's profile to and from JSON. Reading checks the two fatal conditions first,
 * then fills a profile that starts from the defaults, so a missing or malformed field does not
 * stop the others from loading. The helpers test the JSON type before converting, because the
 * library throws on a mismatched get. The status migration comes last, since it depends on the
 * status, now-status and flag already read.
 */
#include "model/OwnerProfileData.h"

#include "core/Unicode.h"
#include "model/TextClamp.h"

#include <nlohmann/json.hpp>

namespace vidar {

namespace {

std::optional<std::string> optionalString(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

// True only for a JSON true; a missing key, null, 1 or the string "true" reads as false.
bool boolean(const nlohmann::json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// The elements of an array member that `read` accepts, in order; nothing for anything else.
template <typename T, typename Read>
std::vector<T> arrayOf(const nlohmann::json& object, const char* key, Read read)
{
    std::vector<T> result;
    auto found = object.find(key);
    if (found == object.end() || !found->is_array())
        return result;
    for (const auto& element : *found) {
        if (std::optional<T> value = read(element))
            result.push_back(std::move(*value));
    }
    return result;
}

} // namespace

const OwnerProfileData& OwnerProfileData::default_()
{
    static const OwnerProfileData profile {};
    return profile;
}

nlohmann::json OwnerProfileData::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    object["appearance"] = appearance.toJson();
    if (name)
        object["name"] = *name;
    if (handle)
        object["handle"] = *handle;
    if (tagline)
        object["tagline"] = *tagline;
    // Written even when empty, unlike the optional texts around it.
    object["tags"] = tags;
    if (status)
        object["status"] = *status;
    object["dnd"] = dnd;
    if (nowStatus)
        object["nowStatus"] = nowStatus->toJson();
    object["nowMigrated"] = nowMigrated;
    object["settings"] = settings.toJson();
    object["onboarded"] = onboarded;
    nlohmann::json pinned = nlohmann::json::array();
    for (const auto& id : pinnedOrder)
        pinned.push_back(core::uppercaseString(id));
    object["pinnedOrder"] = std::move(pinned);
    return object;
}

core::Expected<OwnerProfileData, DecodingError> OwnerProfileData::fromJson(
    const nlohmann::json& value, std::vector<std::string> codingPath)
{
    if (!value.is_object())
        return core::Unexpected(DecodingError { DecodingError::Kind::typeMismatch, std::move(codingPath),
            "Expected an object but found " + std::string(value.type_name()) + " instead." });
    auto appearance = value.find("appearance");
    if (appearance == value.end())
        return core::Unexpected(DecodingError { DecodingError::Kind::keyNotFound, std::move(codingPath),
            "No value associated with key \"appearance\"." });

    OwnerProfileData profile;
    // Copies the path for each nested decoder and appends that decoder's key. codingPath is still
    // intact here because it is moved from only on the early returns above.
    auto pathTo = [&](const char* key) {
        auto path = codingPath;
        path.emplace_back(key);
        return path;
    };
    // On failure the error is dropped and the appearance stays at its default.
    if (auto look = OwnerAppearance::fromJson(*appearance, pathTo("appearance")))
        profile.appearance = std::move(*look);
    profile.name = optionalString(value, "name");
    profile.handle = optionalString(value, "handle");
    profile.tagline = optionalString(value, "tagline");
    profile.tags = arrayOf<std::string>(value, "tags", [](const nlohmann::json& element) {
        return element.is_string() ? std::optional(element.get<std::string>()) : std::nullopt;
    });
    profile.status = optionalString(value, "status");
    profile.dnd = boolean(value, "dnd");
    // An explicit null counts as absent. A malformed value leaves nowStatus empty, which still
    // lets the old status migrate below.
    if (auto now = value.find("nowStatus"); now != value.end() && !now->is_null()) {
        if (auto status = OwnerNowStatus::fromJson(*now, pathTo("nowStatus")))
            profile.nowStatus = std::move(*status);
    }
    // Kept in a local because the profile's own flag ends up true whatever the file said.
    bool migrated = boolean(value, "nowMigrated");
    if (auto settings = value.find("settings"); settings != value.end())
        profile.settings = AppSettings::fromJson(*settings);
    profile.onboarded = boolean(value, "onboarded");
    profile.pinnedOrder = arrayOf<core::Uuid>(value, "pinnedOrder", [](const nlohmann::json& element) {
        return element.is_string() ? core::parseUuid(element.get<std::string>()) : std::nullopt;
    });

    // The old free-text status becomes the activity's text once; a blank one becomes nothing.
    if (!migrated && !profile.nowStatus && profile.status) {
        // Trimmed before cutting, so surrounding blanks do not use up the limit.
        std::string text = core::trimWhitespaceAndNewlines(*profile.status);
        if (!text.empty())
            profile.nowStatus = OwnerNowStatus(
                OwnerNowElement("just_vibing", TextClamp::toScalars(text, OwnerNowElement::kTextLimit)));
    }
    // Set even when there was nothing to convert. Once saved, it keeps a now-status that is later
    // cleared from being refilled from the old status, which stays in the profile.
    profile.nowMigrated = true;
    return profile;
}

} // namespace vidar
