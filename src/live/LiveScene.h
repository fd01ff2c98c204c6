#pragma once

#include "core/Uuid.h"
#include "live/FriendGraphScene.h"
#include "live/TogetherScene.h"
#include "model/Date.h"
#include "model/HistoryEntry.h"
#include "model/HistoryLog.h"
#include "model/OwnerAppearance.h"
#include "model/PingGesture.h"
#include "model/TogetherActivity.h"
#include "shelf/ShelfSceneView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vidar {

// What the live side asks the shelf to show and hears from it: the moments of touches and durable events
// with their history entries, invitations and notices, plus the friend-graph and together commands, with the
// shelf view's own names and records. What the live side learns about people (card states, friend ids and
// present slots, profiles and looks, the off-shelf list, pairs, the owner's profile and the server's
// authority) it writes into ShelfPeople, which the shelf follows; this interface is the shelf's view
// commands alone. In the program the shelf view stands behind it; tests use a recording shelf. Every live
// coordinator holds it weakly and skips the shelf once it is gone.
//
// The callbacks are the owner's actions on the shelf. They are plain properties, as on the shelf view: an
// assignment replaces the previous closure, and one that is not set is not called. Main thread only.
class LiveScene : public FriendGraphScene, public TogetherScene {
public:
    ~LiveScene() override = default;

    // ---- The history and the invitation panels ----

    virtual std::shared_ptr<HistoryLog> history() const = 0;
    virtual void closeInvitePanel() = 0;
    virtual void closeInviteJoin() = 0;

    // ---- Touches and durable events ----

    // The durable event whose identity the next receive operation's history entry carries.
    virtual void setPendingDurable(
        const core::Uuid& id, std::optional<int64_t> seq, std::optional<core::Uuid> friendUserId)
        = 0;
    virtual void receiveReaction(int64_t slot, const std::string& emoji) = 0;
    virtual void receiveGesture(int64_t slot, PingGesture) = 0;
    virtual void receiveBubble(int64_t slot, const std::string& text) = 0;
    virtual void receiveAppeared(int64_t slot) = 0;
    // One history entry for the event, without any animation; a slot of none is written as -1.
    virtual void ingestDurableEvent(const core::Uuid& id, std::optional<int64_t> seq,
        std::optional<int64_t> slot, std::optional<core::Uuid> friendUserId, const std::string& name,
        bool mine, std::optional<Date> readAt, Date ts, HistoryEntry::Kind kind,
        std::optional<std::string> gestureRaw)
        = 0;
    virtual void ingestStatusChange(const core::Uuid& id, std::optional<int64_t> seq,
        std::optional<int64_t> slot, std::optional<core::Uuid> friendUserId, const std::string& name,
        std::optional<Date> readAt, Date ts, HistoryEntry::Kind kind)
        = 0;
    virtual void clearSentLane(int64_t slot) = 0;
    // Whether the temporary card for someone off the shelf took the event.
    virtual bool showNewSlot(
        const core::Uuid& userId, std::optional<core::Uuid> eventId, HistoryEntry::Kind, Date at, bool quiet)
        = 0;

    // ---- Invitations ----

    virtual void setWaitingForInvite(bool waiting, const std::optional<std::string>& name) = 0;
    virtual void showCreatedInvite(const std::string& url, const std::string& code, const std::string& scope)
        = 0;
    virtual void showInviteJoinError(const std::string& message) = 0;
    virtual void showInviteScreen(const std::string& name, const OwnerAppearance&, const std::string& scope)
        = 0;

    // Both interfaces ask for it; one shelf shows one notice.
    void showNotice(const std::string& text) override = 0;

    // ---- The owner's actions ----

    std::function<void(int64_t slot, const std::string& emoji)> onReplyReaction;
    std::function<void(int64_t slot, PingGesture)> onSendGesture;
    std::function<void(int64_t slot, const std::string& text)> onSendBubble;
    std::function<void(const std::vector<core::Uuid>&)> onSawDurableEvents;
    std::function<void(const OwnerProfileData&)> onOwnerProfileChanged;
    std::function<void(const OwnerAppearance&)> onSaveAppearance;
    std::function<void(const std::string& handle)> onInviteCandidate;
    std::function<void(const std::string& handle)> onCancelCandidate;
    std::function<void(const std::string& query)> onQueryFriends;
    std::function<void(int64_t requestId)> onAcceptFriendRequest;
    std::function<void(int64_t requestId)> onDeclineFriendRequest;
    std::function<void(int64_t friendIndex)> onUnfriend;
    std::function<void(int64_t friendIndex)> onBlock;
    std::function<void(int64_t friendIndex, bool onShelf)> onSetFriendOnShelf;
    std::function<void(const core::Uuid&)> onOutsideAppearanceNeeded;

    std::function<void(int64_t slot, TogetherActivity)> onRequestTogether;
    std::function<void(TogetherActivity, const std::optional<std::string>& topic,
        const std::vector<int64_t>& invite, bool openDoor)>
        onCreateRoom;
    std::function<void(const std::vector<int64_t>& guests)> onInviteMoreToRoom;
    std::function<void(const std::optional<std::string>& roomId)> onJoinRoom;
    std::function<void(const std::optional<std::string>& roomId)> onKnockRoom;
    std::function<void(int64_t slot)> onAcceptIncomingTogether;
    std::function<void(int64_t slot)> onDeclineIncomingTogether;
    std::function<void(int64_t slot)> onCancelTogether;
    std::function<void()> onLeaveTogether;
    std::function<void(const std::string& emoji)> onSendRoomReaction;
    std::function<void(PingGesture)> onSendRoomGesture;
    std::function<void(const std::string& text)> onSendRoomBubble;
};

} // namespace vidar
