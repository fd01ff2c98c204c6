#pragma once

#include "core/LogSink.h"
#include "core/Task.h"
#include "core/Uuid.h"
#include "live/DurableEvent.h"
#include "model/PingGesture.h"
#include "model/ShelfPeople.h"
#include "model/TogetherActivity.h"
#include "net/ApiClient.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vidar {

class IdentityMap;
class TogetherScene;

// The live side of together sessions, pairs and group rooms of up to five: which room belongs to which shelf
// friend (invitations received, invitations sent, the room the owner is in), the realtime subscription of
// exactly the room the owner is in, and the projection of the inbox's room events and of in-room frames onto
// the shelf. The shelf draws everything; the coordinator decides what to call with which slot and keeps its
// bookkeeping in step with the server.
//
// The owner's own actions are optimistic: the shelf has drawn what it expects before it asks, the coordinator
// awaits one request and, when the server refuses, rolls the shelf back and shows a short notice. After a
// start and after every resume of the realtime channel it rebuilds its view of the rooms from the server's
// list, since only events delivered live move its state.
//
// Owned by the live adapter, one per live transport; holds the shelf weakly and does nothing with it once it
// is gone, though its bookkeeping goes on. Main thread only. Every task it starts (a request of an
// operation, a reconciliation, a server leave) keeps it alive until that task is over; none is cancelled.
class TogetherCoordinator final : public std::enable_shared_from_this<TogetherCoordinator> {
public:
    // The room the owner is in. `slot` is the partner's slot of a pair room, none for a group room.
    struct ActiveRoom {
        std::string roomId;
        std::optional<int64_t> slot {};
        bool pair { false };
        bool operator==(const ActiveRoom&) const = default;
    };

    static constexpr double kLeaveRetryDelay = 2;

    static std::shared_ptr<TogetherCoordinator> create(std::shared_ptr<ApiClient> api,
        std::shared_ptr<IdentityMap> identity, std::weak_ptr<TogetherScene> scene,
        std::shared_ptr<ShelfPeople> people, std::optional<core::Uuid> owner,
        core::LogSink log = core::LogSink::standardOutput());

    // An inbox event whose payload names a room, with whether it came live on the realtime channel (not
    // replayed during a resume, not fetched over REST). Only live events move state; of the others only a
    // knock on the room the owner is in is shown, since the reconciliation after a resume rebuilds the rest
    // from the server.
    void project(const DurableEvent&, bool live);
    // An in-room frame ("inRoomReaction", "inRoomGesture", "inRoomBubble" a chat line; any other type is
    // dropped) from a member of the room the owner is in; a frame of any other room, from someone off the
    // shelf or with a gesture no one knows is dropped.
    void projectInRoom(const std::string& type, const WireInRoomEvent&);

    // Reads the owner's rooms from the server and restores on the shelf what the server still holds: the
    // pair or group room the owner is in, invitations waiting for an answer, the owner's own open
    // invitations. The room the owner was in when the run started is ended here when the server no longer
    // lists it as active and it is still the room the owner is in by the end. Returns at once.
    void reconcile();

    // ---- The owner's actions, after the shelf has drawn their expected result ----

    // Asks the friend in `slot` for a pair.
    void invite(int64_t slot, TogetherActivity);
    // Opens the owner's own group room and invites the friends in `invite`.
    void createRoom(TogetherActivity, const std::optional<std::string>& topic,
        const std::vector<int64_t>& invite, bool openDoor);
    // Invites more friends into the room the owner is in (also a knocking friend let in).
    void inviteMore(const std::vector<int64_t>& slots);
    // Enters a friends' room the shelf shows.
    void join(const std::string& roomId);
    // Knocks on a friends' room with a closed door.
    void knock(const std::string& roomId);
    // Answers the invitation of the friend in `slot`: joins a group room, accepts a pair.
    void acceptIncoming(int64_t slot);
    void declineIncoming(int64_t slot);
    // Withdraws the owner's own invitation to the friend in `slot`.
    void cancelOutgoing(int64_t slot);
    // Leaves the room the owner is in; the shelf has already ended its session.
    void leaveActive();
    void sendInRoomReaction(const std::string& emoji);
    void sendInRoomGesture(PingGesture);
    void sendInRoomBubble(const std::string& text);

    const std::optional<ActiveRoom>& activeRoom() const { return m_activeRoom; }
    // Keeps the realtime subscription on the room it holds: the old room is unwatched before the new one is
    // watched; the same room id (whatever its slot and kind) changes no subscription.
    void setActiveRoom(std::optional<ActiveRoom>);
    // The owner invited the friend in `slot` into `roomId` (a pair request or a guest of the owner's room).
    void recordOutgoing(int64_t slot, const std::string& roomId);

    // Open invitations from shelf friends, by slot (at most one each, the latest).
    const std::map<int64_t, std::string>& incoming() const { return m_incoming; }
    // The owner's open invitations, by the invited friend's slot.
    const std::map<int64_t, std::string>& outgoing() const { return m_outgoing; }
    // The shelf slot each known room belongs to.
    const std::map<std::string, int64_t>& roomSlot() const { return m_roomSlot; }

    const std::optional<core::Uuid>& ownerId() const { return m_ownerId; }
    void setOwnerId(std::optional<core::Uuid> owner) { m_ownerId = std::move(owner); }

    // Ask the realtime channel to subscribe to a room, or to drop it.
    std::function<void(const std::string& roomId)> onWatchRoom;
    std::function<void(const std::string& roomId)> onUnwatchRoom;

    // The first eight characters of a room id, for log lines.
    static std::string shortRoomId(const std::string& roomId);

private:
    TogetherCoordinator(std::shared_ptr<ApiClient> api, std::shared_ptr<IdentityMap> identity,
        std::weak_ptr<TogetherScene> scene, std::shared_ptr<ShelfPeople> people,
        std::optional<core::Uuid> owner, core::LogSink log);

    // An activity the program does not know is shown as coffee.
    static TogetherActivity activityFrom(const std::string& raw);

    std::optional<int64_t> slotOf(const DurableEvent&) const;
    void projectKnock(const std::string& roomId, const DurableEvent&, TogetherScene&);
    void acceptOutgoing(const DurableEvent::Payload::TogetherAccepted&, const DurableEvent&, TogetherScene&);
    void endActive(const std::string& roomId, TogetherScene&);
    // Leaves the room on the server, the owner having left it here already; one retry after 2 s.
    void leaveOnServer(const std::string& roomId);
    static core::Task<void> reallyLeave(std::shared_ptr<TogetherCoordinator>, std::string roomId, bool retry);

    // The reconciliation's run, and one active group room of it: true when that room is the room the
    // owner is in by the end of its handling.
    static core::Task<void> reconcileRooms(std::shared_ptr<TogetherCoordinator>);
    static core::Task<bool> reconcileGroupRoom(std::shared_ptr<TogetherCoordinator>, WireRoomListItem);
    // One pair room of the list; true when it is the room the owner is in.
    bool reconcilePairRoom(const WireRoomListItem&);

    // The operations' requests and what their answers do.
    static core::Task<void> sendInvite(
        std::shared_ptr<TogetherCoordinator>, int64_t slot, TogetherActivity, std::string inviteeId);
    static core::Task<void> sendCreateRoom(std::shared_ptr<TogetherCoordinator>, TogetherActivity,
        std::optional<std::string> topic, std::vector<int64_t> slots, bool openDoor,
        std::vector<std::string> ids);
    static core::Task<void> sendInviteMore(std::shared_ptr<TogetherCoordinator>, std::string roomId,
        std::vector<int64_t> slots, std::vector<std::string> ids);
    static core::Task<void> sendJoin(std::shared_ptr<TogetherCoordinator>, std::string roomId);
    static core::Task<void> sendKnock(std::shared_ptr<TogetherCoordinator>, std::string roomId);
    static core::Task<void> sendAccept(
        std::shared_ptr<TogetherCoordinator>, std::string roomId, int64_t slot);
    // Joins the room, or accepts it when the server says it is a pair room; true for a pair room.
    static core::Task<NetResult<bool>> enterInvitedRoom(std::shared_ptr<ApiClient>, std::string roomId);
    using InRoomCall = std::function<core::Task<NetResult<WireInRoomOut>>(std::string roomId)>;
    void sendInRoom(std::string label, InRoomCall);
    static core::Task<void> sendInRoomTask(
        std::shared_ptr<TogetherCoordinator>, std::string label, std::string roomId, InRoomCall);
    // Removes the invitation of `slot` from `bySlot` (incoming or outgoing) and its room from roomSlot;
    // returns that room, none when the slot had no invitation.
    std::optional<std::string> forgetInvitation(std::map<int64_t, std::string>& bySlot, int64_t slot);
    // Lower-case user ids of the friends in `slots`, in order; slots without a friend are left out.
    std::vector<std::string> userIds(const std::vector<int64_t>& slots) const;

    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<IdentityMap> m_identity;
    std::weak_ptr<TogetherScene> m_scene;
    // Where the owner's outgoing pair request is read.
    std::shared_ptr<ShelfPeople> m_people;
    core::LogSink m_log;
    std::map<int64_t, std::string> m_incoming;
    std::map<int64_t, std::string> m_outgoing;
    std::map<std::string, int64_t> m_roomSlot;
    std::optional<ActiveRoom> m_activeRoom;
    std::optional<core::Uuid> m_ownerId;
};

} // namespace vidar
