/*
 * Answers the REST calls on rooms and tells the people concerned about many of the changes.
 * BackendState::answer passes in the request, its parsed body and the calling user. The collection
 * routes create and list rooms; the others find one room in m_rooms, test the caller against its
 * participants and invited lists, and change it in place. Notices go through deliver and so stay
 * in the inbox, while in-room touches are queued in m_pushes as finished frames. An empty result
 * means that the route is not served here.
 */
#include "support/backend/BackendJson.h"
#include "support/backend/BackendState.h"

#include <algorithm>

namespace test {

namespace {

bool contains(const std::vector<std::string>& list, const std::string& id)
{
    return std::ranges::find(list, id) != list.end();
}

} // namespace

// The short form, given after creating a room or inviting into it. Unlike roomState it leaves out
// the participants and the invited list.
nlohmann::json BackendState::roomOut(const Room& room) const
{
    nlohmann::json out { { "roomId", room.id }, { "status", room.status }, { "activity", room.activity },
        { "inviterId", room.inviter }, { "expiresAt", room.expiresAt } };
    json::putIf(out, "pairId", room.pairId);
    json::putIf(out, "customLabel", room.customLabel);
    json::putIf(out, "topic", room.topic);
    if (!room.pairId)
        out["openDoor"] = room.openDoor;
    json::putIf(out, "inviteeId", room.invitee);
    return out;
}

// The full form, given when a room is read, joined or accepted. The role is not stored but follows
// from the inviter's id: with inviter A and participants A and B, A is "host" and B "guest". Once
// the inviter has left a group room, nobody in it is host.
nlohmann::json BackendState::roomState(const Room& room) const
{
    auto participants = nlohmann::json::array();
    for (const auto& id : room.participants)
        participants.push_back({ { "userId", id }, { "role", id == room.inviter ? "host" : "guest" } });
    nlohmann::json state { { "roomId", room.id }, { "status", room.status }, { "activity", room.activity },
        { "participants", participants }, { "invited", room.invited } };
    if (room.pairId)
        state["pairId"] = *room.pairId;
    else
        state["openDoor"] = room.openDoor;
    json::putIf(state, "topic", room.topic);
    json::putIf(state, "customLabel", room.customLabel);
    json::putIf(state, "startedAt", room.startedAt);
    return state;
}

std::optional<HttpReply> BackendState::answerRooms(
    const RecordedRequest& request, const nlohmann::json& body, BackendUser& me)
{
    const auto& m = request.method;
    const auto& p = request.path;
    // The payload is complete before it is copied, so the realtime body carries the label and
    // handle too. The sender is added to the copy alone, because deliver takes it as a separate
    // argument for the REST form.
    auto inviteInto = [&](const Room& room, const std::string& invitee) {
        nlohmann::json payload { { "roomId", room.id }, { "activity", room.activity } };
        json::putIf(payload, "customLabel", room.customLabel);
        json::putIf(payload, "handle", me.handle);
        auto wsBody = payload;
        wsBody["fromFriend"] = me.id;
        deliver(invitee, "togetherInvite", me.id, payload, "roomInviteReceived", wsBody);
    };

    if (m == "POST" && p == "/rooms") {
        auto activity = json::stringAt(body, "activity");
        if (!activity)
            return HttpReply::error(422, "invalid_request");
        // Starts out pending with its creator as the one participant. The branches below make it a
        // pair room that waits for its invitee, or a group room that is active at once.
        Room room {
            .id = newId('b'),
            .pairId = std::nullopt,
            .status = "pending",
            .activity = *activity,
            .customLabel = json::stringAt(body, "customLabel"),
            .topic = json::stringAt(body, "topic"),
            .openDoor = json::boolAt(body, "openDoor").value_or(false),
            .inviter = me.id,
            .invitee = std::nullopt,
            .participants = { me.id },
            .invited = {},
            .startedAt = std::nullopt,
            .expiresAt = nowText(),
        };
        // An inviteeId decides for a pair room, and an "invite" list in the same body is then not
        // read. A stranger is refused before the room is stored, so m_rooms stays as it was.
        if (auto invitee = json::stringAt(body, "inviteeId")) {
            if (!areFriends(me.id, *invitee))
                return HttpReply::error(403, "not_friends");
            room.pairId = "pair-" + room.id;
            room.invitee = *invitee;
            room.invited = { *invitee };
        } else {
            room.status = "active";
            room.startedAt = nowText();
            if (body.contains("invite") && body["invite"].is_array()) {
                // Unusable entries are dropped without an error: a list of one friend, one
                // stranger and the number 7 invites the friend and still answers 201.
                for (const auto& id : body["invite"]) {
                    if (id.is_string() && areFriends(me.id, id.get<std::string>()))
                        room.invited.push_back(id.get<std::string>());
                }
            }
        }
        // The list gets a copy, so a change to the local room after this line would not reach the
        // stored one.
        m_rooms.push_back(room);
        for (const auto& invitee : room.invited)
            inviteInto(room, invitee);
        return HttpReply::json(201, roomOut(room));
    }
    if (m == "GET" && p == "/rooms") {
        auto items = nlohmann::json::array();
        for (const auto& room : m_rooms) {
            const bool inside = contains(room.participants, me.id);
            const bool invited = contains(room.invited, me.id);
            // Declined, cancelled and ended rooms remain in m_rooms but no longer show up in the
            // list.
            if ((!inside && !invited)
                || (room.status != "active" && room.status != "pending" && room.status != "dormant"))
                continue;
            // The order of the tests matters for the role. Accepting takes the caller off the
            // invited list, so a former invitee is listed as "participant".
            nlohmann::json item { { "roomId", room.id }, { "status", room.status },
                { "activity", room.activity },
                { "role", room.inviter == me.id ? "inviter" : (invited ? "invitee" : "participant") },
                { "expiresAt", room.expiresAt } };
            // The partner is the other side as the caller sees it: in a pair with inviter A and
            // invitee B, A gets B and B gets A.
            if (room.pairId) {
                item["pairId"] = *room.pairId;
                item["partnerId"] = room.inviter == me.id ? room.invitee.value_or("") : room.inviter;
            }
            json::putIf(item, "startedAt", room.startedAt);
            items.push_back(std::move(item));
        }
        return HttpReply::json({ { "items", items } });
    }
    auto segments = request.segmentsAfter("/rooms");
    if (!segments || segments->empty())
        return std::nullopt;
    // Points into m_rooms and holds only until a room is added; the actions below add none. The
    // lookup comes before the action is read, so an unknown room gives 404 whatever the action.
    Room* room = this->room((*segments)[0]);
    if (!room)
        return HttpReply::error(404, "room_not_found");
    // Both flags are taken before an action edits the lists and do not follow those edits.
    const bool inside = contains(room->participants, me.id);
    const bool invited = contains(room->invited, me.id);
    // Reads the status when called, so an action has to set the new one first.
    auto transition = [&] { return HttpReply::json({ { "roomId", room->id }, { "status", room->status } }); };
    auto toOthers = [&](const std::string& type, const std::string& wsType) {
        for (const auto& id : room->participants) {
            if (id != me.id)
                deliver(id, type, me.id, { { "roomId", room->id } }, wsType,
                    { { "roomId", room->id }, { "friendId", me.id } });
        }
    };

    if (segments->size() == 1 && m == "GET") {
        // A friend of the inviter may look into an open-door room uninvited. Others get the same
        // answer as for an unknown id, which does not reveal that the room exists.
        if (!inside && !invited && !(room->openDoor && areFriends(me.id, room->inviter)))
            return HttpReply::error(404, "room_not_found");
        return HttpReply::json(roomState(*room));
    }
    if (segments->size() != 2 || m != "POST")
        return std::nullopt;
    const auto& action = (*segments)[1];

    if (action == "join") {
        // Pair rooms are entered through accept, which also makes them active.
        if (room->pairId)
            return HttpReply::error(409, "pair_room");
        if (room->status != "active" || (!invited && !(room->openDoor && areFriends(me.id, room->inviter))))
            return HttpReply::error(403, "room_closed");
        // Counts participants, not open invitations: with four inside a fifth gets in, a sixth
        // does not.
        if (room->participants.size() >= 5)
            return HttpReply::error(409, "room_full");
        // Someone already inside gets the state back without a second entry or notice.
        if (!inside) {
            std::erase(room->invited, me.id);
            toOthers("togetherJoined", "togetherJoined");
            room->participants.push_back(me.id);
        }
        return HttpReply::json(roomState(*room));
    }
    if (action == "accept") {
        if (!invited)
            return HttpReply::error(403, "not_invited");
        // Makes the invitation good for one use: a second accept finds no entry and gets 403.
        std::erase(room->invited, me.id);
        if (room->pairId) {
            // A pair's time starts here, since creation leaves startedAt empty while the room is
            // pending.
            room->status = "active";
            room->startedAt = nowText();
            deliver(room->inviter, "togetherAccepted", me.id,
                { { "roomId", room->id }, { "activity", room->activity } }, "outgoingInviteAccepted",
                { { "roomId", room->id }, { "activity", room->activity }, { "friendId", me.id } });
        } else {
            toOthers("togetherJoined", "togetherJoined");
        }
        room->participants.push_back(me.id);
        return HttpReply::json(roomState(*room));
    }
    if (action == "decline") {
        if (!invited)
            return HttpReply::error(403, "not_invited");
        std::erase(room->invited, me.id);
        auto reason = json::stringAt(body, "reason");
        // Declining closes a pair room and tells the inviter. In a group room just the invitation
        // goes, with no notice and no change of status.
        if (room->pairId) {
            room->status = "declined";
            nlohmann::json payload { { "roomId", room->id } };
            nlohmann::json wsBody { { "roomId", room->id }, { "friendId", me.id } };
            if (reason) {
                payload["reason"] = *reason;
                wsBody["phrase"] = *reason;
            }
            deliver(room->inviter, "togetherDeclined", me.id, payload, "outgoingInviteDeclined", wsBody);
        }
        return transition();
    }
    if (action == "cancel") {
        // Group rooms start active, so this concerns pair invitations not yet answered.
        if (room->inviter != me.id || room->status != "pending")
            return HttpReply::error(409, "not_pending");
        room->status = "cancelled";
        // The notices need the invited list, so it is cleared after them. Once it is empty, a late
        // accept gets 403.
        for (const auto& id : room->invited)
            deliver(id, "togetherCancelled", me.id, { { "roomId", room->id } }, "roomInviteCancelled",
                { { "roomId", room->id } });
        room->invited.clear();
        return transition();
    }
    if (action == "revive") {
        // None of the actions here makes a room dormant; a test can set that status through the
        // pointer from room().
        if (!inside || room->status != "dormant")
            return HttpReply::error(409, "not_dormant");
        room->status = "active";
        return transition();
    }
    if (action == "leave") {
        if (!inside)
            return HttpReply::error(409, "not_in_room");
        // Removed first, so that the test for an empty room below sees who is left.
        std::erase(room->participants, me.id);
        toOthers("togetherLeft", "participantLeft");
        // A pair is over when either side leaves, a group when the last one does. If B leaves an
        // active pair with A, A gets togetherLeft and then togetherEnded.
        if (room->pairId || room->participants.empty()) {
            if (room->status == "active") {
                room->status = "ended";
                for (const auto& id : room->participants)
                    deliver(id, "togetherEnded", me.id, { { "roomId", room->id } }, "roomEnded",
                        { { "roomId", room->id } });
            } else {
                room->status = "cancelled";
            }
        }
        return transition();
    }
    if (action == "knock") {
        if (room->pairId || room->status != "active" || !areFriends(me.id, room->inviter))
            return HttpReply::error(403, "room_closed");
        // Ends up as the number of the last notice, which is the highest because numbers grow with
        // each delivery.
        std::int64_t seq = 0;
        for (const auto& id : room->participants) {
            seq = deliver(id, "roomKnock", me.id, { { "roomId", room->id } }, "roomKnock",
                { { "roomId", room->id }, { "friendId", me.id } });
        }
        return HttpReply::json(
            { { "roomId", room->id }, { "delivered", !room->participants.empty() }, { "seq", seq } });
    }
    if (action == "invite") {
        if (!inside || !body.is_object() || !body.contains("userIds") || !body["userIds"].is_array())
            return HttpReply::error(422, "invalid_request");
        for (const auto& id : body["userIds"]) {
            // The invited list grows inside the loop, so an id given twice in one request is
            // invited and told once.
            if (!id.is_string() || !areFriends(me.id, id.get<std::string>())
                || contains(room->participants, id.get<std::string>())
                || contains(room->invited, id.get<std::string>()))
                continue;
            room->invited.push_back(id.get<std::string>());
            inviteInto(*room, id.get<std::string>());
        }
        return HttpReply::json(roomOut(*room));
    }
    static const std::map<std::string, std::string> inRoom {
        { "reactions", "inRoomReaction" },
        { "gestures", "inRoomGesture" },
        { "bubbles", "inRoomBubble" },
    };
    if (auto type = inRoom.find(action); type != inRoom.end()) {
        auto value = json::stringAt(body, "value");
        if (!inside || !value)
            return HttpReply::error(403, "not_in_room");
        // Serialized once, and the same text goes to each recipient.
        const auto frame = nlohmann::json(
            { { "t", type->second }, { "ch", "room:" + room->id },
                { "d", { { "roomId", room->id }, { "fromFriend", me.id }, { "value", *value } } } })
                               .dump();
        // Bypasses deliver, so a touch gets no sequence number and leaves nothing in an inbox.
        for (const auto& id : room->participants) {
            if (id != me.id)
                m_pushes.push_back({ .account = id, .roomId = room->id, .text = frame });
        }
        return HttpReply::json({ { "roomId", room->id }, { "type", type->second }, { "value", *value } });
    }
    return std::nullopt;
}

} // namespace test
