#pragma once

#include "core/CallRecord.h"
#include "live/LiveScene.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace test {

// The shelf as the live side sees it, for tests that need no window: every view command is recorded in order,
// one line each ("receiveGesture(1, wave)", "showNotice(…)"), with the arguments of the data-heavy ones kept
// whole, and it writes the history entries the real shelf writes for durable events and received touches,
// into a log without a file. Following the people the live side writes (follow()), it records their changes
// in the same list, named after the operation that made them ("apply(3)", "setPresentSlots({0, 2})"), so that
// a test reads one order of everything the shelf was told and shown. Tests act as the owner by calling the
// callbacks of LiveScene. Main thread only.
class RecordingShelf final : public vidar::LiveScene {
public:
    using CardState = vidar::CardState;
    using RemoteRoom = vidar::RemoteRoom;

    struct FriendIds {
        std::vector<std::optional<core::Uuid>> ids;
        std::vector<core::Uuid> circleOrder;
        bool operator==(const FriendIds&) const = default;
    };
    struct NewSlot {
        core::Uuid userId;
        std::optional<core::Uuid> eventId;
        vidar::HistoryEntry::Kind kind;
        vidar::Date at;
        bool quiet;
        bool operator==(const NewSlot&) const = default;
    };

    // The history lives in memory, or in `historyFile` as the program keeps it.
    explicit RecordingShelf(vidar::Date now = vidar::systemDate(),
        std::optional<std::filesystem::path> historyFile = std::nullopt);

    // From here on the changes of `people` are recorded as lines of `calls`, and the states, ids and pairs
    // they bring are kept in `applied`, `friendIds` and `remotePairs`.
    void follow(const std::shared_ptr<vidar::ShelfPeople>& people);
    // The people followed; none before follow().
    const std::shared_ptr<vidar::ShelfPeople>& people() const { return m_people; }

    // ---- What was asked ----

    core::CallRecord calls;
    std::vector<std::vector<CardState>> applied;
    std::vector<FriendIds> friendIds;
    std::vector<std::vector<RemoteRoom>> remotePairs;
    std::vector<std::vector<vidar::ShelfSceneView::FriendCandidate>> candidates;
    std::vector<vidar::ShelfSceneView::IncomingInvite> incomingInvites;
    std::vector<NewSlot> newSlots;
    std::vector<std::string> notices;

    // ---- What the shelf answers ----

    bool acceptsNewSlot { true };
    bool restoresOwnerRoom { true };

    // ---- LiveScene ----

    std::shared_ptr<vidar::HistoryLog> history() const override { return m_history; }
    void closeInvitePanel() override;
    void closeInviteJoin() override;

    void setPendingDurable(
        const core::Uuid& id, std::optional<int64_t> seq, std::optional<core::Uuid> friendUserId) override;
    void receiveReaction(int64_t slot, const std::string& emoji) override;
    void receiveGesture(int64_t slot, vidar::PingGesture) override;
    void receiveBubble(int64_t slot, const std::string& text) override;
    void receiveAppeared(int64_t slot) override;
    void ingestDurableEvent(const core::Uuid& id, std::optional<int64_t> seq, std::optional<int64_t> slot,
        std::optional<core::Uuid> friendUserId, const std::string& name, bool mine,
        std::optional<vidar::Date> readAt, vidar::Date ts, vidar::HistoryEntry::Kind kind,
        std::optional<std::string> gestureRaw) override;
    void ingestStatusChange(const core::Uuid& id, std::optional<int64_t> seq, std::optional<int64_t> slot,
        std::optional<core::Uuid> friendUserId, const std::string& name, std::optional<vidar::Date> readAt,
        vidar::Date ts, vidar::HistoryEntry::Kind kind) override;
    void clearSentLane(int64_t slot) override;
    bool showNewSlot(const core::Uuid& userId, std::optional<core::Uuid> eventId, vidar::HistoryEntry::Kind,
        vidar::Date at, bool quiet) override;

    void setWaitingForInvite(bool waiting, const std::optional<std::string>& name) override;
    void showCreatedInvite(
        const std::string& url, const std::string& code, const std::string& scope) override;
    void showInviteJoinError(const std::string& message) override;
    void showInviteScreen(
        const std::string& name, const vidar::OwnerAppearance&, const std::string& scope) override;

    void receiveInRoomReaction(int64_t from, const std::string& emoji) override;
    void receiveInRoomGesture(int64_t from, vidar::PingGesture) override;
    void receiveInRoomBubble(int64_t from, const std::string& text) override;
    void showNotice(const std::string& text) override;

    void announceListFriend(const std::string& handle) override;
    void receiveFriendInvite(const vidar::ShelfSceneView::IncomingInvite&) override;
    void declineIncomingFriend(int64_t id) override;
    void setFriendCandidates(const std::vector<vidar::ShelfSceneView::FriendCandidate>&) override;

    void receiveTogetherInvite(int64_t from, vidar::TogetherActivity) override;
    void acceptTogether(
        int64_t friendSlot, vidar::TogetherActivity, std::optional<vidar::Date> startedAt) override;
    void declineTogether(int64_t friendSlot) override;
    void clearIncomingTogether(int64_t from) override;
    void roomGuestJoined(int64_t slot) override;
    void roomGuestLeft(int64_t slot) override;
    void endTogether() override;
    void receiveRoomKnock(int64_t from, const std::optional<std::string>& topic) override;
    bool restoreOwnerRoom(vidar::TogetherActivity, const std::optional<std::string>& topic, bool openDoor,
        const std::vector<int64_t>& members, const std::vector<int64_t>& invited,
        std::optional<vidar::Date> startedAt) override;
    // The durable identity the next receive operation takes.
    const std::optional<vidar::ShelfSceneView::PendingDurable>& pendingDurable() const
    {
        return m_pendingDurable;
    }

    // Text forms of the recorded arguments.
    static std::string text(const core::Uuid&);
    static std::string text(const std::optional<core::Uuid>&);
    static std::string text(const std::optional<std::string>&);
    static std::string text(const std::set<int64_t>&);

private:
    class PeopleRecorder;

    // A received touch's entry, carrying the pending durable event's identity when one was set.
    void recordReceived(int64_t slot, vidar::HistoryEntry::Kind kind, std::optional<std::string> gestureRaw);

    std::shared_ptr<vidar::HistoryLog> m_history;
    vidar::Date m_now;
    std::optional<vidar::ShelfSceneView::PendingDurable> m_pendingDurable;
    std::shared_ptr<vidar::ShelfPeople> m_people;
    std::shared_ptr<PeopleRecorder> m_peopleRecorder;
};

} // namespace test
