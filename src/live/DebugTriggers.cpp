/*
 * Turns environment variables into a list of actions for a caller to carry out; nothing is run
 * here. In parse each variable adds at most one action, and a value that matches no form adds
 * none. namesSet and allowedFor are separate questions that parse does not ask, so a caller has to
 * check the server address itself before acting on the list.
 */
#include "live/DebugTriggers.h"

namespace vidar::DebugTriggers {

namespace {

// The pointer leads into `environment` and is good only while that entry exists. Null means the
// variable is not set, which differs from set but empty.
const std::string* valueOf(const BackendConfig::Environment& environment, const char* name)
{
    const auto found = environment.find(name);
    return found == environment.end() ? nullptr : &found->second;
}

// The rest of `value` after `prefix`, when it starts with it.
std::optional<std::string> after(const std::string& value, std::string_view prefix)
{
    if (!value.starts_with(prefix))
        return std::nullopt;
    // A bare prefix still matches: "accept:AB" gives "AB", while "accept:" gives an empty text
    // rather than none, so an action can carry an empty argument.
    return value.substr(prefix.size());
}

} // namespace

std::vector<Action> parse(const BackendConfig::Environment& environment)
{
    using Kind = Action::Kind;
    std::vector<Action> actions;
    if (const auto* invite = valueOf(environment, kInvite)) {
        if (*invite == "create")
            actions.push_back(Action { .kind = Kind::createInvite, .argument = {}, .delay = 0 });
        else if (auto code = after(*invite, "accept:"))
            actions.push_back(Action { .kind = Kind::acceptInvite, .argument = *code, .delay = 0 });
    }
    // Only a request starts without delay. For example "unfriend:bob" becomes an unfriend action
    // with the argument "bob" and a delay of 3 seconds.
    if (const auto* friendValue = valueOf(environment, kFriend)) {
        if (auto handle = after(*friendValue, "request:"))
            actions.push_back(Action { .kind = Kind::sendRequest, .argument = *handle, .delay = 0 });
        else if (*friendValue == "acceptall")
            actions.push_back(
                Action { .kind = Kind::acceptAllIncoming, .argument = {}, .delay = kFriendDelay });
        else if (auto dropped = after(*friendValue, "unfriend:"))
            actions.push_back(Action { .kind = Kind::unfriend, .argument = *dropped, .delay = kFriendDelay });
        else if (auto blocked = after(*friendValue, "block:"))
            actions.push_back(Action { .kind = Kind::block, .argument = *blocked, .delay = kFriendDelay });
    }
    if (const auto* reprise = valueOf(environment, kReprise); reprise && *reprise == "1")
        actions.push_back(Action { .kind = Kind::reprise, .argument = {}, .delay = 0 });
    if (const auto* owner = valueOf(environment, kOwner)) {
        if (auto status = after(*owner, "status:"))
            actions.push_back(Action { .kind = Kind::ownerStatus, .argument = *status, .delay = 0 });
        else if (*owner == "dnd")
            actions.push_back(Action { .kind = Kind::ownerDND, .argument = {}, .delay = 0 });
        else if (*owner == "nowprivacy")
            actions.push_back(Action { .kind = Kind::ownerNowPrivacy, .argument = {}, .delay = 0 });
        else if (*owner == "appearance")
            actions.push_back(Action { .kind = Kind::ownerAppearance, .argument = {}, .delay = 0 });
    }
    return actions;
}

std::vector<std::string> namesSet(const BackendConfig::Environment& environment)
{
    std::vector<std::string> names;
    for (const char* name : { kInvite, kFriend, kReprise, kOwner }) {
        // Presence alone counts here: VIDAR_REPRISE=0 is listed although parse makes no action of
        // it.
        if (environment.contains(name))
            names.emplace_back(name);
    }
    return names;
}

bool allowedFor(const Url& apiBase)
{
    // Both conditions are needed: HTTPS to this machine is refused, and so is plain HTTP to
    // another host.
    return apiBase.normalizedScheme() == "http" && apiBase.isLoopbackHost();
}

} // namespace vidar::DebugTriggers
