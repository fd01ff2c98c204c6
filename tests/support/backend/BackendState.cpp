/*
 * Keeps the backend's users, friendships, inbox events and rooms in memory and sends each REST
 * request to the handler for its path. Handlers and tests change the same containers, and what
 * another person should learn passes through deliver, which numbers the event and stores it both
 * for the inbox and for pushing. The server empties the push queues with takeUndelivered and
 * takePushes. Presence and pairs are not stored as such but worked out from users, links and rooms
 * at each call.
 */
#include "support/backend/BackendState.h"

#include "support/backend/BackendJson.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace test {

// Pads with zeros, so 3 gives an id that ends in 000000000003.
std::string BackendState::userIdFor(std::size_t n)
{
    char id[64];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012zu", n);
    return id;
}

// UTC with fixed-width fields, so for four-digit years comparing two texts as strings also
// compares the times.
std::string BackendState::nowText()
{
    const auto now = std::chrono::system_clock::now();
    const auto millis
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char text[64];
    // tm counts years from 1900 and months from 0: a tm_year of 125 and a tm_mon of 0 are written
    // as 2025-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
        utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

// One counter serves all kinds, so the numbers within a kind have gaps: a room that takes 4 leaves
// 5 for the invitation event delivered next.
std::string BackendState::newId(char kind)
{
    // Distinct from user ids by the fourth group, so that no id of one kind is ever taken for another.
    char id[64];
    std::snprintf(
        id, sizeof id, "00000000-0000-4000-%c000-%012lld", kind, static_cast<long long>(m_nextId++));
    return id;
}

// ---- Users ----

std::string BackendState::addUser(std::optional<std::string> handle, std::optional<std::string> name)
{
    // Counts all users, including those made by ensureUser: after one such account the first added
    // user is number 2.
    const std::string id = userIdFor(m_users.size() + 1);
    auto& user = ensureUser(id);
    user.handle = std::move(handle);
    user.name = std::move(name);
    return id;
}

// An existing user comes back unchanged, and the defaults are set on creation alone. The reference
// stays valid while other users are added, because a std::map does not move its elements; answer
// relies on this for the caller.
BackendUser& BackendState::ensureUser(const std::string& id)
{
    auto [it, inserted] = m_users.try_emplace(id);
    if (inserted) {
        auto& user = it->second;
        user.id = id;
        user.appearance = { { "skinIndex", 0 }, { "hairStyle", 0 }, { "hairIndex", 0 }, { "hoodieIndex", 0 },
            { "blush", 0 }, { "tattoo", 0 }, { "beard", 0 }, { "earring", 0 }, { "glasses", 0 },
            { "eyeSymbol", 0 }, { "chestIcon", 0 }, { "browWeight", 0 }, { "jaw", 0 }, { "eyeScale", 0 },
            { "noseSize", 0 }, { "styleRaw", "kawaii" } };
        user.settings = { { "showPresence", true }, { "showEvents", true }, { "quietHours", false },
            { "nowPrivacy", "friends" }, { "showTogether", true } };
    }
    return it->second;
}

BackendUser* BackendState::user(const std::string& id)
{
    auto it = m_users.find(id);
    return it == m_users.end() ? nullptr : &it->second;
}

const BackendUser* BackendState::user(const std::string& id) const
{
    auto it = m_users.find(id);
    return it == m_users.end() ? nullptr : &it->second;
}

// Lowers the wanted handle but not the stored one, so "@Mia" finds a user stored as "mia", while
// one stored as "Mia" is never found. Users without a handle are passed over.
BackendUser* BackendState::userByHandle(std::string_view handle)
{
    if (handle.starts_with('@'))
        handle.remove_prefix(1);
    std::string wanted(handle);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char may hold for bytes outside ASCII.
    std::ranges::transform(wanted, wanted.begin(), [](unsigned char c) { return std::tolower(c); });
    for (auto& [id, user] : m_users) {
        if (user.handle && *user.handle == wanted)
            return &user;
    }
    return nullptr;
}

// ---- Friends ----

void BackendState::befriend(
    const std::string& a, const std::string& b, bool aKeepsBInCircle, bool bKeepsAInCircle)
{
    // For people who are already friends nothing changes, not even the circle flags passed in.
    // Refusing a link to oneself also means that areFriends and inCircle are false for a user and
    // the same user.
    if (a == b || areFriends(a, b))
        return;
    const auto now = nowText();
    m_links[a].push_back({ .friendId = b, .inCircle = aKeepsBInCircle, .addedAt = now });
    m_links[b].push_back({ .friendId = a, .inCircle = bKeepsAInCircle, .addedAt = now });
}

void BackendState::unfriend(const std::string& a, const std::string& b)
{
    // Indexing creates an empty roster for an id that had none; the lookups below treat that like
    // a missing one.
    std::erase_if(m_links[a], [&](const Link& link) { return link.friendId == b; });
    std::erase_if(m_links[b], [&](const Link& link) { return link.friendId == a; });
}

// Looks in a's roster alone, which is enough as long as both rosters change together, as in
// befriend and unfriend.
bool BackendState::areFriends(const std::string& a, const std::string& b) const
{
    auto links = m_links.find(a);
    return links != m_links.end()
        && std::ranges::any_of(links->second, [&](const Link& link) { return link.friendId == b; });
}

std::vector<std::string> BackendState::friendsOf(const std::string& id) const
{
    std::vector<std::string> friends;
    if (auto links = m_links.find(id); links != m_links.end()) {
        for (const auto& link : links->second)
            friends.push_back(link.friendId);
    }
    return friends;
}

// One-sided: it tells whether the owner keeps the friend in the circle, and the other direction
// may differ. Someone who is no friend gives false.
bool BackendState::inCircle(const std::string& owner, const std::string& friendId) const
{
    auto links = m_links.find(owner);
    if (links == m_links.end())
        return false;
    auto link = std::ranges::find_if(links->second, [&](const Link& l) { return l.friendId == friendId; });
    return link != links->second.end() && link->inCircle;
}

void BackendState::moveFriend(const std::string& owner, const std::string& friendId, std::size_t position)
{
    auto& links = m_links[owner];
    auto link = std::ranges::find_if(links, [&](const Link& l) { return l.friendId == friendId; });
    if (link == links.end())
        return;
    // Copied because erase invalidates the iterator. The position then counts in the roster
    // without this friend: moving A in A, B, C to 1 gives B, A, C, and moving it to 9 is cut to 2
    // and gives B, C, A.
    Link moved = *link;
    links.erase(link);
    links.insert(links.begin() + static_cast<std::ptrdiff_t>(std::min(position, links.size())), moved);
}

// Records the request and nothing more; no event is delivered to the other user.
std::string BackendState::requestFriend(const std::string& from, const std::string& to)
{
    FriendRequest request {
        .id = newId('a'), .from = from, .to = to, .status = "pending", .createdAt = nowText()
    };
    m_requests.push_back(request);
    return request.id;
}

bool BackendState::isBlocked(const std::string& by, const std::string& id) const
{
    auto blocks = m_blocks.find(by);
    return blocks != m_blocks.end() && blocks->second.contains(id);
}

void BackendState::befriendFromRequest(const FriendRequest& request)
{
    // Comes first because inCircle below reads the link it makes. A new link has the default,
    // true; if the two were friends before, the existing flag is reported.
    befriend(request.from, request.to);
    // May be null, as a request can name an id with no user. The handle is then sent as an empty
    // string and the display name left out.
    const auto* accepter = user(request.to);
    nlohmann::json body { { "handle", accepter && accepter->handle ? *accepter->handle : "" },
        { "inCircle", inCircle(request.from, request.to) } };
    if (accepter && accepter->name)
        body["displayName"] = *accepter->name;
    auto wsBody = body;
    wsBody["friendId"] = request.to;
    deliver(request.from, "friendRequestAccepted", request.to, body, "friendRequestAccepted", wsBody);
}

// ---- Inbox ----

std::int64_t BackendState::deliver(std::string recipient, std::string type, std::string from,
    nlohmann::json payload, std::string wsType, nlohmann::json wsBody)
{
    // Numbers start at 1, which leaves 0 free to mean "none" in latestSeq and ackedSeq. The
    // recipient is not checked, so an event for an unknown id is stored as well.
    InboxEvent event {
        .seq = m_nextSeq++,
        .id = newId('9'),
        .recipient = std::move(recipient),
        .type = std::move(type),
        .from = std::move(from),
        .payload = std::move(payload),
        .wsType = std::move(wsType),
        .wsBody = std::move(wsBody),
        .createdAt = nowText(),
        .readAt = std::nullopt,
    };
    // Two separate copies: the inbox keeps its own for good reading later, while the other waits
    // for takeUndelivered. A later change to one does not reach the other.
    m_inbox.push_back(event);
    m_undelivered.push_back(std::move(event));
    return m_inbox.back().seq;
}

std::int64_t BackendState::touch(const std::string& from, const std::string& to, const std::string& kind,
    const std::string& value, std::optional<std::string> id)
{
    static const std::map<std::string, std::pair<std::string, std::string>> kinds {
        { "reaction", { "emoji", "reactionReceived" } },
        { "gesture", { "gesture", "gestureReceived" } },
        { "bubble", { "text", "bubbleReceived" } },
    };
    // An unknown kind makes at() throw std::out_of_range before anything is recorded. For "bubble"
    // with the value "hi" the payload becomes text: hi, and the frame type bubbleReceived.
    const auto& [key, wsType] = kinds.at(kind);
    nlohmann::json payload { { key, value } };
    auto wsBody = payload;
    wsBody["friendId"] = from;
    // Appends the event to both lists, so directly afterwards the last element of each is this
    // touch. The id has to be replaced in both, or the inbox and the pushed frame would name
    // different ids.
    const auto seq = deliver(to, kind, from, payload, wsType, wsBody);
    // A touch keeps the id its sender made for it, so that a seen receipt can name it.
    if (id)
        m_inbox.back().id = m_undelivered.back().id = *id;
    return seq;
}

std::vector<InboxEvent> BackendState::inboxOf(const std::string& recipient) const
{
    std::vector<InboxEvent> events;
    // Keeps the order of delivery, so sequence numbers rise through the result.
    std::ranges::copy_if(m_inbox, std::back_inserter(events),
        [&](const InboxEvent& event) { return event.recipient.empty() || event.recipient == recipient; });
    return events;
}

std::int64_t BackendState::latestSeq(const std::string& recipient) const
{
    std::int64_t latest = 0;
    for (const auto& event : m_inbox) {
        // The last match wins, which is the highest number because deliver appends in rising
        // order.
        if (event.recipient.empty() || event.recipient == recipient)
            latest = event.seq;
    }
    return latest;
}

// Hands out the waiting events once and leaves the list empty; the inbox copies stay.
std::vector<InboxEvent> BackendState::takeUndelivered()
{
    return std::exchange(m_undelivered, {});
}

// Unlike events, these frames are kept nowhere else, so the caller that takes them has the last
// copy.
std::vector<BackendState::Push> BackendState::takePushes()
{
    return std::exchange(m_pushes, {});
}

std::int64_t BackendState::ackedSeq(const std::string& account) const
{
    auto acked = m_acked.find(account);
    return acked == m_acked.end() ? 0 : acked->second;
}

// ---- Presence ----

nlohmann::json BackendState::presenceItems(const std::string& account) const
{
    auto items = nlohmann::json::array();
    for (const auto& friendId : friendsOf(account)) {
        const auto* other = user(friendId);
        // The user can be missing because befriend links ids without creating users for them.
        if (!other || !other->mode || !inCircle(account, friendId))
            continue;
        // The block is asked from the friend's side: a friend who has blocked this account is not
        // shown to it. A missing showPresence counts as true.
        if (!other->settings.value("showPresence", true) || isBlocked(friendId, account))
            continue;
        nlohmann::json item { { "friendId", friendId }, { "freshness", "live" }, { "mode", *other->mode },
            { "dim", 0.0 }, { "music", other->music } };
        json::putIf(item, "now", other->now);
        json::putIf(item, "mood", other->mood);
        json::putIf(item, "status", other->status);
        // The privacy setting hides just the now-status and its time; the rest of the item is
        // still sent.
        if (other->nowStatus && other->settings.value("nowPrivacy", "friends") != "nobody") {
            item["nowStatus"] = *other->nowStatus;
            json::putIf(item, "nowUpdatedAt", other->nowUpdatedAt);
        }
        items.push_back(std::move(item));
    }
    return items;
}

nlohmann::json BackendState::pairs(const std::string& account) const
{
    auto pairs = nlohmann::json::array();
    for (const auto& room : m_rooms) {
        // A pending pair has one participant, so it appears after the invitee accepts.
        if (!room.pairId || room.status != "active" || room.participants.size() != 2)
            continue;
        const auto& a = room.participants[0];
        const auto& b = room.participants[1];
        // Both people must be in the account's circle. Nobody is in their own, so an account's own
        // pair is not listed.
        if (!inCircle(account, a) || !inCircle(account, b))
            continue;
        nlohmann::json pair { { "a", a }, { "b", b }, { "activity", room.activity },
            { "startedAt", room.startedAt.value_or(nowText()) } };
        json::putIf(pair, "label", room.customLabel);
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

// ---- Rooms ----

Room* BackendState::room(const std::string& id)
{
    auto it = std::ranges::find_if(m_rooms, [&](const Room& r) { return r.id == id; });
    return it == m_rooms.end() ? nullptr : &*it;
}

// Skips the invitation: both are participants from the start, and no event is delivered.
// Friendship is not checked.
std::string BackendState::startPair(
    const std::string& a, const std::string& b, const std::string& activity, std::optional<std::string> label)
{
    Room pair {
        .id = newId('b'),
        .pairId = std::nullopt,
        .status = "active",
        .activity = activity,
        .customLabel = std::move(label),
        .topic = std::nullopt,
        .openDoor = false,
        .inviter = a,
        .invitee = b,
        .participants = { a, b },
        .invited = {},
        .startedAt = nowText(),
        .expiresAt = nowText(),
    };
    // Set after construction because it is built from the room's own id.
    pair.pairId = "pair-" + pair.id;
    m_rooms.push_back(pair);
    return pair.id;
}

// ---- REST ----

std::optional<HttpReply> BackendState::answer(const RecordedRequest& request, const std::string& account)
{
    // The first request of an unknown account creates its user, so the handlers always have a
    // caller to work on.
    auto& me = ensureUser(account);
    const auto body = request.jsonBody();
    const auto& p = request.path;
    // Prefixes end in a slash, so that a longer name such as /meadow is not taken for /me. A
    // handler may still return nothing for a path sent to it.
    if (p == "/me" || p.starts_with("/me/") || p == "/account/onboarded" || p.starts_with("/handles/")
        || p == "/presence" || p == "/presence/heartbeat")
        return answerMe(request, body, me);
    if (p == "/friends" || p.starts_with("/friends/") || p == "/friend-requests"
        || p.starts_with("/friend-requests/") || p == "/users/search" || p == "/invites"
        || p.starts_with("/invites/") || p == "/blocks" || p.starts_with("/blocks/"))
        return answerFriends(request, body, me);
    if (p == "/inbox" || p.starts_with("/inbox/"))
        return answerInbox(request, body, me);
    if (p == "/rooms" || p.starts_with("/rooms/"))
        return answerRooms(request, body, me);
    return std::nullopt;
}

} // namespace test
