#pragma once

#include "live/LiveScene.h"

#include <memory>

namespace vidar {

// The shelf view as the live side sees it: each view command of LiveScene goes to the shelf view's operation
// of the same name, and, once connected, the shelf view's owner-action callbacks report to this object's
// callbacks (which the live coordinators bind). Holds the shelf view weakly: with it gone every operation
// does nothing and every query answers as an empty shelf. Owned by the live adapter; main thread only.
class ShelfLiveScene final : public LiveScene, public std::enable_shared_from_this<ShelfLiveScene> {
public:
    static std::shared_ptr<ShelfLiveScene> create(std::weak_ptr<ShelfSceneView> scene);

    // From here on the shelf view's owner actions (touches, profile changes, friend and room actions) reach
    // the callbacks of this object; the shelf view's earlier bindings of them are replaced.
    void connectOwnerActions();

    std::shared_ptr<HistoryLog> history() const override;
    void closeInvitePanel() override;
    void closeInviteJoin() override;

    void setPendingDurable(
        const core::Uuid& id, std::optional<int64_t> seq, std::optional<core::Uuid> friendUserId) override;
    void receiveReaction(int64_t slot, const std::string& emoji) override;
    void receiveGesture(int64_t slot, PingGesture) override;
    void receiveBubble(int64_t slot, const std::string& text) override;
    void receiveAppeared(int64_t slot) override;
    void ingestDurableEvent(const core::Uuid& id, std::optional<int64_t> seq, std::optional<int64_t> slot,
        std::optional<core::Uuid> friendUserId, const std::string& name, bool mine,
        std::optional<Date> readAt, Date ts, HistoryEntry::Kind kind,
        std::optional<std::string> gestureRaw) override;
    void ingestStatusChange(const core::Uuid& id, std::optional<int64_t> seq, std::optional<int64_t> slot,
        std::optional<core::Uuid> friendUserId, const std::string& name, std::optional<Date> readAt, Date ts,
        HistoryEntry::Kind kind) override;
    void clearSentLane(int64_t slot) override;
    bool showNewSlot(const core::Uuid& userId, std::optional<core::Uuid> eventId, HistoryEntry::Kind, Date at,
        bool quiet) override;

    void setWaitingForInvite(bool waiting, const std::optional<std::string>& name) override;
    void showCreatedInvite(
        const std::string& url, const std::string& code, const std::string& scope) override;
    void showInviteJoinError(const std::string& message) override;
    void showInviteScreen(const std::string& name, const OwnerAppearance&, const std::string& scope) override;

    void showNotice(const std::string& text) override;

    void announceListFriend(const std::string& handle) override;
    void receiveFriendInvite(const ShelfSceneView::IncomingInvite&) override;
    void declineIncomingFriend(int64_t id) override;
    void setFriendCandidates(const std::vector<ShelfSceneView::FriendCandidate>&) override;

    void receiveTogetherInvite(int64_t from, TogetherActivity) override;
    void acceptTogether(int64_t friendSlot, TogetherActivity, std::optional<Date> startedAt) override;
    void declineTogether(int64_t friendSlot) override;
    void clearIncomingTogether(int64_t from) override;
    void roomGuestJoined(int64_t slot) override;
    void roomGuestLeft(int64_t slot) override;
    void endTogether() override;
    void receiveRoomKnock(int64_t from, const std::optional<std::string>& topic) override;
    bool restoreOwnerRoom(TogetherActivity, const std::optional<std::string>& topic, bool openDoor,
        const std::vector<int64_t>& members, const std::vector<int64_t>& invited,
        std::optional<Date> startedAt) override;
    void receiveInRoomReaction(int64_t from, const std::string& emoji) override;
    void receiveInRoomGesture(int64_t from, PingGesture) override;
    void receiveInRoomBubble(int64_t from, const std::string& text) override;

private:
    explicit ShelfLiveScene(std::weak_ptr<ShelfSceneView> scene);

    std::weak_ptr<ShelfSceneView> m_scene;
};

} // namespace vidar
