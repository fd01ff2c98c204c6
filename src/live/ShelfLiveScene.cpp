/*
 * Carries calls in both directions between the live side and the shelf view. Commands going to the
 * view lock the weak pointer for the length of one call and then pass their arguments on. Owner
 * actions coming back travel through small lambdas that connectOwnerActions puts into the view's
 * callbacks, and those lambdas hold this object weakly as well, so neither side keeps the other
 * alive. The object has to come from create, and connectOwnerActions has to be called on it
 * separately, before owner actions get through.
 */
#include "live/ShelfLiveScene.h"

namespace vidar {

namespace {

// A shelf-view callback that hands its arguments to the live side's callback of the same name, as long as
// the live side's scene exists and the callback is bound.
template <typename... Args>
std::function<void(Args...)> forward(
    std::weak_ptr<ShelfLiveScene> weak, std::function<void(Args...)> LiveScene::*callback)
{
    // The lambda stores which callback to use, not its present value. The callback is looked up
    // again at each call, so it may be bound, replaced or cleared after the shelf view was
    // connected.
    return [weak, callback](Args... args) {
        auto self = weak.lock();
        // An action that comes after this object is gone is dropped without a sign to the shelf
        // view. While the call runs, the locked pointer keeps the object alive.
        if (!self)
            return;
        // A pointer to a member of LiveScene applied to the derived object reads the callback
        // inherited from the base. Calling an empty std::function would throw, hence the test that
        // follows.
        const auto& bound = (*self).*callback;
        if (bound)
            bound(args...);
    };
}

} // namespace

std::shared_ptr<ShelfLiveScene> ShelfLiveScene::create(std::weak_ptr<ShelfSceneView> scene)
{
    // The constructor is private, which rules out std::make_shared here. Ownership by a shared_ptr
    // must exist before connectOwnerActions runs, because weak_from_this gives an empty pointer
    // without it.
    return std::shared_ptr<ShelfLiveScene>(new ShelfLiveScene(std::move(scene)));
}

ShelfLiveScene::ShelfLiveScene(std::weak_ptr<ShelfSceneView> scene)
    : m_scene(std::move(scene))
{
}

// Kept apart from construction because inside the constructor weak_from_this would still be empty,
// and each forwarder built from it would drop its calls.
void ShelfLiveScene::connectOwnerActions()
{
    // With the shelf view already gone there is nothing to connect, and a later call is needed if
    // connecting is still wanted for another object.
    auto scene = m_scene.lock();
    if (!scene)
        return;
    // A shared pointer in these lambdas would let the shelf view's callbacks keep this object
    // alive for as long as the view exists.
    const std::weak_ptr<ShelfLiveScene> weak = weak_from_this();
    // The argument types are deduced from the LiveScene member, so a shelf-view callback with an
    // incompatible signature fails to compile. A new owner action needs its own line in this list;
    // without one it never reaches the live side.
    scene->onReplyReaction = forward(weak, &LiveScene::onReplyReaction);
    scene->onSendGesture = forward(weak, &LiveScene::onSendGesture);
    scene->onSendBubble = forward(weak, &LiveScene::onSendBubble);
    scene->onSawDurableEvents = forward(weak, &LiveScene::onSawDurableEvents);
    scene->onOwnerProfileChanged = forward(weak, &LiveScene::onOwnerProfileChanged);
    scene->onSaveAppearance = forward(weak, &LiveScene::onSaveAppearance);
    scene->onInviteCandidate = forward(weak, &LiveScene::onInviteCandidate);
    scene->onCancelCandidate = forward(weak, &LiveScene::onCancelCandidate);
    scene->onQueryFriends = forward(weak, &LiveScene::onQueryFriends);
    scene->onAcceptFriendRequest = forward(weak, &LiveScene::onAcceptFriendRequest);
    scene->onDeclineFriendRequest = forward(weak, &LiveScene::onDeclineFriendRequest);
    scene->onUnfriend = forward(weak, &LiveScene::onUnfriend);
    scene->onBlock = forward(weak, &LiveScene::onBlock);
    scene->onSetFriendOnShelf = forward(weak, &LiveScene::onSetFriendOnShelf);
    scene->onOutsideAppearanceNeeded = forward(weak, &LiveScene::onOutsideAppearanceNeeded);
    scene->onRequestTogether = forward(weak, &LiveScene::onRequestTogether);
    scene->onCreateRoom = forward(weak, &LiveScene::onCreateRoom);
    scene->onInviteMoreToRoom = forward(weak, &LiveScene::onInviteMoreToRoom);
    scene->onJoinRoom = forward(weak, &LiveScene::onJoinRoom);
    scene->onKnockRoom = forward(weak, &LiveScene::onKnockRoom);
    scene->onAcceptIncomingTogether = forward(weak, &LiveScene::onAcceptIncomingTogether);
    scene->onDeclineIncomingTogether = forward(weak, &LiveScene::onDeclineIncomingTogether);
    scene->onCancelTogether = forward(weak, &LiveScene::onCancelTogether);
    scene->onLeaveTogether = forward(weak, &LiveScene::onLeaveTogether);
    scene->onSendRoomReaction = forward(weak, &LiveScene::onSendRoomReaction);
    scene->onSendRoomGesture = forward(weak, &LiveScene::onSendRoomGesture);
    scene->onSendRoomBubble = forward(weak, &LiveScene::onSendRoomBubble);
}

std::shared_ptr<HistoryLog> ShelfLiveScene::history() const
{
    auto scene = m_scene.lock();
    // Null once the shelf view is gone, so callers have to test the result before using the log.
    return scene ? scene->history() : nullptr;
}

bool ShelfLiveScene::showNewSlot(
    const core::Uuid& userId, std::optional<core::Uuid> eventId, HistoryEntry::Kind kind, Date at, bool quiet)
{
    auto scene = m_scene.lock();
    // False has two meanings the caller can't tell apart: the shelf view is gone, or it refused
    // the slot. The short circuit also means that kind is moved from only when the view is there
    // to take it.
    return scene && scene->showNewSlot(userId, eventId, std::move(kind), at, quiet);
}

bool ShelfLiveScene::restoreOwnerRoom(TogetherActivity activity, const std::optional<std::string>& topic,
    bool openDoor, const std::vector<int64_t>& members, const std::vector<int64_t>& invited,
    std::optional<Date> startedAt)
{
    auto scene = m_scene.lock();
    // As with showNewSlot, a missing shelf view gives the same false as a refusal by the view.
    return scene && scene->restoreOwnerRoom(activity, topic, openDoor, members, invited, startedAt);
}

// Written out by hand because the shelf view's operation has a different name, which the
// forwarding macro below can't express.
void ShelfLiveScene::endTogether()
{
    if (auto scene = m_scene.lock())
        scene->endTogetherFromServer();
}

// Every other operation goes to the shelf view's operation of the same name, unchanged.
#define VIDAR_FORWARD(name, params, args)                                                                    \
    void ShelfLiveScene::name params                                                                         \
    {                                                                                                        \
        if (auto scene = m_scene.lock())                                                                     \
            scene->name args;                                                                                \
    }

// Parameters and arguments are each wrapped in parentheses so that their commas stay inside one
// macro argument: (slot, emoji) becomes scene->receiveReaction(slot, emoji). The macro fits only
// commands that return void; an operation with an answer needs its own body, like showNewSlot.
// By-value arguments that are costly to copy are moved in the argument list.
VIDAR_FORWARD(closeInvitePanel, (), ())
VIDAR_FORWARD(closeInviteJoin, (), ())
VIDAR_FORWARD(setPendingDurable,
    (const core::Uuid& id, std::optional<int64_t> seq, std::optional<core::Uuid> friendUserId),
    (id, seq, friendUserId))
VIDAR_FORWARD(receiveReaction, (int64_t slot, const std::string& emoji), (slot, emoji))
VIDAR_FORWARD(receiveGesture, (int64_t slot, PingGesture gesture), (slot, gesture))
VIDAR_FORWARD(receiveBubble, (int64_t slot, const std::string& text), (slot, text))
VIDAR_FORWARD(receiveAppeared, (int64_t slot), (slot))
VIDAR_FORWARD(ingestDurableEvent,
    (const core::Uuid& id, std::optional<int64_t> seq, std::optional<int64_t> slot,
        std::optional<core::Uuid> friendUserId, const std::string& name, bool mine,
        std::optional<Date> readAt, Date ts, HistoryEntry::Kind kind, std::optional<std::string> gestureRaw),
    (id, seq, slot, friendUserId, name, mine, readAt, ts, std::move(kind), std::move(gestureRaw)))
VIDAR_FORWARD(ingestStatusChange,
    (const core::Uuid& id, std::optional<int64_t> seq, std::optional<int64_t> slot,
        std::optional<core::Uuid> friendUserId, const std::string& name, std::optional<Date> readAt, Date ts,
        HistoryEntry::Kind kind),
    (id, seq, slot, friendUserId, name, readAt, ts, std::move(kind)))
VIDAR_FORWARD(clearSentLane, (int64_t slot), (slot))
VIDAR_FORWARD(setWaitingForInvite, (bool waiting, const std::optional<std::string>& name), (waiting, name))
VIDAR_FORWARD(showCreatedInvite, (const std::string& url, const std::string& code, const std::string& scope),
    (url, code, scope))
VIDAR_FORWARD(showInviteJoinError, (const std::string& message), (message))
VIDAR_FORWARD(showInviteScreen,
    (const std::string& name, const OwnerAppearance& appearance, const std::string& scope),
    (name, appearance, scope))
VIDAR_FORWARD(showNotice, (const std::string& text), (text))
VIDAR_FORWARD(announceListFriend, (const std::string& handle), (handle))
VIDAR_FORWARD(receiveFriendInvite, (const ShelfSceneView::IncomingInvite& invite), (invite))
VIDAR_FORWARD(declineIncomingFriend, (int64_t id), (id))
VIDAR_FORWARD(
    setFriendCandidates, (const std::vector<ShelfSceneView::FriendCandidate>& candidates), (candidates))
VIDAR_FORWARD(receiveTogetherInvite, (int64_t from, TogetherActivity activity), (from, activity))
VIDAR_FORWARD(acceptTogether, (int64_t friendSlot, TogetherActivity activity, std::optional<Date> startedAt),
    (friendSlot, activity, startedAt))
VIDAR_FORWARD(declineTogether, (int64_t friendSlot), (friendSlot))
VIDAR_FORWARD(clearIncomingTogether, (int64_t from), (from))
VIDAR_FORWARD(roomGuestJoined, (int64_t slot), (slot))
VIDAR_FORWARD(roomGuestLeft, (int64_t slot), (slot))
VIDAR_FORWARD(receiveRoomKnock, (int64_t from, const std::optional<std::string>& topic), (from, topic))
VIDAR_FORWARD(receiveInRoomReaction, (int64_t from, const std::string& emoji), (from, emoji))
VIDAR_FORWARD(receiveInRoomGesture, (int64_t from, PingGesture gesture), (from, gesture))
VIDAR_FORWARD(receiveInRoomBubble, (int64_t from, const std::string& text), (from, text))

#undef VIDAR_FORWARD

} // namespace vidar
