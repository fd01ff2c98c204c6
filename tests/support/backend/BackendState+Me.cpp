/*
 * Answers requests about the caller's own account in a simulated backend: profile, appearance,
 * settings, current status, handle and presence. answerMe checks the body of a request before it
 * writes to me, so a refused one leaves the user as it was. The helpers above it judge the shape
 * of statuses and handles, profileJSON builds the profile reply, and announceStatus passes a
 * changed status on to the friends. A request that fits no route yields nullopt.
 */
#include "support/backend/BackendJson.h"
#include "support/backend/BackendState.h"

#include <algorithm>

namespace test {

namespace {

// The fields an appearance must have as integers; styleRaw is a string and is checked apart from
// these.
constexpr const char* kAppearanceKeys[]
    = { "skinIndex", "hairStyle", "hairIndex", "hoodieIndex", "blush", "tattoo", "beard", "earring",
          "glasses", "eyeSymbol", "chestIcon", "browWeight", "jaw", "eyeScale", "noseSize" };

HttpReply invalid(std::string code = "invalid_request")
{
    return HttpReply::error(422, std::move(code));
}

// The key is required and must be a string; the text may be missing, null or a string. contains
// comes first each time because reading a missing key of a const object is undefined.
bool isNowElement(const nlohmann::json& element)
{
    return element.is_object() && element.contains("key") && element["key"].is_string()
        && (!element.contains("text") || element["text"].is_string() || element["text"].is_null());
}

// Only the activity is required. Each of the other four may be missing or null, but if given it
// must be a proper element.
bool isNowStatus(const nlohmann::json& status)
{
    if (!status.is_object() || !status.contains("activity") || !isNowElement(status["activity"]))
        return false;
    for (const char* axis : { "availability", "mood", "intent", "place" }) {
        if (status.contains(axis) && !status[axis].is_null() && !isNowElement(status[axis]))
            return false;
    }
    return true;
}

// "@Ann_1" becomes "ann_1".
std::string normalizedHandle(std::string handle)
{
    if (handle.starts_with('@'))
        handle.erase(0, 1);
    std::ranges::transform(handle, handle.begin(), [](unsigned char c) { return std::tolower(c); });
    return handle;
}

// Accepts lower case only, so a handle must go through normalizedHandle first: "Ann" fails here,
// "ann" passes.
bool isValidHandle(const std::string& handle)
{
    return handle.size() >= 3 && handle.size() <= 20 && std::ranges::all_of(handle, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

} // namespace

nlohmann::json BackendState::profileJSON(const BackendUser& me) const
{
    // The push preferences are the same fixed values for every user, while the other fields come
    // from the user.
    nlohmann::json profile { { "accountId", me.id }, { "onboarded", me.onboarded }, { "tags", me.tags },
        { "dnd", me.dnd }, { "appearance", me.appearance }, { "settings", me.settings },
        { "pushPrefs",
            { { "touches", true }, { "goldenWindow", true }, { "appeared", true }, { "evenAtNight", false },
                { "masterOff", false } } },
        { "unlocks", me.unlocks } };
    json::putIf(profile, "handle", me.handle);
    json::putIf(profile, "name", me.name);
    json::putIf(profile, "tagline", me.tagline);
    json::putIf(profile, "status", me.status);
    json::putIf(profile, "nowStatus", me.nowStatus);
    json::putIf(profile, "nowUpdatedAt", me.nowUpdatedAt);
    return profile;
}

void BackendState::announceStatus(const BackendUser& me)
{
    // One time is taken for all friends, normally the one stored with the status, so that each of
    // them is told the same.
    const auto at = me.nowUpdatedAt.value_or(nowText());
    for (const auto& friendId : friendsOf(me.id)) {
        nlohmann::json payload { { "at", at } };
        // After the status was cleared there is no nowStatus in the payload, only the time.
        json::putIf(payload, "nowStatus", me.nowStatus);
        auto wsBody = payload;
        // Names the person whose status changed, not the friend who receives the message.
        wsBody["friendId"] = me.id;
        deliver(friendId, "statusChanged", me.id, payload, "friendStatusChanged", wsBody);
    }
}

std::optional<HttpReply> BackendState::answerMe(
    const RecordedRequest& request, const nlohmann::json& body, BackendUser& me)
{
    const auto& m = request.method;
    const auto& p = request.path;
    if (m == "GET" && p == "/me")
        return HttpReply::json(profileJSON(me));
    if (m == "PATCH" && p == "/me") {
        if (!body.is_object())
            return invalid();
        // All types are checked before the first field is written, so that a bad later field
        // cannot leave half an update behind.
        for (const char* key : { "name", "tagline", "status" }) {
            if (body.contains(key) && !body[key].is_string() && !body[key].is_null())
                return invalid();
        }
        if (body.contains("tags") && !body["tags"].is_array())
            return invalid();
        if (body.contains("dnd") && !body["dnd"].is_boolean())
            return invalid();
        // A missing key leaves the field alone, null clears it and a string replaces it. get would
        // throw on other types, which the checks above have ruled out.
        auto text = [&](const char* key, std::optional<std::string>& field) {
            if (!body.contains(key))
                return;
            field = body[key].is_null() ? std::nullopt
                                        : std::optional<std::string>(body[key].get<std::string>());
        };
        text("name", me.name);
        text("tagline", me.tagline);
        text("status", me.status);
        if (body.contains("tags")) {
            // The new list replaces the old one, and entries that are not strings are dropped:
            // ["a", 3] leaves just "a".
            me.tags.clear();
            for (const auto& tag : body["tags"]) {
                if (tag.is_string())
                    me.tags.push_back(tag.get<std::string>());
            }
        }
        if (body.contains("dnd"))
            me.dnd = body["dnd"].get<bool>();
        return HttpReply::json(profileJSON(me));
    }
    if (m == "PUT" && p == "/me/appearance") {
        if (!body.is_object() || !body.contains("styleRaw") || !body["styleRaw"].is_string())
            return invalid();
        for (const char* key : kAppearanceKeys) {
            if (!body.contains(key) || !body[key].is_number_integer())
                return invalid();
        }
        // Built anew from the known keys, so other keys in the body are not stored. Since every
        // known key is required, nothing of the old appearance needs to be kept.
        me.appearance = nlohmann::json::object();
        for (const char* key : kAppearanceKeys)
            me.appearance[key] = body[key];
        me.appearance["styleRaw"] = body["styleRaw"];
        // Goes up with each accepted request, even if the appearance is the same as before. Friend
        // cards and search results carry this number.
        ++me.appearanceVersion;
        return HttpReply::json(me.appearance);
    }
    if (m == "PATCH" && p == "/me/settings") {
        if (!body.is_object())
            return invalid();
        for (const char* key : { "showPresence", "showEvents", "quietHours", "showTogether" }) {
            if (body.contains(key) && !body[key].is_boolean())
                return invalid();
        }
        if (body.contains("nowPrivacy")
            && (!body["nowPrivacy"].is_string()
                || (body["nowPrivacy"] != "friends" && body["nowPrivacy"] != "nobody")))
            return invalid("invalid_privacy");
        // Updates only settings the user already has; unknown keys are ignored without an error.
        for (const auto& [key, value] : body.items()) {
            if (me.settings.contains(key))
                me.settings[key] = value;
        }
        return HttpReply::json(me.settings);
    }
    if (m == "PUT" && p == "/me/now") {
        if (!isNowStatus(body))
            return invalid();
        // Copies the known parts only. A mood of null passes the check above but is left out here,
        // so the stored status has no null members.
        nlohmann::json status { { "activity", body["activity"] } };
        for (const char* axis : { "availability", "mood", "intent", "place" }) {
            if (body.contains(axis) && !body[axis].is_null())
                status[axis] = body[axis];
        }
        me.nowStatus = status;
        me.nowUpdatedAt = nowText();
        // Must come after both fields are set, because announceStatus reads them from me.
        announceStatus(me);
        return HttpReply::json({ { "nowStatus", status }, { "updatedAt", *me.nowUpdatedAt } });
    }
    if (m == "DELETE" && p == "/me/now") {
        me.nowStatus.reset();
        // Clearing is a change with a time of its own, which the friends and the reply are given.
        me.nowUpdatedAt = nowText();
        announceStatus(me);
        return HttpReply::json({ { "nowStatus", nullptr }, { "updatedAt", *me.nowUpdatedAt } });
    }
    if (m == "POST" && p == "/account/onboarded") {
        me.onboarded = true;
        return HttpReply::json({ { "onboarded", true } });
    }
    if (auto segments = request.segmentsAfter("/handles")) {
        // A handle held or reserved by the caller does not count as taken, so one can reserve it
        // again or commit it after reserving.
        auto takenByOther = [&](const std::string& handle) {
            const auto* holder = userByHandle(handle);
            auto reserved = m_reservedHandles.find(handle);
            return (holder && holder->id != me.id)
                || (reserved != m_reservedHandles.end() && reserved->second != me.id);
        };
        if (m == "GET" && segments->size() == 2 && (*segments)[1] == "available") {
            const auto handle = normalizedHandle((*segments)[0]);
            // A malformed handle is reported as not available, whereas reserve and commit refuse
            // it with an error.
            return HttpReply::json(
                { { "handle", handle }, { "available", isValidHandle(handle) && !takenByOther(handle) },
                    { "suggestions", nlohmann::json::array() } });
        }
        if (m == "POST" && segments->size() == 1
            && ((*segments)[0] == "reserve" || (*segments)[0] == "commit")) {
            if (!body.is_object() || !body.contains("handle") || !body["handle"].is_string())
                return invalid();
            const auto handle = normalizedHandle(body["handle"].get<std::string>());
            if (!isValidHandle(handle))
                return invalid("invalid_handle");
            if (takenByOther(handle))
                return HttpReply::error(409, "handle_taken");
            if ((*segments)[0] == "reserve") {
                m_reservedHandles[handle] = me.id;
                return HttpReply::json({ { "handle", handle }, { "expiresAt", nowText() } });
            }
            // From here on the user's own handle keeps others from taking it, so the reservation
            // can go. Committing without one works too, as erasing a missing key does nothing.
            m_reservedHandles.erase(handle);
            me.handle = handle;
            return HttpReply::json({ { "handle", handle } });
        }
        return std::nullopt;
    }
    if (m == "POST" && p == "/presence/heartbeat") {
        if (!body.is_object() || !body.contains("state") || !body["state"].is_string())
            return invalid();
        me.mode = body["state"].get<std::string>();
        // A heartbeat that leaves out "now" or "music" resets them to none and false.
        me.now = body.contains("now") && body["now"].is_string()
            ? std::optional(body["now"].get<std::string>())
            : std::nullopt;
        me.music = body.contains("music") && body["music"].is_boolean() && body["music"].get<bool>();
        // Unlike "now", a missing mood keeps the last one, and only a value that is no string,
        // such as null, clears it. The time zone below changes only when a string is sent.
        if (body.contains("mood"))
            me.mood
                = body["mood"].is_string() ? std::optional(body["mood"].get<std::string>()) : std::nullopt;
        if (body.contains("tz") && body["tz"].is_string())
            me.tz = body["tz"].get<std::string>();
        return HttpReply::json({ { "acceptedAt", nowText() }, { "freshness", "live" },
            { "nextHeartbeatSec", nextHeartbeatSec } });
    }
    if (m == "GET" && p == "/presence") {
        return HttpReply::json(
            { { "serverTime", nowText() }, { "items", presenceItems(me.id) }, { "pairs", pairs(me.id) } });
    }
    return std::nullopt;
}

} // namespace test
