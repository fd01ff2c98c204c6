// The live transport: the start sequence that builds the live object graph once, the shelf's bindings to it,
// and the realtime channel's handlers and providers.
#include "live/FriendGraphCoordinator.h"
#include "live/GraphReconciler.h"
#include "live/IdentityMap.h"
#include "live/InboxDispatcher.h"
#include "live/LiveLifeAdapter.h"
#include "live/LiveScene.h"
#include "live/OutboundSender.h"
#include "live/OwnerSync.h"
#include "live/PresenceHeartbeat.h"
#include "live/ShelfLiveScene.h"
#include "live/TogetherCoordinator.h"
#include "model/ShelfPeople.h"
#include "model/UserProfileStore.h"
#include "net/EventCursorStore.h"
#include "net/RealtimeTransport.h"

namespace vidar {

namespace {

// A shelf callback that reaches `target` only while it exists.
template <typename Target, typename... Args, typename Call>
std::function<void(Args...)> weakly(const std::shared_ptr<Target>& target, Call call)
{
    return [weak = std::weak_ptr<Target>(target), call](Args... args) {
        if (auto self = weak.lock())
            call(*self, args...);
    };
}

std::string channelList(const std::vector<std::string>& channels)
{
    std::string text = "[";
    for (size_t i = 0; i < channels.size(); ++i) {
        if (i)
            text += ", ";
        text += "\"" + channels[i] + "\"";
    }
    return text + "]";
}

core::Task<std::optional<std::string>> currentToken(std::shared_ptr<SessionManager> session)
{
    co_return session->currentAccess();
}

core::Task<bool> refreshToken(std::shared_ptr<SessionManager> session)
{
    co_return co_await session->refresh();
}

core::Task<std::int64_t> cursorValue(std::shared_ptr<EventCursorStore> cursor)
{
    co_return cursor->cursor();
}

core::Task<void> relogin(std::shared_ptr<SessionManager> session, std::weak_ptr<LiveLifeAdapter> adapter)
{
    const bool ok = co_await session->forceRelogin();
    if (ok)
        co_return;
    if (auto self = adapter.lock(); self && self->onNeedsLogin)
        self->onNeedsLogin();
}

} // namespace

void LiveLifeAdapter::startLiveTransport()
{
    if (m_transportStarted)
        return;
    m_transportStarted = true;
    if (m_profileRetry)
        m_profileRetry->cancel();

    openInbox();
    // The shelf may have gone while the steps above ran; without it nothing is bound.
    if (auto scene = m_scene.lock())
        bindCoordinators(*scene);
    openRealtime();

    log("[live] транспорт поднят: ws=" + m_config.wsURL.redacted() + " + heartbeat");
    runDebugTriggers();
}

// The identity map, the roster reconciler, the inbox cursor and its dispatcher.
void LiveLifeAdapter::openInbox()
{
    auto identityURL = m_config.persistFileURL("identity.json");
    if (!identityURL)
        identityURL = IdentityMap::defaultStorageURL();
    m_identity = std::make_shared<IdentityMap>(m_cardCount, identityURL, m_log);

    auto scene = m_scene.lock();
    m_graph = scene ? GraphReconciler::create(m_api, m_identity, m_people, m_cardCount, m_log) : nullptr;

    auto cursorURL = m_config.persistFileURL("inbox-cursor.json");
    if (!cursorURL)
        cursorURL = EventCursorStore::defaultStorageURL();
    m_cursor = EventCursorStore::create(cursorURL, m_log);
    // The history is what the events leave behind: it reaches the disk before the cursor passes them.
    m_cursor->setWriteGate([weakScene = m_scene] {
        auto shelf = weakScene.lock();
        return !shelf || shelf->history()->saveIfPending();
    });

    if (scene) {
        const std::weak_ptr<GraphReconciler> graph = m_graph;
        auto nameFor = [graph](const core::Uuid& id) -> std::string {
            if (auto reconciler = graph.lock())
                if (auto name = reconciler->name(id))
                    return *name;
            return "друг";
        };
        auto refresh = [graph] {
            if (auto reconciler = graph.lock())
                reconciler->requestRosterRefresh();
        };
        m_dispatcher = InboxDispatcher::create(m_api, m_cursor, m_identity, m_scene, m_people,
            std::move(nameFor), std::move(refresh), InboxDispatcher::Options { .log = m_log, .now = {} });
    } else {
        m_dispatcher = nullptr;
    }
    if (m_dispatcher && m_dispatcher->ownerAway() != m_pendingOwnerAway) {
        m_dispatcher->setOwnerAway(m_pendingOwnerAway);
        if (m_pendingOwnerAway)
            log(kOwnerAwayLine);
    }
}

// The coordinators that act for the shelf: the outbound sender, together, the friend graph and the
// owner's sync, each bound to the shelf's callbacks.
void LiveLifeAdapter::bindCoordinators(LiveScene& scene)
{
    const std::weak_ptr<LiveScene> weakScene = m_scene;
    m_outbound = OutboundSender::create(
        m_api, m_identity,
        [weakScene](std::int64_t slot) {
            if (auto shelf = weakScene.lock())
                shelf->clearSentLane(slot);
        },
        m_log);
    bindShelf(scene);

    m_together = TogetherCoordinator::create(m_api, m_identity, m_scene, m_people, m_ownerAccountId, m_log);
    if (m_dispatcher)
        m_dispatcher->setTogether(m_together);
    m_people->setServerAuthoritativeTogether(true);
    bindTogether(scene);
    if (m_graph) {
        m_graph->onRosterLoaded = [together = std::weak_ptr(m_together)] {
            if (auto coordinator = together.lock())
                coordinator->reconcile();
        };
    }

    const std::weak_ptr<GraphReconciler> graph = m_graph;
    m_friends = FriendGraphCoordinator::create(
        m_api, m_identity, m_scene, m_people, m_cardCount,
        [graph] {
            if (auto reconciler = graph.lock())
                reconciler->requestRosterRefresh();
        },
        m_log);
    m_people->setServerAuthoritativeFriends(true);
    if (m_graph) {
        m_graph->onRoster = [friends = std::weak_ptr(m_friends)](const WireRoster& roster) {
            if (auto coordinator = friends.lock())
                coordinator->ingest(roster);
        };
    }
    FriendGraphCoordinator::bindShelf(scene, m_friends);

    m_ownerSync = OwnerSync::create(m_api, OwnerSync::kDebounce, m_log);
    m_ownerSync->seed(m_profileStore.data(), m_lastServerNowStatus, m_lastServerHandle);
    scene.onOwnerProfileChanged
        = [weak = weak_from_this(), sync = std::weak_ptr(m_ownerSync)](const OwnerProfileData& profile) {
              auto self = weak.lock();
              if (!self || !self->persisting())
                  return;
              self->m_profileStore.saveProfile(profile);
              if (auto owner = sync.lock())
                  owner->profileChanged(profile);
          };
    scene.onSaveAppearance = [sync = std::weak_ptr(m_ownerSync)](const OwnerAppearance& look) {
        if (auto owner = sync.lock())
            owner->appearanceChanged(look);
    };
    // The shelf view itself reports to these callbacks only from here on; until now the shell's own
    // bindings served it.
    if (m_ownedScene)
        m_ownedScene->connectOwnerActions();
}

// The realtime channel with its handlers and the presence heartbeat; the roster is asked for at once.
void LiveLifeAdapter::openRealtime()
{
    auto handlers = makeHandlers();
    auto providers = makeProviders();

    if (m_graph)
        m_graph->requestRosterRefresh();

    auto realtime = m_dependencies.realtime;
    if (!realtime)
        realtime = std::make_shared<BeastRealtimeTransport>();
    m_ws = WebSocketClient::create(m_config.wsURL, std::move(realtime), std::move(handlers),
        std::move(providers), WebSocketClient::Options { .random = {}, .log = m_log });
    m_ws->start();

    m_heartbeat = PresenceHeartbeat::create(m_api,
        m_dependencies.sensor ? *m_dependencies.sensor : OwnerPresenceSensor(nullptr, nullptr),
        PresenceHeartbeat::Dependencies { .log = m_log });
    m_heartbeat->setOwnerMood(m_ownerMood);
}

void LiveLifeAdapter::bindShelf(LiveScene& scene)
{
    using Sender = OutboundSender;
    scene.onReplyReaction = weakly<Sender, int64_t, const std::string&>(m_outbound,
        [](Sender& out, int64_t slot, const std::string& emoji) { out.sendReaction(slot, emoji); });
    scene.onSendGesture = weakly<Sender, int64_t, PingGesture>(
        m_outbound, [](Sender& out, int64_t slot, PingGesture gesture) { out.sendGesture(slot, gesture); });
    scene.onSendBubble = weakly<Sender, int64_t, const std::string&>(
        m_outbound, [](Sender& out, int64_t slot, const std::string& text) { out.sendBubble(slot, text); });
    scene.onSawDurableEvents = weakly<Sender, const std::vector<core::Uuid>&>(
        m_outbound, [](Sender& out, const std::vector<core::Uuid>& ids) { out.markSeen(ids); });
}

void LiveLifeAdapter::bindTogether(LiveScene& scene)
{
    using T = TogetherCoordinator;
    using Text = const std::string&;
    using RoomId = const std::optional<std::string>&;
    scene.onRequestTogether = weakly<T, int64_t, TogetherActivity>(m_together,
        [](T& together, int64_t slot, TogetherActivity activity) { together.invite(slot, activity); });
    scene.onJoinRoom = weakly<T, RoomId>(m_together, [](T& together, RoomId roomId) {
        if (roomId)
            together.join(*roomId);
    });
    scene.onInviteMoreToRoom = weakly<T, const std::vector<int64_t>&>(
        m_together, [](T& together, const std::vector<int64_t>& slots) { together.inviteMore(slots); });
    scene.onKnockRoom = weakly<T, RoomId>(m_together, [](T& together, RoomId roomId) {
        if (roomId)
            together.knock(*roomId);
    });
    scene.onCreateRoom
        = weakly<T, TogetherActivity, const std::optional<std::string>&, const std::vector<int64_t>&, bool>(
            m_together,
            [](T& together, TogetherActivity activity, const std::optional<std::string>& topic,
                const std::vector<int64_t>& invite,
                bool openDoor) { together.createRoom(activity, topic, invite, openDoor); });
    scene.onSendRoomReaction
        = weakly<T, Text>(m_together, [](T& together, Text emoji) { together.sendInRoomReaction(emoji); });
    scene.onSendRoomGesture = weakly<T, PingGesture>(
        m_together, [](T& together, PingGesture gesture) { together.sendInRoomGesture(gesture); });
    scene.onSendRoomBubble
        = weakly<T, Text>(m_together, [](T& together, Text text) { together.sendInRoomBubble(text); });
    scene.onAcceptIncomingTogether
        = weakly<T, int64_t>(m_together, [](T& together, int64_t slot) { together.acceptIncoming(slot); });
    scene.onDeclineIncomingTogether
        = weakly<T, int64_t>(m_together, [](T& together, int64_t slot) { together.declineIncoming(slot); });
    scene.onCancelTogether
        = weakly<T, int64_t>(m_together, [](T& together, int64_t slot) { together.cancelOutgoing(slot); });
    scene.onLeaveTogether = weakly<T>(m_together, [](T& together) { together.leaveActive(); });

    // The channel follows exactly the room the owner is in; asked before the channel exists, nothing.
    const std::weak_ptr<LiveLifeAdapter> weak = weak_from_this();
    m_together->onWatchRoom = [weak](const std::string& roomId) {
        if (auto self = weak.lock(); self && self->m_ws)
            self->m_ws->watch(roomId);
    };
    m_together->onUnwatchRoom = [weak](const std::string& roomId) {
        if (auto self = weak.lock(); self && self->m_ws)
            self->m_ws->unwatch(roomId);
    };
}

WebSocketClient::Handlers LiveLifeAdapter::makeHandlers()
{
    // The client calls these on the main thread, one frame at a time in arrival order, so inbox frames reach
    // the dispatcher's queue in order without a hop of their own.
    const std::weak_ptr<LiveLifeAdapter> weak = weak_from_this();
    const std::weak_ptr<GraphReconciler> graph = m_graph;
    const std::weak_ptr<InboxDispatcher> dispatcher = m_dispatcher;
    auto log = m_log;
    WebSocketClient::Handlers handlers;
    handlers.onReady = [log](const WireReady& ready) {
        log("[live] ws ready — channels=" + channelList(ready.channels) + " circle=" + ready.circleId);
    };
    handlers.onPresenceSnapshot = [log, graph](const std::vector<WirePresenceItem>& items) {
        log("[live] presenceSnapshot: " + std::to_string(items.size()) + " друзей в круге");
        if (auto reconciler = graph.lock())
            reconciler->applyPresenceSnapshot(items);
    };
    handlers.onPairsSnapshot = [log, graph](const std::vector<WirePresencePair>& pairs) {
        log("[live] pairsSnapshot: " + std::to_string(pairs.size()) + " пар в круге");
        if (auto reconciler = graph.lock())
            reconciler->applyPairsSnapshot(pairs);
    };
    handlers.onInboxFrame = [dispatcher](const WireEnvelope& envelope, bool live) {
        if (auto inbox = dispatcher.lock())
            inbox->yield(InboxDispatcher::StreamItem::frame(envelope, live));
    };
    handlers.onRoomEvent = [weak](const std::string& type, const WireInRoomEvent& event) {
        if (auto self = weak.lock())
            self->projectRoomEvent(type, event);
    };
    handlers.onResumeComplete = [log, weak](std::int64_t upToSeq) {
        log("[live] resumeComplete upToSeq=" + std::to_string(upToSeq));
        // What happened to the owner's rooms while the channel was down comes from the server's list.
        core::MainQueue::main().async([weak] {
            if (auto self = weak.lock(); self && self->m_together)
                self->m_together->reconcile();
        });
    };
    handlers.onBackfillNeeded = [dispatcher](std::int64_t sinceSeq) {
        if (auto inbox = dispatcher.lock())
            inbox->yield(InboxDispatcher::StreamItem::backfill(sinceSeq));
    };
    // A message too large to read may have been an inbox event: the inbox is fetched from the cursor on.
    handlers.onFrameDropped = [dispatcher](std::uint64_t) {
        if (auto inbox = dispatcher.lock())
            inbox->yield(InboxDispatcher::StreamItem::gap());
    };
    return handlers;
}

WebSocketClient::Providers LiveLifeAdapter::makeProviders()
{
    WebSocketClient::Providers providers;
    providers.token = [session = m_session] { return currentToken(session); };
    providers.refresh = [session = m_session] { return refreshToken(session); };
    providers.resumeCursor = [cursor = m_cursor] { return cursorValue(cursor); };
    providers.relogin = [session = m_session, weak = weak_from_this()] { return relogin(session, weak); };
    return providers;
}

void LiveLifeAdapter::projectRoomEvent(const std::string& type, const WireInRoomEvent& event)
{
    if (!m_scene.lock() || !m_identity || !m_together)
        return;
    m_together->projectInRoom(type, event);
}

} // namespace vidar
