/*
 * Turns inbox events and in-room frames into calls on the shelf, and keeps the invitation maps and
 * the active room in step with them. An inbox event is dispatched by payload kind: knocks first,
 * then, if it came live, invitations and their answers, and last the events of the room the owner
 * is in. Senders become shelf slots through the identity map. The active room is replaced in
 * setActiveRoom alone, so the realtime subscription follows it whether a pair begins or a session
 * ends. Leaving on the server runs as a detached coroutine that outlives the call that started it.
 */
#include "live/TogetherCoordinator.h"

#include "core/Unicode.h"
#include "live/IdentityMap.h"
#include "live/TogetherScene.h"
#include "model/PingGesture.h"
#include "model/TogetherActivity.h"

#include <array>
#include <string_view>

namespace vidar {

namespace {

using Payload = DurableEvent::Payload;

// For log lines only: an event that names no friend gives a question mark instead of an
// identifier.
std::string friendText(const DurableEvent& event)
{
    return event.friend_ ? core::uppercaseString(*event.friend_) : "?";
}

// Refusals that mean the owner is no longer in the room anyway.
bool meansAlreadyOut(const VidarNetError& error)
{
    static constexpr std::array<std::string_view, 3> kCodes { "forbidden", "not_active", "room_closed" };
    // A failure that carries no API error, so no code to compare, counts as not out, and the leave
    // is then retried.
    const ApiError* api = error.apiError();
    return api && std::ranges::find(kCodes, api->code) != kCodes.end();
}

} // namespace

std::shared_ptr<TogetherCoordinator> TogetherCoordinator::create(std::shared_ptr<ApiClient> api,
    std::shared_ptr<IdentityMap> identity, std::weak_ptr<TogetherScene> scene,
    std::shared_ptr<ShelfPeople> people, std::optional<core::Uuid> owner, core::LogSink log)
{
    // The constructor is private, which std::make_shared could not call. The result must be owned
    // by a shared_ptr because project and leaveOnServer call shared_from_this.
    return std::shared_ptr<TogetherCoordinator>(new TogetherCoordinator(std::move(api), std::move(identity),
        std::move(scene), std::move(people), std::move(owner), std::move(log)));
}

TogetherCoordinator::TogetherCoordinator(std::shared_ptr<ApiClient> api,
    std::shared_ptr<IdentityMap> identity, std::weak_ptr<TogetherScene> scene,
    std::shared_ptr<ShelfPeople> people, std::optional<core::Uuid> owner, core::LogSink log)
    : m_api(std::move(api))
    , m_identity(std::move(identity))
    , m_scene(std::move(scene))
    , m_people(std::move(people))
    , m_log(std::move(log))
    , m_ownerId(std::move(owner))
{
}

TogetherActivity TogetherCoordinator::activityFrom(const std::string& raw)
{
    return TogetherActivity::fromRawValue(raw).value_or(TogetherActivity::coffee);
}

std::string TogetherCoordinator::shortRoomId(const std::string& roomId)
{
    return core::graphemePrefix(roomId, 8);
}

void TogetherCoordinator::setActiveRoom(std::optional<ActiveRoom> room)
{
    // The new room is stored before either callback runs, so a callback that reads activeRoom()
    // already sees it.
    auto old = std::exchange(m_activeRoom, std::move(room));
    const std::optional<std::string> oldId = old ? std::optional(old->roomId) : std::nullopt;
    const std::optional<std::string> newId
        = m_activeRoom ? std::optional(m_activeRoom->roomId) : std::nullopt;
    // The stored room has been replaced even here, so a changed slot or pair flag takes effect
    // without touching the subscription.
    if (oldId == newId)
        return;
    if (oldId && onUnwatchRoom)
        onUnwatchRoom(*oldId);
    if (newId && onWatchRoom)
        onWatchRoom(*newId);
}

// Writes both directions together: a decline arrives with a friend and is looked up by slot, while
// its room entry is then erased by room id.
void TogetherCoordinator::recordOutgoing(int64_t slot, const std::string& roomId)
{
    m_outgoing[slot] = roomId;
    m_roomSlot[roomId] = slot;
}

// None both for an event without a friend and for a friend the identity map gives no slot; callers
// treat the two alike.
std::optional<int64_t> TogetherCoordinator::slotOf(const DurableEvent& event) const
{
    if (!event.friend_)
        return std::nullopt;
    return m_identity->slot(*event.friend_);
}

void TogetherCoordinator::project(const DurableEvent& event, bool live)
{
    // The locked pointer keeps the shelf alive for the whole projection, and the helpers below
    // borrow it by reference.
    auto scene = m_scene.lock();
    if (!scene)
        return;
    // The shelf's calls may drop the last other reference to the coordinator.
    auto self = shared_from_this();
    const Payload& payload = event.payload;

    if (auto knock = payload.as<Payload::RoomKnock>()) {
        // A replayed knock is still a knock on the owner's room, but only the room the owner is in now can
        // be told apart from one long gone.
        if (!live && (!m_activeRoom || m_activeRoom->roomId != knock->roomId))
            return;
        projectKnock(knock->roomId, event, *scene);
        return;
    }
    if (!live)
        return;

    // May be none from here on. Cancellations and room endings go by room id alone, so each branch
    // that needs a slot checks for it itself.
    const auto slot = slotOf(event);
    if (auto invite = payload.as<Payload::RoomInvite>()) {
        if (!slot) {
            m_log("[live] together ← приглашение от ВНЕкругового " + friendText(event) + " — показать негде");
            return;
        }
        // A later cancellation is matched by its room id through this entry; without it the
        // invitation could not be withdrawn from the shelf.
        m_roomSlot[invite->roomId] = *slot;
        m_incoming[*slot] = invite->roomId;
        scene->receiveTogetherInvite(*slot, activityFrom(invite->activity));
        m_log("[live] together ← приглашение от slot=" + std::to_string(*slot)
            + " room=" + shortRoomId(invite->roomId));
        return;
    }
    if (auto accepted = payload.as<Payload::TogetherAccepted>()) {
        acceptOutgoing(*accepted, event, *scene);
        return;
    }
    if (payload.is<Payload::TogetherDeclined>()) {
        if (!slot)
            return;
        if (auto out = m_outgoing.find(*slot); out != m_outgoing.end()) {
            // The room id is read through the iterator, so this must come before the outgoing
            // entry is erased.
            m_roomSlot.erase(out->second);
            m_outgoing.erase(out);
        }
        scene->declineTogether(*slot);
        m_log("[live] together ← инвайт отклонён slot=" + std::to_string(*slot));
        return;
    }
    if (auto cancelled = payload.as<Payload::RoomCancelled>()) {
        auto known = m_roomSlot.find(cancelled->roomId);
        if (known == m_roomSlot.end())
            return;
        // Copied out because erasing the room entry below invalidates the iterator.
        const int64_t from = known->second;
        m_incoming.erase(from);
        m_roomSlot.erase(known);
        scene->clearIncomingTogether(from);
        m_log("[live] together ← приглашение отозвано slot=" + std::to_string(from));
        return;
    }

    // The rest concern the room the owner is in.
    const auto roomId = payload.roomId();
    if (!roomId || payload.is<Payload::RoomPinged>() || !m_activeRoom || m_activeRoom->roomId != *roomId)
        return;
    if (payload.is<Payload::ParticipantJoined>()) {
        if (!slot) {
            m_log("[live] together ← вошёл НЕ с полки " + friendText(event) + " — стула нет");
            return;
        }
        // A friend who has come in has answered, so the invitation is no longer open.
        m_outgoing.erase(*slot);
        scene->roomGuestJoined(*slot);
        m_log(
            "[live] together ← вошёл slot=" + std::to_string(*slot) + " (room=" + shortRoomId(*roomId) + ")");
        return;
    }
    if (payload.is<Payload::ParticipantLeft>()) {
        // A group room goes on without the guest, but a pair cannot: there the session ends here
        // and the owner also leaves on the server.
        if (!m_activeRoom->pair) {
            if (slot)
                scene->roomGuestLeft(*slot);
            m_log("[live] together ← вышел из комнаты (room=" + shortRoomId(*roomId) + ") — сижу дальше");
            return;
        }
        endActive(*roomId, *scene);
        leaveOnServer(*roomId);
        m_log("[live] together ← партнёр вышел, закрываю сессию (room=" + shortRoomId(*roomId) + ")");
        return;
    }
    if (payload.is<Payload::RoomEnded>()) {
        endActive(*roomId, *scene);
        m_log("[live] together ← сессия завершена (room=" + shortRoomId(*roomId) + ")");
    }
}

void TogetherCoordinator::acceptOutgoing(
    const Payload::TogetherAccepted& accepted, const DurableEvent& event, TogetherScene& scene)
{
    const auto slot = slotOf(event);
    if (!slot)
        return;
    // Only an invitation the owner sent: one this coordinator recorded, or the pair request the shelf still
    // shows as waiting (its room id may not have come back yet).
    auto out = m_outgoing.find(*slot);
    // The room id must match too: an invitation recorded for room A does not make an acceptance
    // for room B count, unless the shelf still shows a request waiting for that slot.
    const bool recorded = out != m_outgoing.end() && out->second == accepted.roomId;
    const auto pending = m_people->pendingInvite();
    const bool waiting = pending && pending->friendIndex == *slot;
    if (!recorded && !waiting)
        return;
    if (out != m_outgoing.end())
        m_outgoing.erase(out);

    if (m_activeRoom && m_activeRoom->roomId != accepted.roomId) {
        // The owner is in another room: a pair the shelf would never show would keep the friend waiting in
        // it, so the owner leaves it on the server and drops the request here.
        m_roomSlot.erase(accepted.roomId);
        scene.declineTogether(*slot);
        leaveOnServer(accepted.roomId);
        m_log("[live] together ← инвайт принят slot=" + std::to_string(*slot)
            + ", но я уже в другой комнате — выхожу из пары (room=" + shortRoomId(accepted.roomId) + ")");
        return;
    }
    m_roomSlot[accepted.roomId] = *slot;
    // Only the same room can still be active here, and its session is already on the shelf, so
    // accepting again would start it twice.
    if (m_activeRoom)
        return;
    setActiveRoom(ActiveRoom { .roomId = accepted.roomId, .slot = *slot, .pair = true });
    scene.acceptTogether(*slot, activityFrom(accepted.activity), std::nullopt);
    m_log("[live] together ← инвайт принят, пара со slot=" + std::to_string(*slot));
}

// Clears the active room first, which unwatches it, and then ends the session on the shelf. Server
// membership is untouched; a caller that needs it gone calls leaveOnServer as well.
void TogetherCoordinator::endActive(const std::string& roomId, TogetherScene& scene)
{
    setActiveRoom(std::nullopt);
    m_roomSlot.erase(roomId);
    scene.endTogether();
}

void TogetherCoordinator::projectKnock(
    const std::string& roomId, const DurableEvent& event, TogetherScene& scene)
{
    // Replayed knocks were matched to the active room by the caller. A live one also passes while
    // no active room is known, and is dropped only when the owner is in a different room.
    if (m_activeRoom && m_activeRoom->roomId != roomId)
        return;
    const auto slot = slotOf(event);
    if (!slot)
        return;
    scene.receiveRoomKnock(*slot, std::nullopt);
    m_log("[live] together ← стук в мою комнату от slot=" + std::to_string(*slot));
}

void TogetherCoordinator::projectInRoom(const std::string& type, const WireInRoomEvent& event)
{
    auto scene = m_scene.lock();
    if (!scene || !m_activeRoom || event.roomId != m_activeRoom->roomId)
        return;
    // In-room frames carry the sender as text, so it has to parse as a UUID before the identity
    // map can be asked.
    const auto sender = core::parseUuid(event.fromFriend);
    if (!sender)
        return;
    const auto slot = m_identity->slot(*sender);
    if (!slot)
        return;
    if (type == "inRoomReaction") {
        scene->receiveInRoomReaction(*slot, event.value);
    } else if (type == "inRoomGesture") {
        // The same value field holds an emoji, a gesture's raw value or chat text, depending on
        // the type.
        if (auto gesture = PingGesture::fromRawValue(event.value))
            scene->receiveInRoomGesture(*slot, *gesture);
    } else if (type == "inRoomBubble") {
        scene->receiveInRoomBubble(*slot, event.value);
    } else {
        // A room event of a kind this version does not know is no chat line.
        m_log("[live] together ← событие комнаты неизвестного типа отброшено");
    }
}

void TogetherCoordinator::leaveOnServer(const std::string& roomId)
{
    // The task holds its own shared pointer, so the coordinator lives until the request and a
    // possible retry are over.
    reallyLeave(shared_from_this(), roomId, true).detach();
}

// Makes at most two requests. With retry set, a refusal waits kLeaveRetryDelay and calls itself
// with retry off; a second refusal is logged and shown as a notice. Success, or a code saying the
// owner is already out, ends it quietly at either attempt.
core::Task<void> TogetherCoordinator::reallyLeave(
    std::shared_ptr<TogetherCoordinator> self, std::string roomId, bool retry)
{
    auto result = co_await self->m_api->leaveRoom(roomId);
    if (result || meansAlreadyOut(result.error()))
        co_return;
    if (retry) {
        co_await core::sleepFor(kLeaveRetryDelay);
        co_await reallyLeave(self, roomId, false);
        co_return;
    }
    self->m_log("[live] POST /leave: " + result.error().description() + " — выйти не удалось");
    if (auto scene = self->m_scene.lock())
        scene->showNotice("выйти не вышло");
}

} // namespace vidar
