#pragma once

#include "support/backend/HttpExchange.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace test {

// One person the backend knows: an account of the program's owner or a friend a test scripts. Every field is
// what the service keeps and answers with; JSON values are kept in their wire form.
struct BackendUser {
    std::string id;
    std::optional<std::string> handle;
    std::optional<std::string> name;
    std::optional<std::string> tagline;
    std::vector<std::string> tags;
    std::optional<std::string> status;
    bool dnd { false };
    bool onboarded { true };
    bool bot { false };
    nlohmann::json appearance; // the sixteen keys
    std::int64_t appearanceVersion { 1 };
    nlohmann::json settings; // showPresence, showEvents, quietHours, nowPrivacy, showTogether
    std::optional<nlohmann::json> nowStatus;
    std::optional<std::string> nowUpdatedAt;
    std::vector<std::string> unlocks;
    // Presence: none until a heartbeat (or a test) gives one.
    std::optional<std::string> mode;
    std::optional<std::string> now;
    bool music { false };
    std::optional<std::string> mood;
    std::optional<std::string> tz;
};

// One durable event in someone's inbox, in both wire forms: the REST item's type, sender and payload, and the
// realtime frame's type and body.
struct InboxEvent {
    std::int64_t seq { 0 };
    std::string id;
    std::string recipient; // empty: every account's inbox
    std::string type; // REST "type"
    std::string from; // REST "from"
    nlohmann::json payload;
    std::string wsType; // realtime "t"
    nlohmann::json wsBody; // realtime "d"
    std::string createdAt;
    std::optional<std::string> readAt;
};

struct FriendRequest {
    std::string id;
    std::string from;
    std::string to;
    std::string status; // pending, accepted, declined, retracted
    std::string createdAt;
};

struct Invite {
    std::string code;
    std::string by;
    std::string scope;
    std::int64_t maxUses { 1 };
    std::int64_t uses { 0 };
    std::string expiresAt;
    std::string createdAt;
    bool revoked { false };
};

struct Room {
    std::string id;
    std::optional<std::string> pairId; // present for a pair room
    std::string status; // pending, active, dormant, declined, cancelled, ended
    std::string activity;
    std::optional<std::string> customLabel;
    std::optional<std::string> topic;
    bool openDoor { false };
    std::string inviter;
    std::optional<std::string> invitee;
    std::vector<std::string> participants;
    std::vector<std::string> invited;
    std::optional<std::string> startedAt;
    std::string expiresAt;
};

// The service's state for the loopback backend: users and their profiles, presence, friendships and the
// circle, friend requests, search, invitations, blocks, touches (idempotent by their id), every user's inbox
// and together rooms. Answers the REST routes of an authenticated account; tests read and script it
// directly. Not thread-safe: the server calls it under its lock, tests through LoopbackServer::withState.
// Times are the real current time, so nothing the program prunes by age hides a fault.
class BackendState {
public:
    // The id of the n-th user: "00000000-0000-4000-8000-" and n in twelve digits.
    static std::string userIdFor(std::size_t n);
    // The current time as the service writes it, with milliseconds.
    static std::string nowText();

    // ---- Users ----

    // A new user with the default look and settings; `handle` without "@".
    std::string addUser(std::optional<std::string> handle = {}, std::optional<std::string> name = {});
    // Makes a user for an id the server created (an account); nothing when it exists.
    BackendUser& ensureUser(const std::string& id);
    BackendUser* user(const std::string& id);
    const BackendUser* user(const std::string& id) const;
    BackendUser* userByHandle(std::string_view handle);
    const std::map<std::string, BackendUser>& users() const { return m_users; }

    // ---- Friends ----

    // Both become friends (each at the end of the other's roster), in the circle or not per side.
    void befriend(
        const std::string& a, const std::string& b, bool aKeepsBInCircle = true, bool bKeepsAInCircle = true);
    void unfriend(const std::string& a, const std::string& b);
    bool areFriends(const std::string& a, const std::string& b) const;
    // The user's friends in roster order.
    std::vector<std::string> friendsOf(const std::string& id) const;
    bool inCircle(const std::string& owner, const std::string& friendId) const;
    // Moves a friend in the owner's roster to `position` (clamped).
    void moveFriend(const std::string& owner, const std::string& friendId, std::size_t position);
    std::string requestFriend(const std::string& from, const std::string& to);
    const std::vector<FriendRequest>& friendRequests() const { return m_requests; }
    bool isBlocked(const std::string& by, const std::string& id) const;

    // ---- Inbox ----

    // A durable event for `recipient` (empty: everyone) in both forms; returns its sequence number. The
    // sequence grows over all inboxes together.
    std::int64_t deliver(std::string recipient, std::string type, std::string from, nlohmann::json payload,
        std::string wsType, nlohmann::json wsBody);
    // A friend's touch to `to` ("reaction", "gesture" or "bubble" with its value) as the service records it.
    std::int64_t touch(const std::string& from, const std::string& to, const std::string& kind,
        const std::string& value, std::optional<std::string> id = {});
    const std::vector<InboxEvent>& inbox() const { return m_inbox; }
    std::vector<InboxEvent> inboxOf(const std::string& recipient) const;
    std::int64_t latestSeq(const std::string& recipient) const;
    // Events not yet pushed to the open realtime connections; taken by the server.
    std::vector<InboxEvent> takeUndelivered();
    // The highest sequence number each account acknowledged.
    std::int64_t ackedSeq(const std::string& account) const;

    // A realtime frame that is no inbox event (an in-room touch), for the open connections of `account`
    // that watch `roomId`.
    struct Push {
        std::string account;
        std::string roomId;
        std::string text;
    };
    std::vector<Push> takePushes();

    // ---- Presence ----

    // The presence items and pairs `account` may see: its circle friends who have a presence and show it.
    nlohmann::json presenceItems(const std::string& account) const;
    nlohmann::json pairs(const std::string& account) const;
    // What the heartbeat answers as the next interval.
    std::int64_t nextHeartbeatSec { 150 };

    // ---- Rooms ----

    const std::vector<Room>& rooms() const { return m_rooms; }
    Room* room(const std::string& id);
    // An active pair room of two friends, as a pair the circle sees.
    std::string startPair(const std::string& a, const std::string& b, const std::string& activity,
        std::optional<std::string> label = {});

    // ---- REST ----

    // The answer to an authenticated request of `account` on a path below /v1 ("/me"), or none for a route
    // the model does not serve.
    std::optional<HttpReply> answer(const RecordedRequest&, const std::string& account);

private:
    std::optional<HttpReply> answerMe(const RecordedRequest&, const nlohmann::json& body, BackendUser& me);
    std::optional<HttpReply> answerFriends(
        const RecordedRequest&, const nlohmann::json& body, BackendUser& me);
    std::optional<HttpReply> answerInbox(const RecordedRequest&, const nlohmann::json& body, BackendUser& me);
    std::optional<HttpReply> answerRooms(const RecordedRequest&, const nlohmann::json& body, BackendUser& me);

    nlohmann::json profileJSON(const BackendUser&) const;
    nlohmann::json friendCard(const std::string& owner, const std::string& friendId) const;
    nlohmann::json requestUser(const BackendUser&) const;
    nlohmann::json roomState(const Room&) const;
    nlohmann::json roomOut(const Room&) const;
    std::string newId(char kind);
    // Tells every friend of the user that the now-status changed.
    void announceStatus(const BackendUser&);
    void befriendFromRequest(const FriendRequest&);

    struct Link {
        std::string friendId;
        bool inCircle { true };
        std::string addedAt;
    };

    std::map<std::string, BackendUser> m_users;
    std::map<std::string, std::vector<Link>> m_links; // owner -> roster order
    std::vector<FriendRequest> m_requests;
    std::map<std::string, std::set<std::string>> m_blocks; // by -> blocked user ids
    std::map<std::string, std::string> m_blockedAt;
    std::map<std::string, Invite> m_invites;
    std::map<std::string, nlohmann::json> m_touches; // touch id -> the answer given
    std::map<std::string, std::string> m_reservedHandles; // handle -> account
    std::vector<InboxEvent> m_inbox;
    std::vector<InboxEvent> m_undelivered;
    std::vector<Push> m_pushes;
    std::map<std::string, std::int64_t> m_acked;
    std::vector<Room> m_rooms;
    std::int64_t m_nextSeq { 1 };
    std::int64_t m_nextId { 1 };
};

} // namespace test
