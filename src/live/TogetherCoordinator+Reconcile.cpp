#include "live/IdentityMap.h"
#include "live/ServerTime.h"
#include "live/TogetherCoordinator.h"
#include "live/TogetherScene.h"

#include <algorithm>

namespace vidar {

namespace {

std::optional<Date> startTime(const std::optional<std::string>& text)
{
    return text ? parseServerTime(*text) : std::nullopt;
}

bool isOpenInvitation(const std::string& status)
{
    return status == "pending" || status == "dormant";
}

} // namespace

void TogetherCoordinator::reconcile()
{
    reconcileRooms(shared_from_this()).detach();
}

core::Task<void> TogetherCoordinator::reconcileRooms(std::shared_ptr<TogetherCoordinator> self)
{
    // Only the room the owner was in when the run began can be judged by the list: a room entered while
    // the list was on its way is missing from it without having ended.
    const std::optional<std::string> captured
        = self->m_activeRoom ? std::optional(self->m_activeRoom->roomId) : std::nullopt;

    auto rooms = co_await self->m_api->getRooms();
    if (!rooms) {
        self->m_log("[live] GET /rooms (reconcile): " + rooms.error().description());
        co_return;
    }

    bool seen = false;
    for (const auto& item : rooms->items) {
        bool isActive = false;
        if (!item.pairId) {
            if (item.status != "active")
                continue;
            isActive = co_await reconcileGroupRoom(self, item);
        } else {
            isActive = self->reconcilePairRoom(item);
        }
        // Another room the owner sits in on the server does not vouch for the local one.
        if (isActive && captured && item.roomId == *captured)
            seen = true;
    }

    if (!captured || seen || !self->m_activeRoom || self->m_activeRoom->roomId != *captured)
        co_return;
    // The owner's session ended while the program was not listening.
    self->setActiveRoom(std::nullopt);
    self->m_roomSlot.erase(*captured);
    if (auto scene = self->m_scene.lock())
        scene->endTogether();
    self->m_log("[live] together: активная сессия завершилась офлайн — рву");
}

bool TogetherCoordinator::reconcilePairRoom(const WireRoomListItem& item)
{
    const auto partner = item.partnerId ? core::parseUuid(*item.partnerId) : std::nullopt;
    const auto slot = partner ? m_identity->slot(*partner) : std::nullopt;
    if (!slot)
        return false;
    auto scene = m_scene.lock();

    if (isOpenInvitation(item.status)) {
        m_roomSlot[item.roomId] = *slot;
        if (item.role != "invitee") {
            m_outgoing[*slot] = item.roomId;
            return false;
        }
        // An invitation already shown, or one that arrives while the owner is in a room, is only noted.
        if (!m_incoming.contains(*slot) && !m_activeRoom) {
            m_incoming[*slot] = item.roomId;
            if (scene)
                scene->receiveTogetherInvite(*slot, activityFrom(item.activity));
        }
        return false;
    }
    if (item.status != "active")
        return false;

    m_roomSlot[item.roomId] = *slot;
    if (!m_activeRoom) {
        setActiveRoom(ActiveRoom { .roomId = item.roomId, .slot = *slot, .pair = true });
        if (scene)
            scene->acceptTogether(*slot, activityFrom(item.activity), startTime(item.startedAt));
        return true;
    }
    return m_activeRoom->roomId == item.roomId;
}

core::Task<bool> TogetherCoordinator::reconcileGroupRoom(
    std::shared_ptr<TogetherCoordinator> self, WireRoomListItem item)
{
    const std::string& roomId = item.roomId;
    if (self->m_activeRoom && self->m_activeRoom->roomId == roomId)
        co_return true;
    if (!self->m_ownerId) {
        self->m_log("[live] своя комната " + shortRoomId(roomId) + " не восстановлена: не знаю, кто я");
        co_return false;
    }
    const core::Uuid owner = *self->m_ownerId;

    auto state = co_await self->m_api->getRoom(roomId);
    if (!state || state->status != "active")
        co_return false;

    std::vector<core::Uuid> participants;
    for (const auto& participant : state->participants.value_or(std::vector<WireParticipant> {})) {
        if (auto id = core::parseUuid(participant.userId))
            participants.push_back(*id);
    }
    std::vector<int64_t> members;
    for (const auto& id : participants) {
        if (id == owner)
            continue;
        if (auto slot = self->m_identity->slot(id))
            members.push_back(*slot);
    }
    const auto invitedIds = state->invited.value_or(std::vector<std::string> {});

    if (std::ranges::find(participants, owner) != participants.end()) {
        // Restored as the owner's own room, whoever opened it. While the owner is in another room
        // nothing changes; this one waits for a run after that room is over.
        if (self->m_activeRoom)
            co_return self->m_activeRoom->roomId == roomId;
        self->setActiveRoom(ActiveRoom { .roomId = roomId, .slot = std::nullopt, .pair = false });
        self->m_roomSlot[roomId] = members.empty() ? -1 : members.front();
        std::vector<int64_t> invited;
        for (const auto& text : invitedIds) {
            const auto id = core::parseUuid(text);
            if (auto slot = id ? self->m_identity->slot(*id) : std::nullopt)
                invited.push_back(*slot);
        }
        if (auto scene = self->m_scene.lock()) {
            (void)scene->restoreOwnerRoom(activityFrom(state->activity),
                state->topic ? state->topic : state->customLabel, state->openDoor.value_or(false), members,
                invited, startTime(state->startedAt));
        }
        self->m_log("[live] своя комната вернулась room=" + shortRoomId(roomId) + " внутри "
            + std::to_string(members.size() + 1));
        co_return true;
    }

    const bool ownerInvited = std::ranges::any_of(invitedIds, [&](const std::string& text) {
        const auto id = core::parseUuid(text);
        return id && *id == owner;
    });
    if (!ownerInvited || self->m_activeRoom || members.empty())
        co_return false;
    // The invitation is shown as coming from the first member the shelf has a card for.
    const int64_t from = members.front();
    self->m_roomSlot[roomId] = from;
    if (!self->m_incoming.contains(from)) {
        self->m_incoming[from] = roomId;
        if (auto scene = self->m_scene.lock())
            scene->receiveTogetherInvite(from, activityFrom(state->activity));
    }
    co_return false;
}

} // namespace vidar
