/*
 * Answers the social requests of a simulated backend: friends and touches, friend requests, user
 * search, invitations and blocks. answerFriends tries one route after another on behalf of me and
 * returns nullopt when none fits. Its routes share the users, links, requests, invites and blocks
 * held by BackendState, so accepting a request or an invite changes what the friend list and the
 * search show next. friendCard and requestUser turn that state into JSON, and optional fields
 * without a value are left out.
 */
#include "support/backend/BackendJson.h"
#include "support/backend/BackendState.h"

#include <algorithm>

namespace test {

namespace {

// Invitation codes: six characters of the digits 2 to 9 and the Latin letters without I, O, l and o.
constexpr std::string_view kCodeAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz";

std::string lowered(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for the negative values that
    // bytes beyond ASCII can have as plain char.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Drops one leading @ and no more, so "@ann" becomes "ann" and "@@ann" becomes "@ann".
std::string withoutAt(std::string handle)
{
    if (handle.starts_with('@'))
        handle.erase(0, 1);
    return handle;
}

} // namespace

nlohmann::json BackendState::friendCard(const std::string& owner, const std::string& friendId) const
{
    const auto* other = user(friendId);
    // The current time stands in when the owner has no link to this friend; otherwise the loop
    // replaces it with the time stored in the link.
    std::string addedAt = nowText();
    if (auto links = m_links.find(owner); links != m_links.end()) {
        for (const auto& link : links->second) {
            if (link.friendId == friendId)
                addedAt = link.addedAt;
        }
    }
    // A card can be built for an id that has no user: the tags are then empty, the version is 0
    // and the fields added below stay absent.
    nlohmann::json card { { "friendId", friendId },
        { "tags", other ? other->tags : std::vector<std::string> {} },
        { "appearanceVersion", other ? other->appearanceVersion : 0 },
        { "inCircle", inCircle(owner, friendId) }, { "addedAt", addedAt } };
    if (other && other->handle)
        card["handle"] = *other->handle;
    if (other && other->name)
        card["displayName"] = *other->name;
    if (other && other->tagline)
        card["tagline"] = *other->tagline;
    if (other && other->bot)
        card["bot"] = true;
    return card;
}

// Describes the other side of a friend request. The two need not be friends yet, so it carries
// userId instead of friendId and none of the link's details, such as inCircle or addedAt.
nlohmann::json BackendState::requestUser(const BackendUser& other) const
{
    nlohmann::json out { { "userId", other.id }, { "tags", other.tags },
        { "appearanceVersion", other.appearanceVersion } };
    json::putIf(out, "handle", other.handle);
    json::putIf(out, "displayName", other.name);
    json::putIf(out, "tagline", other.tagline);
    return out;
}

std::optional<HttpReply> BackendState::answerFriends(
    const RecordedRequest& request, const nlohmann::json& body, BackendUser& me)
{
    const auto& m = request.method;
    const auto& p = request.path;

    if (m == "GET" && p == "/friends") {
        auto items = nlohmann::json::array();
        for (const auto& friendId : friendsOf(me.id))
            items.push_back(friendCard(me.id, friendId));
        return HttpReply::json(
            { { "circleLimit", 5 }, { "circleId", "circle-" + me.id }, { "items", items } });
    }
    // The first segment is the friend's id and the second, if there is one, names what is wanted:
    // a POST to /friends/u2/gestures sends a gesture to u2.
    if (auto segments = request.segmentsAfter("/friends"); segments && !segments->empty()) {
        const auto& friendId = (*segments)[0];
        // Checked ahead of every route below, so a request about someone who is not a friend gets
        // 404 whatever its method.
        if (!areFriends(me.id, friendId))
            return HttpReply::error(404, "not_friends");
        if (segments->size() == 1 && m == "PATCH") {
            auto wanted = json::boolAt(body, "inCircle");
            if (!wanted)
                return HttpReply::error(422, "invalid_request");
            // Only the caller's own link changes; the friend's link back to the caller keeps its
            // own inCircle flag.
            for (auto& link : m_links[me.id]) {
                if (link.friendId == friendId)
                    link.inCircle = *wanted;
            }
            return HttpReply::json(friendCard(me.id, friendId));
        }
        if (segments->size() == 1 && m == "DELETE") {
            unfriend(me.id, friendId);
            return HttpReply::empty(204);
        }
        if (segments->size() == 2 && m == "GET" && (*segments)[1] == "appearance")
            return HttpReply::json(user(friendId)->appearance);
        // Maps the last path segment to the kind of event and to the body key that holds its
        // value. A POST to "reactions" reads "emoji" from the body and records a "reaction".
        static const std::map<std::string, std::pair<std::string, std::string>> touches {
            { "reactions", { "reaction", "emoji" } },
            { "gestures", { "gesture", "gesture" } },
            { "bubbles", { "bubble", "text" } },
        };
        if (segments->size() == 2 && m == "POST" && touches.contains((*segments)[1])) {
            const auto& [kind, key] = touches.at((*segments)[1]);
            auto id = json::stringAt(body, "id");
            auto value = json::stringAt(body, key.c_str());
            // The id must not be empty because it is the key under which the answer is kept for
            // retries. An empty value is accepted.
            if (!id || id->empty() || !value)
                return HttpReply::error(422, "invalid_request");
            // The same touch sent again (a retry after a lost answer) is answered as the first time.
            if (auto earlier = m_touches.find(*id); earlier != m_touches.end())
                return HttpReply::json(201, earlier->second);
            const auto seq = touch(me.id, friendId, kind, *value, *id);
            // createdAt is taken from the last inbox event, so this relies on touch() having
            // appended its event just before, with nothing added in between.
            nlohmann::json out { { "id", *id }, { "seq", seq }, { "createdAt", m_inbox.back().createdAt } };
            m_touches[*id] = out;
            return HttpReply::json(201, out);
        }
        return std::nullopt;
    }

    if (m == "GET" && p == "/friend-requests") {
        const auto direction = request.queryValue("direction");
        auto items = nlohmann::json::array();
        for (const auto& r : m_requests) {
            if (r.status != "pending")
                continue;
            const bool incoming = r.to == me.id;
            const bool outgoing = r.from == me.id;
            // Without a direction both kinds are listed, and so they are for a value other than
            // "incoming" or "outgoing", since neither comparison then excludes anything.
            if ((!incoming && !outgoing) || (direction == "incoming" && !incoming)
                || (direction == "outgoing" && !outgoing))
                continue;
            // The person shown is the other party: the sender of an incoming request, the
            // recipient of an outgoing one.
            const auto* other = user(incoming ? r.from : r.to);
            nlohmann::json item { { "requestId", r.id }, { "direction", incoming ? "incoming" : "outgoing" },
                { "status", r.status }, { "createdAt", r.createdAt } };
            if (other && other->handle)
                item["handle"] = *other->handle;
            if (other)
                item["user"] = requestUser(*other);
            items.push_back(std::move(item));
        }
        return HttpReply::json({ { "items", items } });
    }
    if (m == "POST" && p == "/friend-requests") {
        // A userId in the body takes precedence over a handle. If it matches nobody the handle is
        // not tried, and the answer is 404.
        BackendUser* target = nullptr;
        if (auto userId = json::stringAt(body, "userId"))
            target = user(*userId);
        else if (auto handle = json::stringAt(body, "handle"))
            target = userByHandle(*handle);
        else
            return HttpReply::error(422, "invalid_request");
        // A block gets the same answer as an unknown user, so the reply does not reveal it.
        if (!target || isBlocked(target->id, me.id))
            return HttpReply::error(404, "user_not_found");
        if (target->id == me.id)
            return HttpReply::error(422, "cannot_friend_self");
        if (areFriends(me.id, target->id))
            return HttpReply::error(409, "already_friends");
        // Finds a pending request in one direction. Settled ones do not count, so a declined or
        // retracted request does not stop a new one.
        auto pending = [&](const std::string& from, const std::string& to) {
            return std::ranges::find_if(m_requests, [&](const FriendRequest& r) {
                return r.from == from && r.to == to && r.status == "pending";
            });
        };
        if (pending(me.id, target->id) != m_requests.end())
            return HttpReply::error(409, "request_exists");
        nlohmann::json out { { "direction", "outgoing" }, { "createdAt", nowText() } };
        json::putIf(out, "handle", target->handle);
        // A request both ways, or one to a bot, makes the friendship at once.
        if (auto reverse = pending(target->id, me.id); reverse != m_requests.end()) {
            // No second request is stored: the one already waiting from the other side is
            // accepted, and its id is returned to the caller.
            reverse->status = "accepted";
            befriendFromRequest(*reverse);
            out["requestId"] = reverse->id;
            out["status"] = "accepted";
            return HttpReply::json(201, out);
        }
        auto id = requestFriend(me.id, target->id);
        out["requestId"] = id;
        out["status"] = "pending";
        if (target->bot) {
            // Relies on requestFriend having put the new request at the end of m_requests.
            auto& request = m_requests.back();
            request.status = "accepted";
            befriendFromRequest(request);
            out["status"] = "accepted";
        }
        return HttpReply::json(201, out);
    }
    if (auto segments = request.segmentsAfter("/friend-requests"); segments && !segments->empty()) {
        auto found = std::ranges::find_if(
            m_requests, [&](const FriendRequest& r) { return r.id == (*segments)[0]; });
        // A request can be settled once. After it was accepted, declined or retracted, a further
        // attempt gets the same 404 as an unknown id.
        if (found == m_requests.end() || found->status != "pending")
            return HttpReply::error(404, "request_not_found");
        // Only the sender can retract a request and, below, only the recipient can answer it.
        // Anyone else falls through to the 404 at the end.
        if (segments->size() == 1 && m == "DELETE" && found->from == me.id) {
            found->status = "retracted";
            return HttpReply::empty(204);
        }
        if (segments->size() == 2 && m == "POST" && found->to == me.id) {
            if ((*segments)[1] == "decline") {
                found->status = "declined";
                return HttpReply::empty(204);
            }
            if ((*segments)[1] == "accept") {
                found->status = "accepted";
                befriendFromRequest(*found);
                auto card = friendCard(me.id, found->from);
                // friendCard adds "bot" for bots, but this reply goes without it. Erasing a key
                // that is not there does nothing.
                card.erase("bot");
                return HttpReply::json(card);
            }
        }
        return HttpReply::error(404, "request_not_found");
    }

    if (m == "GET" && p == "/users/search") {
        // Both the @ and the case of the query are dropped. "@An" becomes "an", which finds the
        // handle "anna" by its beginning and the name "Joanna" by a match inside it.
        const auto query = lowered(withoutAt(request.queryValue("q").value_or("")));
        // A missing limit means 20. Zero, a negative number or text that is no number (atoll gives
        // 0) is raised to 1.
        const auto limit
            = std::max<long long>(1, std::atoll(request.queryValue("limit").value_or("20").c_str()));
        auto items = nlohmann::json::array();
        for (const auto& [id, other] : m_users) {
            // An empty query has to be skipped here, because it would count as a prefix of every
            // handle and as part of every name. Once the limit is reached, the remaining users are
            // passed over.
            if (id == me.id || query.empty() || isBlocked(id, me.id)
                || static_cast<long long>(items.size()) >= limit)
                continue;
            const bool byHandle = other.handle && other.handle->starts_with(query);
            const bool byName = other.name && lowered(*other.name).find(query) != std::string::npos;
            if (!byHandle && !byName)
                continue;
            // Friendship is tested first, then a request from the caller, then one to the caller;
            // the first that holds decides the relation.
            std::string relation = "none";
            if (areFriends(me.id, id))
                relation = "friend";
            else if (std::ranges::any_of(m_requests, [&](const FriendRequest& r) {
                         return r.status == "pending" && r.from == me.id && r.to == id;
                     }))
                relation = "requested";
            else if (std::ranges::any_of(m_requests, [&](const FriendRequest& r) {
                         return r.status == "pending" && r.from == id && r.to == me.id;
                     }))
                relation = "incoming";
            nlohmann::json item { { "userId", id }, { "appearanceVersion", other.appearanceVersion },
                { "relation", relation } };
            json::putIf(item, "handle", other.handle);
            json::putIf(item, "displayName", other.name);
            json::putIf(item, "tagline", other.tagline);
            if (other.bot)
                item["bot"] = true;
            items.push_back(std::move(item));
        }
        return HttpReply::json({ { "items", items } });
    }

    if (m == "POST" && p == "/invites") {
        // A missing scope becomes "circle". maxUses is at least 1, so 0 or -3 still gives an
        // invite that can be used once.
        Invite invite {
            .code = {},
            .by = me.id,
            .scope = json::stringAt(body, "scope").value_or("circle"),
            .maxUses = std::max<std::int64_t>(1, json::intAt(body, "maxUses").value_or(1)),
            .uses = 0,
            .expiresAt = nowText(),
            .createdAt = nowText(),
        };
        // Writes the next id in base 56, lowest digit first, and pads with '2', the digit for
        // zero. Id 57 gives 57 % 56 = 1, then 1, then zeros: "332222". Different ids give
        // different codes as long as six digits can hold them.
        for (std::int64_t n = m_nextId++; invite.code.size() < 6;
             n /= static_cast<std::int64_t>(kCodeAlphabet.size()))
            invite.code.push_back(kCodeAlphabet[static_cast<std::size_t>(n) % kCodeAlphabet.size()]);
        m_invites[invite.code] = invite;
        return HttpReply::json(201,
            { { "code", invite.code }, { "url", "https://vidar.test/join/" + invite.code },
                { "scope", invite.scope }, { "maxUses", invite.maxUses }, { "uses", 0 },
                { "expiresAt", invite.expiresAt }, { "createdAt", invite.createdAt } });
    }
    if (auto segments = request.segmentsAfter("/invites"); segments && !segments->empty()) {
        auto found = m_invites.find((*segments)[0]);
        if (found == m_invites.end())
            return HttpReply::error(404, "invalid_code");
        auto& invite = found->second;
        // With maxUses 2, the invite is valid at 0 and 1 uses and no longer at 2.
        const bool valid = !invite.revoked && invite.uses < invite.maxUses;
        // A revoked or used-up invite can still be looked up; "valid" is then false, and only
        // accepting it is refused.
        if (segments->size() == 1 && m == "GET") {
            const auto* by = user(invite.by);
            nlohmann::json inviter { { "userId", invite.by },
                { "appearanceVersion", by ? by->appearanceVersion : 0 } };
            if (by && by->handle)
                inviter["handle"] = *by->handle;
            if (by && by->name)
                inviter["displayName"] = *by->name;
            if (by)
                inviter["appearance"] = by->appearance;
            return HttpReply::json({ { "code", invite.code }, { "scope", invite.scope },
                { "invitedBy", inviter }, { "valid", valid }, { "expiresAt", invite.expiresAt } });
        }
        if (segments->size() == 1 && m == "DELETE" && invite.by == me.id) {
            // The entry stays in the map, so a later lookup finds the code and reports it as not
            // valid rather than unknown.
            invite.revoked = true;
            return HttpReply::empty(204);
        }
        if (segments->size() == 2 && m == "POST" && (*segments)[1] == "accept") {
            if (!valid)
                return HttpReply::error(410, "expired");
            if (invite.by == me.id)
                return HttpReply::error(422, "cannot_friend_self");
            if (areFriends(me.id, invite.by))
                return HttpReply::error(409, "already_friends");
            // Counted only after all refusals, so a failed attempt does not use up the invite.
            ++invite.uses;
            befriend(me.id, invite.by);
            // Tells the inviter who joined. inCircle is read from the inviter's side and after
            // befriend, so that it reflects the new link. wsBody is the same content plus the id
            // of the new friend.
            nlohmann::json body { { "handle", me.handle.value_or("") },
                { "inCircle", inCircle(invite.by, me.id) } };
            json::putIf(body, "displayName", me.name);
            auto wsBody = body;
            wsBody["friendId"] = me.id;
            deliver(invite.by, "inviteAccepted", me.id, body, "inviteAccepted", wsBody);
            return HttpReply::json({ { "friend", friendCard(me.id, invite.by) } });
        }
        return std::nullopt;
    }

    if (m == "GET" && p == "/blocks") {
        auto items = nlohmann::json::array();
        // The subscript creates an empty entry for a caller who has blocked nobody, which gives an
        // empty list.
        for (const auto& id : m_blocks[me.id]) {
            nlohmann::json item { { "userId", id }, { "blockedAt", m_blockedAt[me.id + id] } };
            if (const auto* other = user(id); other && other->handle)
                item["handle"] = *other->handle;
            items.push_back(std::move(item));
        }
        return HttpReply::json({ { "items", items } });
    }
    if (m == "POST" && p == "/blocks") {
        const BackendUser* target = nullptr;
        if (auto userId = json::stringAt(body, "userId"))
            target = user(*userId);
        else if (auto handle = json::stringAt(body, "handle"))
            target = userByHandle(*handle);
        // Target is also null when the body has neither userId nor handle, so that case is
        // answered with 404 too, as is blocking oneself.
        if (!target || target->id == me.id)
            return HttpReply::error(404, "user_not_found");
        m_blocks[me.id].insert(target->id);
        // Blocking someone again renews the time. The key joins both ids, caller first, and the
        // listing above builds it the same way.
        m_blockedAt[me.id + target->id] = nowText();
        // Blocking ends the friendship as well; unblocking below does not bring it back.
        unfriend(me.id, target->id);
        nlohmann::json out { { "userId", target->id }, { "blockedAt", m_blockedAt[me.id + target->id] } };
        json::putIf(out, "handle", target->handle);
        return HttpReply::json(201, out);
    }
    if (auto segments = request.segmentsAfter("/blocks");
        segments && segments->size() == 1 && m == "DELETE") {
        // Answers 204 whether or not the id was blocked, so the request can be repeated.
        m_blocks[me.id].erase((*segments)[0]);
        return HttpReply::empty(204);
    }
    return std::nullopt;
}

} // namespace test
