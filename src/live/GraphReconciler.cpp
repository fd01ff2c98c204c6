/*
 * Turns roster and presence answers into what the shelf shows. Polled answers and pushed presence
 * snapshots end in the same steps: an ingest function stores the wire data under user ids, then a
 * rebuild translates those ids into slots through the identity map and writes the result into the
 * shelf's people. A roster has to seat the identity map before the rebuild, since slots, names and
 * pairs are all looked up through the seats of that moment. A failed fetch changes none of the
 * stored data, so the shelf keeps its last good picture.
 */
#include "live/GraphReconciler.h"

#include "live/BackendMapping.h"
#include "live/IdentityMap.h"
#include "live/PeerText.h"
#include "live/ServerTime.h"
#include "model/AppCategory.h"
#include "model/Mood.h"
#include "model/TogetherActivity.h"

namespace vidar {

namespace {

constexpr auto kFriendFallbackName = "друг";

struct ModeLook {
    VitalMode mode;
    double dim;
};

// Maps the server's mode word to a look. Any word not listed, "away" included, falls through to
// dozing at 0.45, the same look buildStates gives a seated friend without presence, so an unknown
// mode never leaves a card without a look.
ModeLook modeLook(const std::string& mode)
{
    if (mode == "active")
        return { VitalMode::awake(1.0), 0 };
    if (mode == "idle")
        return { VitalMode::awake(0.7), 0 };
    if (mode == "night")
        return { VitalMode::night(), 1.0 };
    return { VitalMode::dozing(), 0.45 };
}

// Goes back from a look to a word for the log line. The 0.9 threshold separates the two awake
// energies modeLook hands out: 1.0 reads "active", 0.7 reads "idle".
std::string modeWord(const VitalMode& mode)
{
    switch (mode.kind()) {
    case VitalMode::Kind::awake:
        return mode.energy() >= 0.9 ? "active" : "idle";
    case VitalMode::Kind::dozing:
        return "away";
    case VitalMode::Kind::night:
        return "night";
    }
    return "away";
}

} // namespace

std::shared_ptr<GraphReconciler> GraphReconciler::create(std::shared_ptr<ApiClient> api,
    std::shared_ptr<IdentityMap> identity, std::shared_ptr<ShelfPeople> people, int64_t cardCount,
    core::LogSink log)
{
    // The constructor is private, so std::make_shared cannot reach it. The object must live in a
    // shared_ptr, because the fetches take weak_from_this() and finishRoster calls
    // shared_from_this().
    return std::shared_ptr<GraphReconciler>(new GraphReconciler(
        std::move(api), std::move(identity), std::move(people), cardCount, std::move(log)));
}

GraphReconciler::GraphReconciler(std::shared_ptr<ApiClient> api, std::shared_ptr<IdentityMap> identity,
    std::shared_ptr<ShelfPeople> people, int64_t cardCount, core::LogSink log)
    : m_api(std::move(api))
    , m_identity(std::move(identity))
    , m_people(std::move(people))
    , m_cardCount(std::max<int64_t>(cardCount, 0))
    , m_log(std::move(log))
{
}

void GraphReconciler::advance(double seconds)
{
    // The accumulators keep counting while a request is out, so one that outlasts its cadence is followed
    // by the next on the first tick after it ends.
    m_rosterAcc += seconds;
    m_presenceAcc += seconds;
    // The accumulator restarts from zero instead of losing one cadence, so a long stall is
    // followed by one fetch and not a burst: after 130 s away a single roster request goes out,
    // not two.
    if (m_rosterAcc >= kRosterCadence && !m_rosterInFlight) {
        m_rosterAcc = 0;
        m_rosterInFlight = true;
        refreshRoster();
    }
    if (m_presenceAcc >= kPresenceCadence && !m_presenceInFlight) {
        m_presenceAcc = 0;
        m_presenceInFlight = true;
        refreshPresence();
    }
}

void GraphReconciler::requestRosterRefresh()
{
    // Only a flag is kept, so several requests during one fetch fold into one refetch, which
    // finishRoster starts.
    if (m_rosterInFlight) {
        m_pendingRosterRefetch = true;
        return;
    }
    m_rosterAcc = 0;
    m_rosterInFlight = true;
    refreshRoster();
}

void GraphReconciler::applyPresenceSnapshot(const std::vector<WirePresenceItem>& items)
{
    ingestPresence(items);
    rebuild();
}

void GraphReconciler::applyPairsSnapshot(const std::vector<WirePresencePair>& pairs)
{
    // The pairs are kept by user id, so a later rebuild can place them again after the seats have
    // changed; the card states need no rebuild here.
    m_pairs = pairs;
    pushPairs();
}

std::optional<std::string> GraphReconciler::name(const core::Uuid& friendId) const
{
    auto found = m_names.find(friendId);
    if (found == m_names.end())
        return std::nullopt;
    return found->second;
}

void GraphReconciler::refreshRoster()
{
    fetchRoster(weak_from_this(), m_api).detach();
}

void GraphReconciler::refreshPresence()
{
    fetchPresence(weak_from_this(), m_api).detach();
}

core::Task<void> GraphReconciler::fetchRoster(
    std::weak_ptr<GraphReconciler> weak, std::shared_ptr<ApiClient> api)
{
    // The coroutine holds its own reference to the client and only a weak one to the reconciler.
    // The request can therefore finish after the reconciler is gone, and its answer is then
    // dropped.
    auto result = co_await api->getRoster();
    if (auto self = weak.lock())
        self->finishRoster(std::move(result));
}

core::Task<void> GraphReconciler::fetchPresence(
    std::weak_ptr<GraphReconciler> weak, std::shared_ptr<ApiClient> api)
{
    auto result = co_await api->getPresence();
    if (auto self = weak.lock())
        self->finishPresence(std::move(result));
}

void GraphReconciler::finishRoster(NetResult<WireRoster> result)
{
    // The callbacks may drop the last other reference to the reconciler.
    auto self = shared_from_this();
    if (result) {
        // The seats and cards are brought up to date before the callbacks run, so a listener that
        // looks up a slot sees this roster. The in-flight flag is still set during the callbacks:
        // a refresh asked from inside one is queued and starts below, instead of running beside
        // this fetch.
        ingestRoster(*result);
        rebuild();
        if (onRoster)
            onRoster(*result);
        m_loggedRosterErr = false;
        if (!m_rosterLoadedOnce) {
            m_rosterLoadedOnce = true;
            if (onRosterLoaded)
                onRosterLoaded();
        }
    } else if (!m_loggedRosterErr) {
        // One line per run of failures; the next success rearms it.
        m_log("[live] GET /friends: " + result.error().description());
        m_loggedRosterErr = true;
    }
    m_rosterInFlight = false;
    // Runs after a failure too, so a queued refresh is not lost with the fetch it waited for.
    if (m_pendingRosterRefetch) {
        m_pendingRosterRefetch = false;
        m_rosterAcc = 0;
        m_rosterInFlight = true;
        refreshRoster();
    }
}

void GraphReconciler::finishPresence(NetResult<WirePresenceSnapshotREST> result)
{
    if (result) {
        ingestPresence(result->items);
        // Stored before the rebuild, which pushes the pairs as its last step.
        m_pairs = result->pairs;
        rebuild();
        m_loggedPresenceErr = false;
    } else if (!m_loggedPresenceErr) {
        m_log("[live] GET /presence: " + result.error().description());
        m_loggedPresenceErr = true;
    }
    m_presenceInFlight = false;
}

void GraphReconciler::ingestRoster(const WireRoster& roster)
{
    // Keeps the whole circle in server order, even members beyond the shelf size; reconcile picks
    // who gets a seat.
    m_circleOrder.clear();
    for (const auto& card : roster.items) {
        if (!card.inCircle)
            continue;
        if (auto id = core::parseUuid(card.friendId))
            m_circleOrder.push_back(*id);
    }
    m_identity->reconcile(m_circleOrder);
    for (const auto& card : roster.items) {
        auto id = core::parseUuid(card.friendId);
        if (!id)
            continue;
        if (card.displayName && !card.displayName->empty()) {
            // The clamp works on this copy, so the comparison sets the cut name against the stored
            // cut name. Comparing the uncut text would log the same friend with every roster.
            std::string name = *card.displayName;
            // Said once, when the name comes; the roster comes again and again.
            if (PeerText::clamp(name, PeerText::kNameLimit) && m_names[*id] != name)
                m_log("[live] имя друга " + core::uppercaseString(*id) + " длиннее допустимого — обрезано");
            m_names[*id] = std::move(name);
        } else if (card.handle && !card.handle->empty())
            m_names[*id] = *card.handle;
        else
            m_names[*id] = kFriendFallbackName;
        // A missing flag counts as false, and erasing lets a friend stop being marked when a later
        // roster no longer says so.
        if (card.bot.value_or(false))
            m_bots.insert(*id);
        else
            m_bots.erase(*id);
    }
}

void GraphReconciler::ingestPresence(const std::vector<WirePresenceItem>& items)
{
    // A snapshot replaces the previous one whole: a friend it leaves out has no presence any more
    // and is drawn dozing. If an id comes twice, the later item wins.
    std::map<core::Uuid, WirePresenceItem> presence;
    for (const auto& item : items) {
        if (auto id = core::parseUuid(item.friendId))
            presence.insert_or_assign(*id, item);
    }
    m_presence = std::move(presence);
}

void GraphReconciler::rebuild()
{
    const auto states = buildStates(
        m_cardCount, [this](int64_t slot) { return m_identity->uuid(slot); }, m_names, m_presence, m_bots);
    const auto occupied = m_identity->occupiedSlots();
    // An empty set, never none: none would show every slot as present.
    m_people->setPresentSlots(occupied);
    // The index in this vector is the slot number, so a free slot has to stay in it as an empty
    // entry.
    std::vector<std::optional<core::Uuid>> ids;
    ids.reserve(static_cast<size_t>(m_cardCount));
    for (int64_t slot = 0; slot < m_cardCount; ++slot)
        ids.push_back(m_identity->uuid(slot));
    m_people->applyFriendIds(ids, m_circleOrder);
    m_people->apply(states);
    pushPairs();
    m_log("[live] полка ← " + shelfSummary(states, occupied));
}

void GraphReconciler::pushPairs()
{
    m_people->applyRemotePairs(
        mapPairs(m_pairs, [this](const core::Uuid& id) { return m_identity->slot(id); }));
}

std::vector<CardState> GraphReconciler::buildStates(int64_t cardCount, const SlotLookup& slotUUID,
    const std::map<core::Uuid, std::string>& names, const std::map<core::Uuid, WirePresenceItem>& presence,
    const std::set<core::Uuid>& bots)
{
    std::vector<CardState> states;
    states.reserve(static_cast<size_t>(std::max<int64_t>(cardCount, 0)));
    for (int64_t slot = 0; slot < cardCount; ++slot) {
        const auto id = slotUUID(slot);
        // The free-slot state keeps later states at their own slot index; skipping it would shift
        // each following friend by one card.
        if (!id) {
            states.push_back({ .name = "", .mode = VitalMode::dozing(), .dim = 0.7 });
            continue;
        }
        auto named = names.find(*id);
        std::string name = named != names.end() ? named->second : kFriendFallbackName;
        const bool isBot = bots.contains(*id);
        auto item = presence.find(*id);
        if (item == presence.end()) {
            states.push_back(
                { .name = std::move(name), .mode = VitalMode::dozing(), .dim = 0.45, .isBot = isBot });
            continue;
        }
        const auto& wire = item->second;
        const auto look = modeLook(wire.mode);
        // A category the client does not know becomes none, and the rest of the friend's presence
        // is still shown.
        std::optional<AppCategory> now = wire.now ? AppCategory::fromRawValue(*wire.now) : std::nullopt;
        std::optional<OwnerNowStatus> nowStatus;
        if (wire.nowStatus)
            nowStatus = BackendMapping::ownerNowStatus(*wire.nowStatus);
        std::optional<Date> nowUpdatedAt
            = wire.nowUpdatedAt ? parseServerTime(*wire.nowUpdatedAt) : std::nullopt;
        std::optional<Mood> mood = wire.mood ? Mood::fromRawValue(*wire.mood) : std::nullopt;
        states.push_back({ .name = std::move(name),
            .mode = look.mode,
            .now = now,
            .headphones = wire.music,
            .dim = look.dim,
            .status = wire.status,
            .nowStatus = std::move(nowStatus),
            .nowUpdatedAt = nowUpdatedAt,
            .mood = mood,
            .carriesNowStatus = true,
            .isBot = isBot });
    }
    return states;
}

std::vector<RemoteRoom> GraphReconciler::mapPairs(
    const std::vector<WirePresencePair>& pairs, const FriendSlotLookup& slotOf)
{
    std::vector<RemoteRoom> rooms;
    for (const auto& pair : pairs) {
        auto a = core::parseUuid(pair.a);
        auto b = core::parseUuid(pair.b);
        if (!a || !b)
            continue;
        auto slotA = slotOf(*a);
        auto slotB = slotOf(*b);
        // Equal slots mean the pair names one friend twice, which cannot make a room of two.
        if (!slotA || !slotB || *slotA == *slotB)
            continue;
        auto startedAt = parseServerTime(pair.startedAt);
        if (!startedAt)
            continue;
        rooms.push_back(RemoteRoom {
            .members = { *slotA, *slotB },
            .count = 2,
            .cap = 5,
            .openDoor = false,
            .roomId = std::nullopt,
            .activity = TogetherActivity::fromRawValue(pair.activity),
            .label = pair.label,
            .startedAt = *startedAt,
        });
    }
    return rooms;
}

std::string GraphReconciler::shelfSummary(
    const std::vector<CardState>& states, const std::set<int64_t>& occupied)
{
    std::string summary;
    // The set iterates in ascending order, so the line reads left to right along the shelf, for
    // example "0:друг/active 3:друг/away". The range check keeps an occupied slot without a state
    // from indexing past the end.
    for (int64_t slot : occupied) {
        if (slot < 0 || slot >= static_cast<int64_t>(states.size()))
            continue;
        const auto& state = states[static_cast<size_t>(slot)];
        if (!summary.empty())
            summary += ' ';
        summary += std::to_string(slot) + ":" + (state.name.empty() ? std::string("—") : state.name) + "/"
            + modeWord(state.mode);
    }
    return summary.empty() ? "пусто" : summary;
}

} // namespace vidar
