/*
 * Carries out what the owner does with shared rooms: inviting, creating, joining, knocking,
 * answering, leaving and touching. An action is a plain method that checks local state and starts
 * a detached coroutine, which holds the coordinator by shared pointer until the server has
 * answered. The shelf draws some changes before that answer, so a failure there undoes them
 * through the scene and may add a notice. The coroutines and the plain methods share m_outgoing
 * and m_incoming (slot to room id), m_roomSlot (room id to slot) and m_activeRoom, any of which
 * may change while a request is waiting.
 */
#include "live/IdentityMap.h"
#include "live/TogetherCoordinator.h"
#include "live/TogetherScene.h"

namespace vidar {

namespace {

const std::string kOnlyTheShelf = "«вместе» — только с теми, кто на полке";
const std::string kRoomFull = "комната полна";
const std::string kRoomGone = "этой комнаты уже нет";

// The server's error code; none for a failure that is not the server's answer.
std::optional<std::string> apiCode(const VidarNetError& error)
{
    // An empty optional compares unequal to every code string, so a connection failure matches
    // none of the specific cases below and leads to no notice.
    const ApiError* api = error.apiError();
    return api ? std::optional(api->code) : std::nullopt;
}

// Sends a request whose answer, and whose failure, changes nothing.
template <typename T> core::Task<void> sendAndForget(core::Task<T> request)
{
    // The task was passed by value and so lives in this coroutine's frame; callers may detach the
    // result and go out of scope.
    auto answer = co_await std::move(request);
    (void)answer;
}

} // namespace

std::vector<std::string> TogetherCoordinator::userIds(const std::vector<int64_t>& slots) const
{
    // Slots without a user id are left out, so the result can be shorter than the input and its
    // positions don't match: slots 2, 5, 7 with 5 unknown give two ids.
    std::vector<std::string> ids;
    for (const int64_t slot : slots) {
        if (auto id = m_identity->uuid(slot))
            ids.push_back(core::lowercaseString(*id));
    }
    return ids;
}

std::optional<std::string> TogetherCoordinator::forgetInvitation(
    std::map<int64_t, std::string>& bySlot, int64_t slot)
{
    // Serves both m_outgoing and m_incoming. An unknown slot changes nothing, and the empty result
    // tells the caller that there is no room to report to the server.
    auto room = bySlot.find(slot);
    if (room == bySlot.end())
        return std::nullopt;
    // Moved out before the erase, which destroys the string the iterator points at.
    std::string roomId = std::move(room->second);
    bySlot.erase(room);
    m_roomSlot.erase(roomId);
    return roomId;
}

// ---- A pair request ----

void TogetherCoordinator::invite(int64_t slot, TogetherActivity activity)
{
    const auto friendId = m_identity->uuid(slot);
    if (!friendId) {
        // A free slot or a friend of the off-shelf list: nobody to send it to.
        if (auto scene = m_scene.lock())
            scene->declineTogether(slot);
        return;
    }
    // The shared pointer handed to the coroutine keeps the coordinator alive until the detached
    // request ends.
    sendInvite(shared_from_this(), slot, activity, core::lowercaseString(*friendId)).detach();
}

core::Task<void> TogetherCoordinator::sendInvite(
    std::shared_ptr<TogetherCoordinator> self, int64_t slot, TogetherActivity activity, std::string inviteeId)
{
    const std::string raw(activity.rawValue());
    auto created = co_await self->m_api->createRoom(inviteeId, raw, std::nullopt);
    // Locked only after the answer, so a slow request doesn't hold the scene in memory.
    auto scene = self->m_scene.lock();
    if (!created) {
        self->m_log("[live] POST /rooms: " + created.error().description() + " — откат приглашения");
        if (scene) {
            scene->declineTogether(slot);
            // Other failures take the drawn invitation back without a notice.
            if (apiCode(created.error()) == "not_in_circle")
                scene->showNotice(kOnlyTheShelf);
        }
        co_return;
    }
    const std::string roomId = created->roomId;
    // Without a scene the request counts as withdrawn, and the room just created is cancelled.
    const auto pending = scene ? self->m_people->pendingInvite() : std::nullopt;
    // If slot 3 was asked and the pending invitation now names slot 5, the room for slot 3 is
    // cancelled and slot 5 is left alone.
    if (!pending || pending->friendIndex != slot) {
        // The owner withdrew the request while it was on its way (and may have asked someone else since):
        // the friend must not find an invitation nobody is waiting behind.
        scene.reset();
        // The scene pointer was released just above so that this second wait doesn't keep it
        // alive.
        auto cancel = sendAndForget(self->m_api->cancelRoom(roomId));
        co_await std::move(cancel);
        co_return;
    }
    // Recorded only after the pending check: from here on cancelOutgoing can find the room by its
    // slot.
    self->m_roomSlot[roomId] = slot;
    self->m_outgoing[slot] = roomId;
    self->m_log("[live] together: приглашён slot=" + std::to_string(slot) + " room=" + shortRoomId(roomId)
        + " " + raw);
}

// ---- The owner's own group room ----

void TogetherCoordinator::createRoom(TogetherActivity activity, const std::optional<std::string>& topic,
    const std::vector<int64_t>& invite, bool openDoor)
{
    // User ids are looked up now, before the request. The slots travel along too, since the server
    // needs ids while the local maps work with slots.
    sendCreateRoom(shared_from_this(), activity, topic, invite, openDoor, userIds(invite)).detach();
}

core::Task<void> TogetherCoordinator::sendCreateRoom(std::shared_ptr<TogetherCoordinator> self,
    TogetherActivity activity, std::optional<std::string> topic, std::vector<int64_t> slots, bool openDoor,
    std::vector<std::string> ids)
{
    const std::string raw(activity.rawValue());
    // Taken now because ids is moved into the request on the next line and the log still needs the
    // number.
    const size_t count = ids.size();
    auto created = co_await self->m_api->createRoom(raw, std::move(topic), openDoor, std::move(ids));
    if (!created) {
        self->m_log("[live] POST /rooms (комната): " + created.error().description() + " — откат");
        // Has to come before the reconcile below, which restores a room only while no active room
        // is set.
        self->setActiveRoom(std::nullopt);
        const auto code = apiCode(created.error());
        if (auto scene = self->m_scene.lock()) {
            scene->endTogether();
            if (code == "not_in_circle")
                scene->showNotice(kOnlyTheShelf);
            else if (code == "already_in_room")
                scene->showNotice("ты уже в комнате");
            else if (code)
                scene->showNotice("собрать комнату не вышло");
        }
        // The server knows a room the owner is in: bring it back.
        if (code == "already_in_room")
            self->reconcile();
        co_return;
    }
    const std::string roomId = created->roomId;
    // A group room has no single partner, so its slot stays empty; this keeps it apart from a pair
    // in the check sendAccept makes on failure.
    self->setActiveRoom(ActiveRoom { .roomId = roomId, .slot = std::nullopt, .pair = false });
    // Every guest the owner picked, also one without a user id, so that the shelf's notes can be matched.
    for (const int64_t slot : slots) {
        // m_roomSlot holds one slot for a room, so guests 3 and 5 leave it at 5, while m_outgoing
        // gets an entry for both.
        self->m_roomSlot[roomId] = slot;
        self->m_outgoing[slot] = roomId;
    }
    self->m_log(
        "[live] комната собрана room=" + shortRoomId(roomId) + " зовём " + std::to_string(count) + " " + raw);
}

void TogetherCoordinator::inviteMore(const std::vector<int64_t>& slots)
{
    if (!m_activeRoom)
        return;
    auto ids = userIds(slots);
    // When none of the picked slots has a user id, no request is sent.
    if (ids.empty())
        return;
    // The room id is copied now, so the invitation goes to the room that was active at this moment
    // even if the owner leaves before the answer.
    sendInviteMore(shared_from_this(), m_activeRoom->roomId, slots, std::move(ids)).detach();
}

core::Task<void> TogetherCoordinator::sendInviteMore(std::shared_ptr<TogetherCoordinator> self,
    std::string roomId, std::vector<int64_t> slots, std::vector<std::string> ids)
{
    const size_t count = ids.size();
    auto invited = co_await self->m_api->inviteToRoom(roomId, std::move(ids));
    if (!invited) {
        self->m_log("[live] POST /invite (дозов): " + invited.error().description());
        const auto code = apiCode(invited.error());
        if (auto scene = self->m_scene.lock()) {
            // Takes back all picked slots, including those that had no user id and were not part
            // of the request.
            for (const int64_t slot : slots)
                scene->declineTogether(slot);
            if (code == "room_full")
                scene->showNotice(kRoomFull);
            else if (code)
                scene->showNotice("позвать не вышло");
        }
        co_return;
    }
    // The same bookkeeping as in sendCreateRoom, done only after the server has agreed.
    for (const int64_t slot : slots) {
        self->m_roomSlot[roomId] = slot;
        self->m_outgoing[slot] = roomId;
    }
    self->m_log("[live] дозов в room=" + shortRoomId(roomId) + ": " + std::to_string(count) + " чел.");
}

// ---- Friends' rooms ----

void TogetherCoordinator::join(const std::string& roomId)
{
    sendJoin(shared_from_this(), roomId).detach();
}

core::Task<void> TogetherCoordinator::sendJoin(std::shared_ptr<TogetherCoordinator> self, std::string roomId)
{
    auto joined = co_await self->m_api->joinRoom(roomId);
    if (!joined) {
        self->m_log("[live] POST /join: " + joined.error().description() + " — откат входа");
        const auto code = apiCode(joined.error());
        if (auto scene = self->m_scene.lock()) {
            // The shelf is already showing the owner inside, so a failed join has to end that
            // session, with or without a server code.
            scene->endTogether();
            if (code == "room_full")
                scene->showNotice(kRoomFull);
            else if (code)
                scene->showNotice("войти не вышло");
        }
        co_return;
    }
    // Set only on success; until then touches have no new room to go to.
    self->setActiveRoom(ActiveRoom { .roomId = roomId, .slot = std::nullopt, .pair = false });
    self->m_log("[live] вошёл в комнату room=" + shortRoomId(roomId));
}

void TogetherCoordinator::knock(const std::string& roomId)
{
    sendKnock(shared_from_this(), roomId).detach();
}

core::Task<void> TogetherCoordinator::sendKnock(std::shared_ptr<TogetherCoordinator> self, std::string roomId)
{
    auto knocked = co_await self->m_api->knockRoom(roomId);
    // Both outcomes count as success: a knock not delivered is one that is already waiting, and
    // the owner gets no notice of it.
    if (knocked) {
        self->m_log("[live] стук в room=" + shortRoomId(roomId) + " — "
            + (knocked->delivered ? "доставлен" : "уже висит у хозяина"));
        co_return;
    }
    self->m_log("[live] POST /knock: " + knocked.error().description());
    const auto code = apiCode(knocked.error());
    auto scene = self->m_scene.lock();
    // A knock changes no local state, so a failure has nothing to undo and is shown only when the
    // server gave a code.
    if (!scene || !code)
        co_return;
    if (code == "door_open")
        scene->showNotice("дверь открыта — просто зайди");
    else if (code == "room_full")
        scene->showNotice(kRoomFull);
    else if (code == "room_closed")
        scene->showNotice(kRoomGone);
    else
        scene->showNotice("постучаться не вышло");
}

// ---- Invitations the owner received ----

void TogetherCoordinator::acceptIncoming(int64_t slot)
{
    auto room = m_incoming.find(slot);
    if (room == m_incoming.end())
        return;
    // The entry stays in m_incoming until the answer arrives. The coroutine gets its own copy of
    // the room id, so changes to the map meanwhile don't affect it.
    sendAccept(shared_from_this(), room->second, slot).detach();
}

core::Task<NetResult<bool>> TogetherCoordinator::enterInvitedRoom(
    std::shared_ptr<ApiClient> api, std::string roomId)
{
    // Joining is tried first because the stored invitation doesn't say whether it is for a group
    // or a pair. False stands for a group room, true for a pair.
    auto joined = co_await api->joinRoom(roomId);
    if (joined)
        co_return false;
    // Only this refusal leads on to the accept call; any other failure, including one without a
    // server code, is returned as it is.
    if (apiCode(joined.error()) != "pair_room")
        co_return core::Unexpected<VidarNetError>(joined.error());
    auto accepted = co_await api->acceptRoom(roomId);
    if (!accepted)
        co_return core::Unexpected<VidarNetError>(accepted.error());
    co_return true;
}

core::Task<void> TogetherCoordinator::sendAccept(
    std::shared_ptr<TogetherCoordinator> self, std::string roomId, int64_t slot)
{
    auto entered = co_await enterInvitedRoom(self->m_api, roomId);
    if (entered) {
        const bool pair = *entered;
        self->m_incoming.erase(slot);
        // For an invitation from slot 4, a pair room is stored with slot 4 and a group room with
        // no slot.
        self->setActiveRoom(ActiveRoom {
            .roomId = roomId, .slot = pair ? std::optional<int64_t>(slot) : std::nullopt, .pair = pair });
        self->m_log("[live] together: принял room=" + shortRoomId(roomId) + " slot=" + std::to_string(slot));
        co_return;
    }
    self->m_log("[live] POST /accept: " + entered.error().description() + " — откат");
    // Both entries go on failure, so the same invitation can be noted and shown again by a later
    // reconcile.
    self->m_incoming.erase(slot);
    self->m_roomSlot.erase(roomId);
    auto scene = self->m_scene.lock();
    // The shelf drew the pair with this friend; when the owner sits in another room it drew nothing over it.
    if (!self->m_activeRoom || self->m_activeRoom->slot == slot) {
        if (scene) {
            scene->clearIncomingTogether(slot);
            scene->endTogether();
        }
        // Runs even when the scene is gone, so the local state doesn't keep a room the owner never
        // entered.
        self->setActiveRoom(std::nullopt);
    }
    const auto code = apiCode(entered.error());
    if (!scene)
        co_return;
    if (code == "room_full")
        scene->showNotice(kRoomFull);
    else if (code == "room_closed" || code == "not_active")
        scene->showNotice(kRoomGone);
}

void TogetherCoordinator::declineIncoming(int64_t slot)
{
    // Forgotten before the request is sent, and its result is ignored, so a failed decline doesn't
    // bring the entry back here.
    auto roomId = forgetInvitation(m_incoming, slot);
    if (!roomId)
        return;
    // The shelf has hidden the invitation already.
    sendAndForget(m_api->declineRoom(std::move(*roomId), std::nullopt)).detach();
}

// ---- The owner's own invitations and room ----

void TogetherCoordinator::cancelOutgoing(int64_t slot)
{
    // While the room is still being created there is nothing here yet; the pair request then cancels the
    // new room itself once it finds the request withdrawn.
    auto roomId = forgetInvitation(m_outgoing, slot);
    // This also makes a second cancel for the same slot do nothing.
    if (!roomId)
        return;
    sendAndForget(m_api->cancelRoom(std::move(*roomId))).detach();
}

void TogetherCoordinator::leaveActive()
{
    if (!m_activeRoom)
        return;
    // A copy, because setActiveRoom is about to clear the object this id belongs to, and two later
    // steps still need it.
    const std::string roomId = m_activeRoom->roomId;
    // Unsubscribed at once: the shelf has ended its session already.
    setActiveRoom(std::nullopt);
    m_roomSlot.erase(roomId);
    leaveOnServer(roomId);
}

// ---- Touches inside the room ----

void TogetherCoordinator::sendInRoomReaction(const std::string& emoji)
{
    // The client and the text are captured by value, since the call runs in a detached task that
    // can outlast this method.
    sendInRoom("реакция",
        [api = m_api, emoji](std::string roomId) { return api->postRoomReaction(std::move(roomId), emoji); });
}

void TogetherCoordinator::sendInRoomGesture(PingGesture gesture)
{
    // The raw value is copied into a string of its own, so the lambda doesn't depend on the
    // gesture parameter.
    sendInRoom("жест", [api = m_api, raw = std::string(gesture.rawValue())](std::string roomId) {
        return api->postRoomGesture(std::move(roomId), raw);
    });
}

void TogetherCoordinator::sendInRoomBubble(const std::string& text)
{
    sendInRoom("реплика",
        [api = m_api, text](std::string roomId) { return api->postRoomBubble(std::move(roomId), text); });
}

void TogetherCoordinator::sendInRoom(std::string label, InRoomCall call)
{
    // A touch made while no room is active is dropped without a notice.
    if (!m_activeRoom)
        return;
    sendInRoomTask(shared_from_this(), std::move(label), m_activeRoom->roomId, std::move(call)).detach();
}

core::Task<void> TogetherCoordinator::sendInRoomTask(
    std::shared_ptr<TogetherCoordinator> self, std::string label, std::string roomId, InRoomCall call)
{
    // The call object is a parameter of this coroutine, so its captures live until the request
    // finishes. A failed touch is only logged; nothing on the shelf is undone.
    auto request = call(roomId);
    auto sent = co_await std::move(request);
    // The label names the kind only: what the owner wrote stays out of the log.
    if (!sent)
        self->m_log(
            "[live] " + label + " в комнату " + shortRoomId(roomId) + ": " + sent.error().description());
}

} // namespace vidar
