#pragma once

#include "core/LogSink.h"
#include "core/Task.h"
#include "core/Uuid.h"
#include "live/DurableEvent.h"
#include "net/ApiClient.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace vidar {

class IdentityMap;
class TogetherScene;

// The live side of together sessions, pairs and group rooms of up to five: which room belongs to which shelf
// friend (invitations received, invitations sent, the room the owner is in), the realtime subscription of
// exactly the room the owner is in, and the projection of the inbox's room events and of in-room frames onto
// the shelf. The shelf draws everything; the coordinator decides what to call with which slot and keeps its
// bookkeeping in step with the server.
//
// Owned by the live adapter, one per live transport; holds the shelf weakly and does nothing with it once it
// is gone. Main thread only. Its one task of its own, the server leave after a pair partner left, keeps it
// alive until that leave is over.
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
        std::optional<core::Uuid> owner, core::LogSink log = core::LogSink::standardOutput());

    // An inbox event whose payload names a room, with whether it came live on the realtime channel (not
    // replayed during a resume, not fetched over REST). Only live events move state; of the others only a
    // knock on the room the owner is in is shown, since the reconciliation after a resume rebuilds the rest
    // from the server.
    void project(const DurableEvent&, bool live);
    // An in-room frame ("inRoomReaction", "inRoomGesture", anything else a chat line) from a member of the
    // room the owner is in; a frame of any other room, from someone off the shelf or with a gesture no one
    // knows is dropped.
    void projectInRoom(const std::string& type, const WireInRoomEvent&);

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
        std::weak_ptr<TogetherScene> scene, std::optional<core::Uuid> owner, core::LogSink log);

    std::optional<int64_t> slotOf(const DurableEvent&) const;
    void projectKnock(const std::string& roomId, const DurableEvent&, TogetherScene&);
    void acceptOutgoing(const DurableEvent::Payload::TogetherAccepted&, const DurableEvent&, TogetherScene&);
    void endActive(const std::string& roomId, TogetherScene&);
    // Leaves the room on the server, the owner having left it here already; one retry after 2 s.
    void leaveOnServer(const std::string& roomId);
    static core::Task<void> reallyLeave(std::shared_ptr<TogetherCoordinator>, std::string roomId, bool retry);

    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<IdentityMap> m_identity;
    std::weak_ptr<TogetherScene> m_scene;
    core::LogSink m_log;
    std::map<int64_t, std::string> m_incoming;
    std::map<int64_t, std::string> m_outgoing;
    std::map<std::string, int64_t> m_roomSlot;
    std::optional<ActiveRoom> m_activeRoom;
    std::optional<core::Uuid> m_ownerId;
};

} // namespace vidar
