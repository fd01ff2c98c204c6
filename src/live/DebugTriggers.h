#pragma once

#include "net/BackendConfig.h"
#include "net/Url.h"

#include <string>
#include <vector>

namespace vidar {

// The development triggers: four environment variables that drive the live mode at transport start without
// the user interface (an invitation, friend requests and friend removals, the owner away and back, the
// owner's status, do-not-disturb, now-privacy and look). They act only against a development server, never
// against the real service, and a relaunch after sign-out drops them. Pure reading; the live adapter acts.
namespace DebugTriggers {

inline constexpr const char* kInvite = "VIDAR_INVITE";
inline constexpr const char* kFriend = "VIDAR_FRIEND";
inline constexpr const char* kReprise = "VIDAR_REPRISE";
inline constexpr const char* kOwner = "VIDAR_OWNER";

// What one trigger asks for: the values are matched exactly and case-sensitively, and a prefix's rest is
// passed on as it stands.
struct Action {
    enum class Kind {
        createInvite, // VIDAR_INVITE=create
        acceptInvite, // VIDAR_INVITE=accept:CODE
        sendRequest, // VIDAR_FRIEND=request:HANDLE
        acceptAllIncoming, // VIDAR_FRIEND=acceptall, 3 s after the start
        unfriend, // VIDAR_FRIEND=unfriend:HANDLE, 3 s after the start
        block, // VIDAR_FRIEND=block:HANDLE, 3 s after the start
        reprise, // VIDAR_REPRISE=1: away at once, back 12 s later with the digest replayed
        ownerStatus, // VIDAR_OWNER=status:TEXT
        ownerDND, // VIDAR_OWNER=dnd
        ownerNowPrivacy, // VIDAR_OWNER=nowprivacy
        ownerAppearance, // VIDAR_OWNER=appearance: the next hair colour, applied and sent
    };
    Kind kind;
    std::string argument {};
    // Seconds after the transport's start.
    double delay { 0 };
    bool operator==(const Action&) const = default;
};

inline constexpr double kFriendDelay = 3.0;
inline constexpr double kRepriseReturn = 12.0;

// The actions the environment asks for, friends' first, then the owner's; none for values outside the
// grammar.
std::vector<Action> parse(const BackendConfig::Environment&);
// The trigger variables set, in a fixed order; their values are never shown (a code may be among them).
std::vector<std::string> namesSet(const BackendConfig::Environment&);
// Whether the REST base is a development server: plain HTTP to this machine.
bool allowedFor(const Url& apiBase);

} // namespace DebugTriggers

} // namespace vidar
