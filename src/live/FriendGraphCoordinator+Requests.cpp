/*
 * Sends the owner's friend actions to the server and brings incoming requests back to the scene.
 * An action starts in a plain method, which settles its input at once and detaches a coroutine.
 * The coroutine holds a shared pointer to the coordinator, so the object outlives the request; the
 * scene is held weakly and locked only when it is needed. Coroutines that may change friendships
 * finish by asking for a fresh roster, which settles what is shown. The poll and the two answer
 * methods share three containers, two id mappings and the set of locally answered requests, and
 * these must be kept in step.
 */
#include "core/Unicode.h"
#include "live/FriendGraphCoordinator.h"
#include "live/FriendGraphScene.h"
#include "live/IdentityMap.h"

#include <algorithm>

// The outbound half of the friend graph: the incoming-request poll, friend requests both ways, search,
// unfriending, blocking, moving friends between the shelf and the list, invitations and the development
// operations.

namespace vidar {

namespace {

// Takes off a single leading "@": "@anna" becomes "anna", and "@@anna" still keeps one.
std::string withoutOneAt(const std::string& handle)
{
    return handle.starts_with('@') ? handle.substr(1) : handle;
}

// Spaces and tabs only: a line break typed into the search stays part of the query.
std::string trimmedQuery(const std::string& query)
{
    const auto first = query.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    // Some character other than a space or tab exists by now, so this search cannot fail. For "
    // ab " first is 2 and last is 3, and the length 3 - 2 + 1 keeps "ab".
    const auto last = query.find_last_not_of(" \t");
    return query.substr(first, last - first + 1);
}

// The decision rests on the server's error code, not on the message text. An error without an API
// part counts as some other failure.
bool isCircleFull(const VidarNetError& error)
{
    const auto* api = error.apiError();
    return api && api->code == "circle_full";
}

} // namespace

// ---- Friend indices and the list ----

std::optional<core::Uuid> FriendGraphCoordinator::uuidFor(int64_t sceneIndex) const
{
    // One index space covers both places: indices below m_cardCount are shelf slots, and the rest
    // are positions in m_listOrder. With 5 cards, index 7 is m_listOrder[2]. The order changes
    // with each ingest and each drop, so an index must be turned into an id as soon as it is
    // reported.
    if (sceneIndex < m_cardCount)
        return m_identity->uuid(sceneIndex);
    const int64_t j = sceneIndex - m_cardCount;
    if (j < 0 || j >= static_cast<int64_t>(m_listOrder.size()))
        return std::nullopt;
    return m_listOrder[static_cast<size_t>(j)];
}

// Takes a friend out of the list without waiting for the roster. Scene indices past the cards are
// positions in m_listOrder, so it has to shrink together with the list in m_people. A friend on a
// shelf slot is not in m_listOrder, and the call then does nothing.
void FriendGraphCoordinator::dropFromList(const core::Uuid& id, const std::optional<std::string>& handle)
{
    auto found = std::ranges::find(m_listOrder, id);
    if (found == m_listOrder.end())
        return;
    m_listOrder.erase(found);
    if (!handle || handle->empty())
        return;
    m_people->removeListFriend(*handle);
}

std::string FriendGraphCoordinator::lookupHandle(const std::string& handle)
{
    // The "@" goes first, then the case: "@Anna" gives "anna".
    return core::unicodeLowercased(withoutOneAt(handle));
}

// ---- The incoming-request poll ----

void FriendGraphCoordinator::advance(double seconds)
{
    // Time keeps adding up while a request is out, so after an answer slower than the cadence the
    // next poll starts on the following advance. The reset to zero drops any excess, so a long
    // pause leads to one poll and not to a burst.
    m_requestPollAcc += seconds;
    if (m_requestPollAcc < kRequestCadence || m_requestInFlight)
        return;
    m_requestPollAcc = 0;
    m_requestInFlight = true;
    runPoll(shared_from_this()).detach();
}

core::Task<void> FriendGraphCoordinator::runPoll(Self self)
{
    std::optional<std::string> direction = "incoming";
    auto result = co_await self->m_api->getFriendRequests(direction);
    self->finishPoll(result);
}

// Every way out of here has to clear m_requestInFlight, otherwise advance would never start
// another poll.
void FriendGraphCoordinator::finishPoll(const NetResult<WireFriendRequestList>& result)
{
    auto scene = result ? m_scene.lock() : nullptr;
    if (!result) {
        // Only the first failure in a row is logged; a success arms the message again.
        if (!m_loggedRequestErr) {
            m_log("[live] GET /friend-requests: " + result.error().description());
            m_loggedRequestErr = true;
        }
    } else {
        m_loggedRequestErr = false;
    }
    if (!result || !scene) {
        m_requestInFlight = false;
        return;
    }

    // Filled from all items before any is skipped below, because the removal rules at the end ask
    // what the server lists, not what could be shown.
    std::set<std::string> listed;
    for (const auto& item : result->items)
        listed.insert(item.requestId);
    for (const auto& item : result->items) {
        // Skips requests already on display and those answered here. The mapping is filled inside
        // this loop, so a request id repeated within one answer is also shown only once.
        if (m_inviteOfReqId.contains(item.requestId) || m_resolvedLocally.contains(item.requestId))
            continue;
        if (!item.user)
            continue;
        // A request without a readable user id gets no mapping, so the next poll looks at it
        // afresh.
        const auto userId = core::parseUuid(item.user->userId);
        if (!userId)
            continue;
        // The scene knows a request by this local number, which is never used twice. Both mappings
        // are in place before the scene is told, so an answer given during that call would already
        // find its request.
        const int64_t id = m_nextInviteId++;
        m_reqIdOfInvite[id] = item.requestId;
        m_inviteOfReqId[item.requestId] = id;
        scene->receiveFriendInvite(ShelfSceneView::IncomingInvite {
            .id = id,
            .name = displayName(item.user->handle, item.user->displayName),
            .handle = item.user->handle.value_or(""),
            .tagline = item.user->tagline,
            .tags = item.user->tags,
            .presetStep = presetStep(*userId),
        });
        m_log("[live] заявка в друзья ← " + item.user->handle.value_or(item.user->userId));
    }

    // A request the server no longer lists was withdrawn or answered elsewhere. The mappings go first, so
    // that the decline the shelf reports back for it finds nothing to send.
    const auto shown = m_inviteOfReqId;
    // The loop runs over a copy because its body erases from m_inviteOfReqId, which would
    // invalidate the iterator of a loop over the map itself.
    for (const auto& [requestId, inviteId] : shown) {
        if (listed.contains(requestId))
            continue;
        m_inviteOfReqId.erase(requestId);
        m_reqIdOfInvite.erase(inviteId);
        scene->declineIncomingFriend(inviteId);
    }
    // An answered request stays hidden while the server still lists it, and is forgotten once it is gone.
    std::erase_if(
        m_resolvedLocally, [&](const std::string& requestId) { return !listed.contains(requestId); });
    m_requestInFlight = false;
}

// ---- Outgoing requests ----

void FriendGraphCoordinator::sendRequest(const std::string& handle)
{
    // Opens the pending state before the request leaves; runSend closes it with clearFriendPending
    // on success or declineFriend on failure.
    m_people->requestFriend(handle);
    runSend(shared_from_this(), handle).detach();
}

core::Task<void> FriendGraphCoordinator::runSend(Self self, std::string handle)
{
    // The handle travels as the caller gave it, "@" included.
    std::optional<std::string> byHandle = handle;
    // The call takes a handle or a user id, and the one not in use stays empty. runBlock fills the
    // other one.
    std::optional<std::string> noUserId;
    auto result = co_await self->m_api->sendFriendRequest(byHandle, noUserId);
    if (result) {
        self->m_log("[live] заявка отправлена " + handle);
        // The search shown says who was asked; run it again so that it says so.
        if (!self->m_lastQuery.empty())
            self->search(self->m_lastQuery);
        self->m_people->clearFriendPending();
    } else {
        self->m_log("[live] POST /friend-requests " + handle + ": " + result.error().description()
            + " — снять ожидание");
        self->m_people->declineFriend();
    }
    self->reloadRoster();
}

void FriendGraphCoordinator::cancelRequest(const std::string& handle)
{
    // The first copy, without its "@", is for matching; the second stays as given, for the log.
    runCancel(shared_from_this(), withoutOneAt(handle), handle).detach();
}

// Retracting needs the server's request id, and none is kept for outgoing requests. The outgoing
// list is therefore fetched first and searched by handle.
core::Task<void> FriendGraphCoordinator::runCancel(Self self, std::string target, std::string handle)
{
    std::optional<std::string> direction = "outgoing";
    auto list = co_await self->m_api->getFriendRequests(direction);
    if (!list) {
        self->m_log("[live] DELETE /friend-requests " + handle + ": " + list.error().description());
        self->reloadRoster();
        co_return;
    }
    const std::string wanted = core::unicodeLowercased(target);
    std::optional<std::string> requestId;
    for (const auto& item : list->items) {
        // The handle on the user card wins; the item's own handle is used when there is no card or
        // the card has none.
        std::optional<std::string> itemHandle
            = item.user && item.user->handle ? item.user->handle : item.handle;
        if (!itemHandle)
            continue;
        // Both sides are lower-cased, so a request listed as "Anna" is found for "@anna".
        if (core::unicodeLowercased(*itemHandle) == wanted) {
            requestId = item.requestId;
            break;
        }
    }
    if (!requestId) {
        self->m_log("[live] отмена заявки " + handle + ": не нашёл её в исходящих");
        co_return;
    }
    auto result = co_await self->m_api->retractFriendRequest(*requestId);
    if (result) {
        self->m_log("[live] заявка отозвана " + handle);
        if (!self->m_lastQuery.empty())
            self->search(self->m_lastQuery);
    } else {
        self->m_log("[live] DELETE /friend-requests " + handle + ": " + result.error().description());
    }
    self->reloadRoster();
}

// ---- Answering incoming requests ----

std::optional<std::string> FriendGraphCoordinator::resolveLocally(int64_t inviteId)
{
    // The mapping goes before the request, so a second press of the same request finds nothing to send
    // and a poll meanwhile does not show it again.
    auto found = m_reqIdOfInvite.find(inviteId);
    // An unknown id was already answered here or removed by the poll. The empty result makes
    // accept and decline do nothing, which is also how a decline reported back during finishPoll
    // ends.
    if (found == m_reqIdOfInvite.end())
        return std::nullopt;
    // Copied out first, since erasing the entry destroys the string that found points to.
    std::string requestId = found->second;
    m_reqIdOfInvite.erase(found);
    m_inviteOfReqId.erase(requestId);
    m_resolvedLocally.insert(requestId);
    return requestId;
}

void FriendGraphCoordinator::acceptRequest(int64_t inviteId)
{
    if (auto requestId = resolveLocally(inviteId))
        runAccept(shared_from_this(), std::move(*requestId)).detach();
}

void FriendGraphCoordinator::declineRequest(int64_t inviteId)
{
    if (auto requestId = resolveLocally(inviteId))
        runDecline(shared_from_this(), std::move(*requestId)).detach();
}

// After a success the id stays in m_resolvedLocally until a poll no longer lists the request,
// which covers an answer to a poll that was sent before the accept.
core::Task<void> FriendGraphCoordinator::runAccept(Self self, std::string requestId)
{
    auto result = co_await self->m_api->acceptFriendRequest(requestId);
    if (result) {
        self->m_log("[live] заявка принята → друг " + result->handle.value_or(result->friendId));
    } else {
        self->m_log("[live] POST /accept " + requestId + ": " + result.error().description()
            + " — верну заявку в поллинг");
        // The next poll shows it again, under a new local id.
        self->m_resolvedLocally.erase(requestId);
    }
    self->reloadRoster();
}

// Declining adds no friend, so the roster is not reloaded on either outcome.
core::Task<void> FriendGraphCoordinator::runDecline(Self self, std::string requestId)
{
    auto result = co_await self->m_api->declineFriendRequest(requestId);
    if (result)
        co_return;
    self->m_log("[live] POST /decline " + requestId + ": " + result.error().description()
        + " — верну заявку в поллинг");
    self->m_resolvedLocally.erase(requestId);
}

// ---- Search ----

void FriendGraphCoordinator::search(const std::string& query)
{
    std::string q = trimmedQuery(query);
    // Every search makes the answers to the earlier ones stale, the empty one included.
    const int64_t generation = ++m_searchGeneration;
    // Stored trimmed, and also when empty: runSend and runCancel repeat this query, and after a
    // cleared search there must be nothing to repeat.
    m_lastQuery = q;
    if (q.empty()) {
        if (auto scene = m_scene.lock())
            scene->setFriendCandidates({});
        return;
    }
    runSearch(shared_from_this(), std::move(q), generation).detach();
}

core::Task<void> FriendGraphCoordinator::runSearch(Self self, std::string query, int64_t generation)
{
    auto result = co_await self->m_api->searchUsers(query, kSearchLimit);
    if (!result) {
        self->m_log("[live] GET /users/search: " + result.error().description());
        co_return;
    }
    auto scene = self->m_scene.lock();
    // Drops late answers. If "ab" went out as generation 4 and "abc" as 5, the answer for 4 is
    // ignored even when it arrives last.
    if (generation != self->m_searchGeneration || !scene)
        co_return;
    std::vector<ShelfSceneView::FriendCandidate> candidates;
    for (const auto& item : result->items) {
        const auto userId = core::parseUuid(item.userId);
        if (!userId)
            continue;
        candidates.push_back(ShelfSceneView::FriendCandidate {
            .name = displayName(item.handle, item.displayName),
            .handle = item.handle.value_or(""),
            .tagline = item.tagline.value_or(""),
            .presetStep = presetStep(*userId),
            .relation = item.relation,
        });
    }
    scene->setFriendCandidates(candidates);
}

// ---- Unfriend, block and the shelf switch ----

void FriendGraphCoordinator::unfriend(int64_t sceneIndex)
{
    // The id and the handle are both fixed before the request goes out. An ingest in the meantime
    // may reorder the list and rebuild the handle map, and the index could then mean someone else.
    const auto id = uuidFor(sceneIndex);
    if (!id)
        return;
    runUnfriend(shared_from_this(), *id, handleOf(*id)).detach();
}

core::Task<void> FriendGraphCoordinator::runUnfriend(
    Self self, core::Uuid id, std::optional<std::string> handle)
{
    auto result = co_await self->m_api->unfriend(core::lowercaseString(id));
    if (result) {
        self->m_log("[live] расфрендил " + handle.value_or(""));
        self->dropFromList(id, handle);
    } else {
        // Still a friend on the server: the list keeps them, and the owner hears that it did not work.
        self->m_log("[live] DELETE /friends: " + result.error().description());
        if (auto scene = self->m_scene.lock())
            scene->showNotice("удалить не вышло");
    }
    self->reloadRoster();
}

void FriendGraphCoordinator::block(int64_t sceneIndex)
{
    const auto id = uuidFor(sceneIndex);
    if (!id)
        return;
    runBlock(shared_from_this(), *id, handleOf(*id)).detach();
}

core::Task<void> FriendGraphCoordinator::runBlock(Self self, core::Uuid id, std::optional<std::string> handle)
{
    std::optional<std::string> userId = core::lowercaseString(id);
    std::optional<std::string> noHandle;
    auto result = co_await self->m_api->blockUser(userId, noHandle);
    // The friend leaves the list only once the server has agreed; after a failure the list is
    // untouched and a notice is shown.
    if (result) {
        self->m_log("[live] заблокировал " + handle.value_or(""));
        self->dropFromList(id, handle);
    } else {
        self->m_log("[live] POST /blocks: " + result.error().description());
        if (auto scene = self->m_scene.lock())
            scene->showNotice("заблокировать не вышло");
    }
    self->reloadRoster();
}

void FriendGraphCoordinator::setCircle(int64_t sceneIndex, bool inCircle)
{
    const auto id = uuidFor(sceneIndex);
    // One change per friend at a time: a second switch is ignored while the first is out, though
    // other friends can still be moved.
    if (!id || m_circleInFlight.contains(*id))
        return;
    m_circleInFlight.insert(*id);
    runSetCircle(shared_from_this(), *id, inCircle).detach();
}

core::Task<void> FriendGraphCoordinator::runSetCircle(Self self, core::Uuid id, bool inCircle)
{
    auto result = co_await self->m_api->setFriendCircle(core::lowercaseString(id), inCircle);
    if (result) {
        self->m_log("[live] полка: " + self->handleOf(id).value_or("друг") + " → "
            + (inCircle ? "на полке" : "в списке"));
    } else {
        self->m_log("[live] PATCH /friends (круг): " + result.error().description());
        // A full shelf is the only refusal the owner is told about; other failures go to the log
        // alone.
        if (isCircleFull(result.error())) {
            if (auto scene = self->m_scene.lock())
                scene->showNotice("на полке уже пятеро");
        }
    }
    // The reload brings the shelf to the server's circle, also when the change was refused.
    self->reloadRoster();
    // Released on both outcomes, or this friend could not be moved again.
    self->m_circleInFlight.erase(id);
}

// ---- Invitations ----

void FriendGraphCoordinator::createInvite()
{
    runCreateInvite(shared_from_this()).detach();
}

core::Task<void> FriendGraphCoordinator::runCreateInvite(Self self)
{
    auto result = co_await self->m_api->createInvite(1, 168);
    // The link and the code let anyone in: the log says only that there is one.
    if (result)
        self->m_log("[live] инвайт: …");
    else
        self->m_log("[live] POST /invites: " + result.error().description());
}

void FriendGraphCoordinator::acceptInvite(const std::string& code)
{
    runAcceptInvite(shared_from_this(), code).detach();
}

core::Task<void> FriendGraphCoordinator::runAcceptInvite(Self self, std::string code)
{
    auto result = co_await self->m_api->acceptInvite(code);
    if (result) {
        const auto& card = result->friend_;
        self->m_log("[live] инвайт принят → " + card.handle.value_or(card.friendId) + " в круге");
    } else {
        self->m_log("[live] POST /invites/…/accept: " + result.error().description());
    }
    // Accepting an invitation adds nothing locally; the new friend appears through the roster.
    self->reloadRoster();
}

// ---- Development operations ----

void FriendGraphCoordinator::debugAcceptAllIncoming()
{
    runDebugAcceptAll(shared_from_this()).detach();
}

core::Task<void> FriendGraphCoordinator::runDebugAcceptAll(Self self)
{
    std::optional<std::string> direction = "incoming";
    auto list = co_await self->m_api->getFriendRequests(direction);
    if (!list)
        co_return;
    // The local ids of these requests are left alone: the next poll's vanished-request rule removes them.
    for (const auto& item : list->items) {
        // The requests are answered one after another, and a failed answer does not stop the rest.
        auto answer = co_await self->m_api->acceptFriendRequest(item.requestId);
        (void)answer;
        const bool named = item.user && item.user->handle;
        self->m_log("[live] (debug) принял заявку от " + (named ? *item.user->handle : item.requestId));
    }
    self->reloadRoster();
}

void FriendGraphCoordinator::debugUnfriend(const std::string& handle)
{
    // The map is rebuilt by each ingest and holds shelf and list friends alike; a handle it lacks
    // sends no request.
    auto found = m_uuidOfHandle.find(lookupHandle(handle));
    if (found == m_uuidOfHandle.end()) {
        m_log("[live] (debug) нет друга " + handle);
        return;
    }
    runDebugUnfriend(shared_from_this(), found->second).detach();
}

core::Task<void> FriendGraphCoordinator::runDebugUnfriend(Self self, core::Uuid id)
{
    auto result = co_await self->m_api->unfriend(core::lowercaseString(id));
    (void)result;
    // Removed whatever the server answered. The roster asked for next carries the whole list, so a
    // friend the server kept comes back with it.
    self->m_people->removeListFriend(self->handleOf(id).value_or(""));
    self->reloadRoster();
}

void FriendGraphCoordinator::debugBlock(const std::string& handle)
{
    runDebugBlock(shared_from_this(), lookupHandle(handle), handle).detach();
}

core::Task<void> FriendGraphCoordinator::runDebugBlock(Self self, std::string lookup, std::string handle)
{
    std::optional<std::string> noUserId;
    std::optional<std::string> byHandle = lookup;
    // Blocks by handle, so the target need not be a friend. The local removal below applies only
    // to someone the last roster named.
    auto result = co_await self->m_api->blockUser(noUserId, byHandle);
    if (result)
        self->m_log("[live] (debug) заблокировал " + handle);
    else
        self->m_log("[live] (debug) POST /blocks: " + result.error().description());
    if (auto found = self->m_uuidOfHandle.find(lookup); found != self->m_uuidOfHandle.end()) {
        self->m_people->removeListFriend(self->handleOf(found->second).value_or(""));
    }
    self->reloadRoster();
}

} // namespace vidar
