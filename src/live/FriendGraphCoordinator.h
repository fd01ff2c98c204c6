#pragma once

#include "core/LogSink.h"
#include "core/Task.h"
#include "core/Uuid.h"
#include "model/ShelfPeople.h"
#include "net/ApiClient.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace vidar {

class FriendGraphScene;
class IdentityMap;
class LiveScene;

// Keeps the shelf in step with the friend graph the server owns. Inbound: every roster the reconciler
// fetches becomes the slots' profiles and the off-shelf list (friends new to the list are announced, except
// on the first load), and each shelf friend's own head is fetched when the slot shows a new friend or the
// friend's appearance version changes. Outbound: the incoming-request poll every 15 s, with the requests
// shown under local ids from 6000; friend requests sent, withdrawn, accepted and declined; search; unfriend,
// block and moving friends between the shelf and the list; invitations; and the development operations.
// Almost every outcome ends in a roster reload, through which the shelf converges on the server.
//
// A friend index addresses a shelf slot below the shelf size and the off-shelf list above it. The list is
// rebuilt with every roster, so an action on a friend resolves its index to the friend's user id the moment
// the owner acts, and everything the action does later (the request, the list entry it drops, its log line)
// is for that user, whatever the index names by the time the answer comes.
//
// Created per live transport and owned by the live adapter, which ticks it and binds the shelf's friend
// callbacks to it; holds the shelf weakly and skips it once it is gone. Main thread only: each network
// operation is a task that awaits its REST calls on the main thread and keeps the coordinator alive until
// it ends.
class FriendGraphCoordinator final : public std::enable_shared_from_this<FriendGraphCoordinator> {
public:
    static constexpr int64_t kFirstInviteId = 6000;
    static constexpr double kRequestCadence = 15;
    static constexpr int64_t kSearchLimit = 10;

    static std::shared_ptr<FriendGraphCoordinator> create(std::shared_ptr<ApiClient> api,
        std::shared_ptr<IdentityMap> identity, std::weak_ptr<FriendGraphScene> scene,
        std::shared_ptr<ShelfPeople> people, int64_t cardCount, std::function<void()> refreshRoster,
        core::LogSink log = core::LogSink::standardOutput());

    // Binds the shelf's friend callbacks to the coordinator, each holding it weakly.
    static void bindShelf(LiveScene&, const std::shared_ptr<FriendGraphCoordinator>&);

    // ---- Roster, profiles and appearances ----

    // A roster fetched and already seated in the identity map. With the shelf gone nothing changes.
    void ingest(const WireRoster&);
    // The head of an off-shelf friend, when the shelf needs it.
    void fetchOutsideAppearance(const core::Uuid&);

    // A roster card's name: its display name, else its handle, else "друг"; an empty text counts as none.
    static std::string displayName(const WireFriendCard&);
    static std::string displayName(
        const std::optional<std::string>& handle, const std::optional<std::string>& name);
    // The head preset (0..23) drawn for someone whose own look the shelf does not have: a hash of the
    // upper-case form of the id.
    static int64_t presetStep(const core::Uuid&);

    // ---- Requests, search, membership and invitations ----

    // The frame time since the last tick; starts the incoming-request poll when due.
    void advance(double seconds);
    void sendRequest(const std::string& handle);
    void cancelRequest(const std::string& handle);
    void acceptRequest(int64_t inviteId);
    void declineRequest(int64_t inviteId);
    void search(const std::string& query);
    void unfriend(int64_t sceneIndex);
    void block(int64_t sceneIndex);
    void setCircle(int64_t sceneIndex, bool inCircle);
    void createInvite();
    void acceptInvite(const std::string& code);
    void debugAcceptAllIncoming();
    void debugUnfriend(const std::string& handle);
    void debugBlock(const std::string& handle);

    // The friend a friend index names now: a slot's friend through the identity map, or a list entry.
    std::optional<core::Uuid> uuidFor(int64_t sceneIndex) const;
    // The off-shelf friends of the last roster, in roster order.
    const std::vector<core::Uuid>& listOrder() const { return m_listOrder; }
    bool hydratedOnce() const { return m_hydratedOnce; }

private:
    FriendGraphCoordinator(std::shared_ptr<ApiClient>, std::shared_ptr<IdentityMap>,
        std::weak_ptr<FriendGraphScene>, std::shared_ptr<ShelfPeople>, int64_t cardCount,
        std::function<void()> refreshRoster, core::LogSink);

    using Self = std::shared_ptr<FriendGraphCoordinator>;
    struct AppliedAppearance {
        core::Uuid uuid;
        int64_t version;
        bool operator==(const AppliedAppearance&) const = default;
    };

    void ensureAppearance(const core::Uuid&, int64_t version);
    void reloadRoster();
    void dropFromList(const core::Uuid&, const std::optional<std::string>& handle);
    // Takes a shown request off the local ids, for an answer given here; none for an id not shown.
    std::optional<std::string> resolveLocally(int64_t inviteId);
    std::optional<std::string> handleOf(const core::Uuid&) const;
    // A development trigger's handle as the roster keys it: one leading "@" dropped, lower-cased.
    static std::string lookupHandle(const std::string& handle);

    static core::Task<void> runSlotAppearance(Self, core::Uuid, int64_t version);
    static core::Task<void> runOutsideAppearance(Self, core::Uuid);
    static core::Task<void> runPoll(Self);
    static core::Task<void> runSend(Self, std::string handle);
    static core::Task<void> runCancel(Self, std::string target, std::string handle);
    static core::Task<void> runAccept(Self, std::string requestId);
    static core::Task<void> runDecline(Self, std::string requestId);
    static core::Task<void> runSearch(Self, std::string query, int64_t generation);
    static core::Task<void> runUnfriend(Self, core::Uuid, std::optional<std::string> handle);
    static core::Task<void> runBlock(Self, core::Uuid, std::optional<std::string> handle);
    static core::Task<void> runSetCircle(Self, core::Uuid, bool inCircle);
    static core::Task<void> runCreateInvite(Self);
    static core::Task<void> runAcceptInvite(Self, std::string code);
    static core::Task<void> runDebugAcceptAll(Self);
    static core::Task<void> runDebugUnfriend(Self, core::Uuid);
    static core::Task<void> runDebugBlock(Self, std::string lookup, std::string handle);

    void finishPoll(const NetResult<WireFriendRequestList>&);

    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<IdentityMap> m_identity;
    std::weak_ptr<FriendGraphScene> m_scene;
    // Profiles, looks, the off-shelf list and the owner's pending request go here.
    std::shared_ptr<ShelfPeople> m_people;
    int64_t m_cardCount;
    std::function<void()> m_refreshRoster;
    core::LogSink m_log;

    std::map<std::string, core::Uuid> m_uuidOfHandle;
    std::map<core::Uuid, std::string> m_handleOfUUID;
    std::set<core::Uuid> m_circleInFlight;
    std::vector<core::Uuid> m_listOrder;
    bool m_hydratedOnce { false };
    std::map<int64_t, AppliedAppearance> m_appliedAppearance;
    std::set<core::Uuid> m_appearanceInFlight;
    bool m_loggedAppearanceErr { false };

    std::map<int64_t, std::string> m_reqIdOfInvite;
    std::map<std::string, int64_t> m_inviteOfReqId;
    std::set<std::string> m_resolvedLocally;
    int64_t m_nextInviteId { kFirstInviteId };
    // The first tick polls at once.
    double m_requestPollAcc { std::numeric_limits<double>::max() };
    bool m_requestInFlight { false };
    bool m_loggedRequestErr { false };
    int64_t m_searchGeneration { 0 };
    std::string m_lastQuery;
};

} // namespace vidar
