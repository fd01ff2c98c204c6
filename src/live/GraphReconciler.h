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
#include <vector>

namespace vidar {

class IdentityMap;

// Who sits on the shelf in the live mode and how each friend looks right now. Polls the roster (GET /friends)
// every 60 s and the circle's presence (GET /presence?scope=circle) every 12 s, both due on the first tick
// and never while the same request is still out; takes the presence and pair snapshots the realtime channel
// pushes in between; keeps the identity map seated from the circle; and after every change writes into the
// shelf's people the occupied slots, each slot's friend id with the circle order, one card state per slot and
// the pairs among shelf friends. Knows every roster friend's display name for the inbox.
//
// Owned by the live adapter, which ticks it; shares the people with the shelf that shows them. Main thread
// only; each fetch is a task that touches the reconciler only after its one await, so the in-flight flags are
// the whole guard.
class GraphReconciler final : public std::enable_shared_from_this<GraphReconciler> {
public:
    static constexpr double kRosterCadence = 60;
    static constexpr double kPresenceCadence = 12;

    static std::shared_ptr<GraphReconciler> create(std::shared_ptr<ApiClient> api,
        std::shared_ptr<IdentityMap> identity, std::shared_ptr<ShelfPeople> people, int64_t cardCount,
        core::LogSink log = core::LogSink::standardOutput());

    // The frame time since the last tick; starts each fetch that is due and not in flight.
    void advance(double seconds);
    // A roster fetch now; asked during a fetch, one more follows it however often it is asked.
    void requestRosterRefresh();
    void applyPresenceSnapshot(const std::vector<WirePresenceItem>& items);
    void applyPairsSnapshot(const std::vector<WirePresencePair>& pairs);
    // The display name of a friend from the rosters seen so far; none for someone no roster listed.
    std::optional<std::string> name(const core::Uuid& friendId) const;

    // After every successful roster fetch, with the whole roster.
    std::function<void(const WireRoster&)> onRoster;
    // Once, after the first successful roster fetch.
    std::function<void()> onRosterLoaded;

    using SlotLookup = std::function<std::optional<core::Uuid>(int64_t slot)>;
    using FriendSlotLookup = std::function<std::optional<int64_t>(const core::Uuid&)>;
    // Exactly `cardCount` states, one per slot: a free slot, a friend without presence, or a friend with it.
    static std::vector<CardState> buildStates(int64_t cardCount, const SlotLookup& slotUUID,
        const std::map<core::Uuid, std::string>& names,
        const std::map<core::Uuid, WirePresenceItem>& presence, const std::set<core::Uuid>& bots);
    // The pairs whose two friends both sit on the shelf and whose start parses, in the given order.
    static std::vector<RemoteRoom> mapPairs(
        const std::vector<WirePresencePair>&, const FriendSlotLookup& slotOf);
    // The text after "[live] полка ← ": "slot:name/mode" per occupied slot, or "пусто".
    static std::string shelfSummary(const std::vector<CardState>& states, const std::set<int64_t>& occupied);

private:
    GraphReconciler(std::shared_ptr<ApiClient> api, std::shared_ptr<IdentityMap> identity,
        std::shared_ptr<ShelfPeople> people, int64_t cardCount, core::LogSink log);

    void refreshRoster();
    void refreshPresence();
    static core::Task<void> fetchRoster(std::weak_ptr<GraphReconciler>, std::shared_ptr<ApiClient>);
    static core::Task<void> fetchPresence(std::weak_ptr<GraphReconciler>, std::shared_ptr<ApiClient>);
    void finishRoster(NetResult<WireRoster>);
    void finishPresence(NetResult<WirePresenceSnapshotREST>);
    void ingestRoster(const WireRoster&);
    void ingestPresence(const std::vector<WirePresenceItem>&);
    void rebuild();
    void pushPairs();

    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<IdentityMap> m_identity;
    std::shared_ptr<ShelfPeople> m_people;
    int64_t m_cardCount;
    core::LogSink m_log;
    std::map<core::Uuid, std::string> m_names;
    std::map<core::Uuid, WirePresenceItem> m_presence;
    std::vector<core::Uuid> m_circleOrder;
    std::vector<WirePresencePair> m_pairs;
    // Both fetches are due on the first tick.
    double m_rosterAcc { std::numeric_limits<double>::max() };
    double m_presenceAcc { std::numeric_limits<double>::max() };
    bool m_rosterInFlight { false };
    bool m_presenceInFlight { false };
    bool m_loggedRosterErr { false };
    bool m_loggedPresenceErr { false };
    bool m_pendingRosterRefetch { false };
    bool m_rosterLoadedOnce { false };
    std::set<core::Uuid> m_bots;
};

} // namespace vidar
