/*
 * Turns typed calls into HTTP requests against one base address and hands back decoded answers or
 * errors. Calls with a fixed path use get, post, put, patch or del; where an id, handle or code is
 * part of the path, segmentPath checks and encodes it and the result goes into request. The
 * sending is done by perform, a coroutine that adds the headers, waits for the transport and sorts
 * the outcome. It shares the token provider and the refresh hook across calls, and an expired
 * token makes it refresh and send the same request one more time.
 */
#include "net/ApiClient.h"

#include "core/Unicode.h"
#include "core/Uuid.h"
#include "net/CurlTransport.h"
#include "wire/WireRules.h"

namespace vidar {

core::Expected<WireHealth, WireDecodeError> WireHealth::decode(const nlohmann::json& json)
{
    // The reader keeps track of what went wrong: the fields count only once finish has turned them
    // into a value or an error.
    wire::ObjectReader reader(json, kTypeName);
    WireHealth health;
    health.status = reader.required<std::string>("status");
    health.db = reader.required<bool>("db");
    return reader.finish(std::move(health));
}

// Each call gives a new key, so a caller makes one per action and passes it along; perform reuses
// the key it was given when it sends again.
std::string IdempotencyKeys::make()
{
    return core::lowercaseString(core::randomUuid());
}

std::shared_ptr<ApiClient> ApiClient::create(Url baseURL, std::shared_ptr<HttpTransport> transport)
{
    if (!transport)
        transport = std::make_shared<CurlTransport>();
    // A shared_ptr has to own the client from the start: perform calls shared_from_this, which
    // throws std::bad_weak_ptr on an object without such an owner.
    return std::shared_ptr<ApiClient>(new ApiClient(std::move(baseURL), std::move(transport)));
}

ApiClient::ApiClient(Url baseURL, std::shared_ptr<HttpTransport> transport)
    : m_baseURL(std::move(baseURL))
    , m_transport(std::move(transport))
{
}

// Joins base and path with exactly one slash between them, whether or not either brings its own: a
// base path "/v1/" and "/me" give "/v1/me", and so do "/v1" and "me". Only one slash is trimmed on
// each side.
std::string ApiClient::makeURL(std::string_view path, const std::vector<QueryItem>& query) const
{
    if (path.starts_with('/'))
        path.remove_prefix(1);
    // Works on a copy, as the base address serves every call.
    Url url = m_baseURL;
    std::string base = url.path;
    if (base.ends_with('/'))
        base.pop_back();
    // An empty path, or one that was just "/", leaves the base path without a trailing slash.
    url.path = path.empty() ? base : base + "/" + escapePathForURL(path);
    // Without items the base address keeps a query of its own; with items that query is replaced,
    // not extended.
    if (!query.empty())
        url.query = buildQuery(query);
    return url.toString();
}

// Sends one request and gives the body of a successful answer, still undecoded. The parameters are
// taken by value because the coroutine outlives the caller's expression: they stay in its frame
// across each wait and are still there for the second sending. `retrying` is true only on that
// second pass.
core::Task<NetResult<std::string>> ApiClient::perform(std::string method, std::string path,
    std::vector<QueryItem> query, std::optional<std::string> body, std::optional<std::string> idempotencyKey,
    bool retrying)
{
    // Keeps the client alive while the coroutine is suspended, even if the last outside owner lets
    // go of it meanwhile.
    auto self = shared_from_this();

    HttpRequest request;
    // Method, path and body are copied into the request, not moved, since the second sending needs
    // them again.
    request.method = method;
    request.url = makeURL(path, query);
    request.headers.emplace_back("Accept", "application/json");
    // What counts is whether there is a body, not its length: an empty string is still sent as
    // JSON.
    if (body) {
        request.body = body;
        request.headers.emplace_back("Content-Type", "application/json");
    }
    if (idempotencyKey)
        request.headers.emplace_back("Idempotency-Key", *idempotencyKey);
    // Asked anew on every pass, which is how the second sending picks up the token that the
    // refresh brought. With no provider, or no token from it, the request goes out without
    // authorization.
    if (m_tokenProvider) {
        if (auto token = m_tokenProvider())
            request.headers.emplace_back("Authorization", "Bearer " + *token);
    }

    // The lambda owns the request and a share of the transport. It is mutable so that the request
    // can be moved out, which also means it can send only once.
    auto send
        = [transport = m_transport, request = std::move(request)](core::Completion<HttpResult> done) mutable {
              transport->send(std::move(request), [done](HttpResult answer) { done(std::move(answer)); });
          };
    auto result = co_await core::awaitCallback<HttpResult>(std::move(send));

    // No HTTP answer was obtained here. An invalid response keeps its own error kind; every other
    // failure becomes a transport error with its description.
    if (!result) {
        if (result.error().kind == HttpFailure::Kind::invalidResponse)
            co_return std::unexpected(VidarNetError::invalidResponse());
        co_return std::unexpected(VidarNetError::transport(result.error().description));
    }
    HttpResponse& response = *result;
    // Both ends belong to success: 200 and 299 return the body, 199 and 300 go on to be decoded as
    // API errors.
    if (response.status >= 200 && response.status <= 299)
        co_return std::move(response.body);

    ApiError error = ApiError::decode(response.body, response.status, RateLimitInfo::from(response.headers));
    // Sign-in and refresh answers never refresh (the refresh itself goes to /auth/token); logout may.
    const bool refreshablePath = path.find("/auth/") == std::string::npos || path.ends_with("/auth/logout");
    // All four conditions must hold. The `retrying` check bounds the recursion: if the second
    // answer also reports an expired token, that error is returned without another refresh. When
    // the hook answers false, the first error falls through to the end.
    if (error.isTokenExpired() && !retrying && refreshablePath && m_refreshHook) {
        // A copy in the coroutine's frame stays callable during the wait, even if the member is
        // replaced in the meantime.
        auto hook = m_refreshHook;
        const bool refreshed = co_await hook();
        if (refreshed)
            co_return co_await perform(std::move(method), std::move(path), std::move(query), std::move(body),
                std::move(idempotencyKey), true);
    }
    co_return std::unexpected(VidarNetError::api(std::move(error)));
}

core::Task<NetResult<WireHealth>> ApiClient::health()
{
    return get<WireHealth>("/health");
}

// Drops one leading '@' and lowercases the rest, so "@Anna" and "anna" name the same handle. A
// second '@' stays: "@@anna" gives "@anna".
std::string ApiClient::normalizedHandle(std::string_view handle)
{
    if (handle.starts_with('@'))
        handle.remove_prefix(1);
    return core::unicodeLowercased(handle);
}

// Normalises before encoding, so that the test for '@' sees the character itself and not an
// encoded form.
std::string ApiClient::pathHandle(std::string_view handle)
{
    return encodePathSegment(normalizedHandle(handle));
}

// Unlike a handle, a code keeps its case and any leading '@'.
std::string ApiClient::pathCode(std::string_view code)
{
    return encodePathSegment(code);
}

// Builds a path around one variable part: "/friends/", "abc" and "/appearance" give
// "/friends/abc/appearance". The value is checked raw, before encoding, and only the value is
// encoded, because the slashes in prefix and suffix must remain separators. A refused value gives
// an error in place of a path, and callers pass that result on as it is.
NetResult<std::string> ApiClient::segmentPath(
    std::string_view prefix, std::string_view value, std::string_view suffix)
{
    if (!isUsablePathSegment(value))
        return std::unexpected(VidarNetError::invalidRequest("refused path segment"));
    std::string path(prefix);
    path += encodePathSegment(value);
    path += suffix;
    return path;
}

// Authentication.

core::Task<NetResult<WireTokenPair>> ApiClient::registerAccount(
    std::string email, std::string password, WireDeviceInfo device)
{
    return post<WireTokenPair>("/auth/register",
        WireRegisterRequest {
            .email = std::move(email), .password = std::move(password), .device = std::move(device) });
}

core::Task<NetResult<WireTokenPair>> ApiClient::login(
    std::string email, std::string password, WireDeviceInfo device)
{
    return post<WireTokenPair>("/auth/login",
        WireLoginRequest {
            .email = std::move(email), .password = std::move(password), .device = std::move(device) });
}

// Takes the refresh token as an argument because the client stores none. An expired token reported
// here goes straight back to the caller, which keeps a refresh from starting another.
core::Task<NetResult<WireAccessRefresh>> ApiClient::refreshSession(std::string refreshToken)
{
    return post<WireAccessRefresh>(
        "/auth/token", WireRefreshRequest { .refreshToken = std::move(refreshToken) });
}

// Only tells the server: the client holds no tokens, so those behind the token provider stay until
// their owner drops them. With an expired token this call may refresh first and then be sent
// again.
core::Task<NetResult<void>> ApiClient::logout()
{
    return postNoContent("/auth/logout", EmptyBody {});
}

// Own profile, handles and presence.

core::Task<NetResult<WireProfileMe>> ApiClient::getMe()
{
    return get<WireProfileMe>("/me");
}

core::Task<NetResult<WireProfileMe>> ApiClient::patchIdentity(WireIdentityPatch patch)
{
    // The parameter has the same name as the method and hides it, so `this->` is needed to reach
    // the method.
    return this->patch<WireProfileMe>("/me", std::move(patch));
}

core::Task<NetResult<WireAppearance>> ApiClient::putAppearance(WireAppearance appearance)
{
    return put<WireAppearance>("/me/appearance", std::move(appearance));
}

core::Task<NetResult<WireSettings>> ApiClient::patchSettings(WireSettings settings)
{
    return patch<WireSettings>("/me/settings", std::move(settings));
}

core::Task<NetResult<WireNowOut>> ApiClient::putNow(WireNowStatus now)
{
    return put<WireNowOut>("/me/now", std::move(now));
}

// Unlike the deletions made with request<void>, this one decodes an answer, of the same type as
// putNow's.
core::Task<NetResult<WireNowOut>> ApiClient::deleteNow()
{
    return del<WireNowOut>("/me/now");
}

core::Task<NetResult<WireOnboardedOut>> ApiClient::markOnboarded()
{
    return post<WireOnboardedOut>("/account/onboarded", EmptyBody {});
}

core::Task<NetResult<WireHandleAvailability>> ApiClient::checkHandle(std::string handle)
{
    // Takes normalizedHandle, not pathHandle: segmentPath does the encoding, and a value already
    // encoded would be encoded twice.
    return request<WireHandleAvailability>(
        { .method = "GET", .path = segmentPath("/handles/", normalizedHandle(handle), "/available") });
}

core::Task<NetResult<WireReservationOut>> ApiClient::reserveHandle(std::string handle)
{
    // In a JSON body the handle is normalised but not path-encoded.
    return post<WireReservationOut>(
        "/handles/reserve", WireHandleBody { .handle = normalizedHandle(handle) });
}

// Normalises just as reserveHandle does, so "@Anna" reserved and "anna" committed are the same
// handle.
core::Task<NetResult<WireHandleCommitted>> ApiClient::commitHandle(std::string handle)
{
    return post<WireHandleCommitted>(
        "/handles/commit", WireHandleBody { .handle = normalizedHandle(handle) });
}

core::Task<NetResult<WireHeartbeatOut>> ApiClient::postHeartbeat(WireHeartbeatBody body)
{
    return post<WireHeartbeatOut>("/presence/heartbeat", std::move(body));
}

core::Task<NetResult<WirePresenceSnapshotREST>> ApiClient::getPresence()
{
    // The scope is fixed, so a caller cannot ask for presence beyond "circle".
    return get<WirePresenceSnapshotREST>("/presence", { { "scope", "circle" } });
}

// Friends, requests, search, invitations and blocks.

core::Task<NetResult<WireRoster>> ApiClient::getRoster()
{
    return get<WireRoster>("/friends");
}

core::Task<NetResult<WireAppearance>> ApiClient::getFriendAppearance(std::string friendId)
{
    return request<WireAppearance>(
        { .method = "GET", .path = segmentPath("/friends/", friendId, "/appearance") });
}

// Serves both directions: true puts the friend in the circle, false takes them out.
core::Task<NetResult<WireFriendCard>> ApiClient::setFriendCircle(std::string friendId, bool inCircle)
{
    return request<WireFriendCard>({ .method = "PATCH",
        .path = segmentPath("/friends/", friendId),
        .body = jsonBody(WireCirclePatch { .inCircle = inCircle }) });
}

core::Task<NetResult<void>> ApiClient::unfriend(std::string friendId)
{
    return request<void>({ .method = "DELETE", .path = segmentPath("/friends/", friendId) });
}

// Without a direction the parameter is left out altogether, which differs from sending it empty.
core::Task<NetResult<WireFriendRequestList>> ApiClient::getFriendRequests(
    std::optional<std::string> direction)
{
    std::vector<QueryItem> query;
    if (direction)
        query.push_back({ "direction", *direction });
    return get<WireFriendRequestList>("/friend-requests", std::move(query));
}

core::Task<NetResult<WireFriendRequestOut>> ApiClient::sendFriendRequest(
    std::optional<std::string> handle, std::optional<std::string> userId)
{
    // The handle goes out as given, without normalizedHandle. The initialisers follow the order of
    // the body's fields, as C++ requires.
    return post<WireFriendRequestOut>("/friend-requests",
        WireFriendRequestBody { .handle = std::move(handle), .userId = std::move(userId) });
}

// Expects the id of the request, not of the person who sent it; decline and retract take the same
// id.
core::Task<NetResult<WireFriendAccepted>> ApiClient::acceptFriendRequest(std::string requestId)
{
    return request<WireFriendAccepted>({ .method = "POST",
        .path = segmentPath("/friend-requests/", requestId, "/accept"),
        .body = jsonBody(EmptyBody {}) });
}

core::Task<NetResult<void>> ApiClient::declineFriendRequest(std::string requestId)
{
    return request<void>({ .method = "POST",
        .path = segmentPath("/friend-requests/", requestId, "/decline"),
        .body = jsonBody(EmptyBody {}) });
}

// Deletes the request itself, whereas declining posts to a path below it.
core::Task<NetResult<void>> ApiClient::retractFriendRequest(std::string requestId)
{
    return request<void>({ .method = "DELETE", .path = segmentPath("/friend-requests/", requestId) });
}

// The text is passed on raw, since buildQuery assembles the query later in makeURL; encoding it
// here as well would alter what is searched for.
core::Task<NetResult<WireSearchResponse>> ApiClient::searchUsers(std::string query, std::int64_t limit)
{
    return get<WireSearchResponse>(
        "/users/search", { { "q", std::move(query) }, { "limit", std::to_string(limit) } });
}

// The lifetime is in whole hours, so a week is 168. The scope is fixed to "circle".
core::Task<NetResult<WireInviteOut>> ApiClient::createInvite(std::int64_t maxUses, std::int64_t ttlHours)
{
    return post<WireInviteOut>(
        "/invites", WireInviteBody { .scope = "circle", .maxUses = maxUses, .ttlHours = ttlHours });
}

core::Task<NetResult<WireInvitePreview>> ApiClient::previewInvite(std::string code)
{
    return request<WireInvitePreview>({ .method = "GET", .path = segmentPath("/invites/", code) });
}

core::Task<NetResult<WireInviteAccepted>> ApiClient::acceptInvite(std::string code)
{
    return request<WireInviteAccepted>({ .method = "POST",
        .path = segmentPath("/invites/", code, "/accept"),
        .body = jsonBody(EmptyBody {}) });
}

core::Task<NetResult<void>> ApiClient::revokeInvite(std::string code)
{
    return request<void>({ .method = "DELETE", .path = segmentPath("/invites/", code) });
}

core::Task<NetResult<WireBlockList>> ApiClient::getBlocks()
{
    return get<WireBlockList>("/blocks");
}

// Takes the user id first and the handle second, the reverse of sendFriendRequest. Both are
// optional strings, so swapped arguments would still compile.
core::Task<NetResult<WireBlockOut>> ApiClient::blockUser(
    std::optional<std::string> userId, std::optional<std::string> handle)
{
    return post<WireBlockOut>(
        "/blocks", WireBlockBody { .handle = std::move(handle), .userId = std::move(userId) });
}

// Works by user id only, although blocking also accepts a handle.
core::Task<NetResult<void>> ApiClient::unblockUser(std::string userId)
{
    return request<void>({ .method = "DELETE", .path = segmentPath("/blocks/", userId) });
}

// Inbox, touches and rooms.

core::Task<NetResult<WireInboxPage>> ApiClient::getInbox(std::int64_t since, std::int64_t limit)
{
    return get<WireInboxPage>(
        "/inbox", { { "since", std::to_string(since) }, { "limit", std::to_string(limit) } });
}

// Acknowledges by one sequence number, while markInboxSeen names single events by their ids.
core::Task<NetResult<WireAckOut>> ApiClient::ackInbox(std::int64_t seq)
{
    return post<WireAckOut>("/inbox/ack", WireAckBody { .seq = seq });
}

core::Task<NetResult<WireInboxSeenOut>> ApiClient::markInboxSeen(std::vector<std::string> eventIds)
{
    return post<WireInboxSeenOut>("/inbox/seen", WireInboxSeenBody { .eventIds = std::move(eventIds) });
}

// The id comes from the caller and travels in the body, so a sending repeated after a token
// refresh carries the same id. All three parameters are strings, and only their order tells them
// apart; the same holds for postGesture and postBubble.
core::Task<NetResult<WireTouchOut>> ApiClient::postReaction(
    std::string friendId, std::string id, std::string emoji)
{
    return request<WireTouchOut>({ .method = "POST",
        .path = segmentPath("/friends/", friendId, "/reactions"),
        .body = jsonBody(WireReactionBody { .id = std::move(id), .emoji = std::move(emoji) }) });
}

core::Task<NetResult<WireTouchOut>> ApiClient::postGesture(
    std::string friendId, std::string id, std::string gesture)
{
    return request<WireTouchOut>({ .method = "POST",
        .path = segmentPath("/friends/", friendId, "/gestures"),
        .body = jsonBody(WireGestureBody { .id = std::move(id), .gesture = std::move(gesture) }) });
}

// The text is not shortened here; a caller that wants a limit applies it beforehand.
core::Task<NetResult<WireTouchOut>> ApiClient::postBubble(
    std::string friendId, std::string id, std::string text)
{
    return request<WireTouchOut>({ .method = "POST",
        .path = segmentPath("/friends/", friendId, "/bubbles"),
        .body = jsonBody(WireBubbleBody { .id = std::move(id), .text = std::move(text) }) });
}

// Creates a room around one invitee. The fields that belong to the other overload are set to null
// explicitly, so each overload shows the whole body.
core::Task<NetResult<WireRoomOut>> ApiClient::createRoom(
    std::string inviteeId, std::string activity, std::optional<std::string> customLabel)
{
    return post<WireRoomOut>("/rooms",
        WireCreateRoomBody {
            .activity = std::move(activity),
            .inviteeId = std::move(inviteeId),
            .customLabel = std::move(customLabel),
            .topic = std::nullopt,
            .openDoor = std::nullopt,
            .invite = std::nullopt,
        });
}

// Creates a room with a topic, a door setting and a list of people. A closed door is sent as false
// and an empty list as a list: neither turns into null, as they do in the other overload.
core::Task<NetResult<WireRoomOut>> ApiClient::createRoom(
    std::string activity, std::optional<std::string> topic, bool openDoor, std::vector<std::string> invite)
{
    return post<WireRoomOut>("/rooms",
        WireCreateRoomBody {
            .activity = std::move(activity),
            .inviteeId = std::nullopt,
            .customLabel = std::nullopt,
            .topic = std::move(topic),
            .openDoor = openDoor,
            .invite = std::move(invite),
        });
}

core::Task<NetResult<WireRoomList>> ApiClient::getRooms()
{
    return get<WireRoomList>("/rooms");
}

core::Task<NetResult<WireRoomState>> ApiClient::getRoom(std::string roomId)
{
    return request<WireRoomState>({ .method = "GET", .path = segmentPath("/rooms/", roomId) });
}

core::Task<NetResult<WireRoomState>> ApiClient::joinRoom(std::string roomId)
{
    return request<WireRoomState>({ .method = "POST",
        .path = segmentPath("/rooms/", roomId, "/join"),
        .body = jsonBody(EmptyBody {}) });
}

// Differs from joinRoom only in the last part of the path; both answer with the room's state.
core::Task<NetResult<WireRoomState>> ApiClient::acceptRoom(std::string roomId)
{
    return request<WireRoomState>({ .method = "POST",
        .path = segmentPath("/rooms/", roomId, "/accept"),
        .body = jsonBody(EmptyBody {}) });
}

// Reactions, gestures and bubbles in a room share one body with a single `value`; the path alone
// tells which is meant. Unlike touches to a friend, they carry no id.
core::Task<NetResult<WireInRoomOut>> ApiClient::postRoomReaction(std::string roomId, std::string emoji)
{
    return request<WireInRoomOut>({ .method = "POST",
        .path = segmentPath("/rooms/", roomId, "/reactions"),
        .body = jsonBody(WireInRoomBody { .value = std::move(emoji) }) });
}

core::Task<NetResult<WireInRoomOut>> ApiClient::postRoomGesture(std::string roomId, std::string gesture)
{
    return request<WireInRoomOut>({ .method = "POST",
        .path = segmentPath("/rooms/", roomId, "/gestures"),
        .body = jsonBody(WireInRoomBody { .value = std::move(gesture) }) });
}

core::Task<NetResult<WireInRoomOut>> ApiClient::postRoomBubble(std::string roomId, std::string text)
{
    return request<WireInRoomOut>({ .method = "POST",
        .path = segmentPath("/rooms/", roomId, "/bubbles"),
        .body = jsonBody(WireInRoomBody { .value = std::move(text) }) });
}

// Invites several people in one request; the list is sent as given, even when empty.
core::Task<NetResult<WireRoomOut>> ApiClient::inviteToRoom(
    std::string roomId, std::vector<std::string> userIds)
{
    return request<WireRoomOut>({ .method = "POST",
        .path = segmentPath("/rooms/", roomId, "/invite"),
        .body = jsonBody(WireInviteToRoomBody { .userIds = std::move(userIds) }) });
}

// The answer has its own type: knocking does not return the room's state as joining does.
core::Task<NetResult<WireKnockOut>> ApiClient::knockRoom(std::string roomId)
{
    return request<WireKnockOut>({ .method = "POST",
        .path = segmentPath("/rooms/", roomId, "/knock"),
        .body = jsonBody(EmptyBody {}) });
}

// A body is sent even without a reason; the field is then null in it.
core::Task<NetResult<WireTransitionOut>> ApiClient::declineRoom(
    std::string roomId, std::optional<std::string> reason)
{
    return request<WireTransitionOut>({ .method = "POST",
        .path = segmentPath("/rooms/", roomId, "/decline"),
        .body = jsonBody(WireDeclineBody { .reason = std::move(reason) }) });
}

// Cancel, revive, leave and decline all answer with WireTransitionOut, so a caller can handle
// their results alike.
core::Task<NetResult<WireTransitionOut>> ApiClient::cancelRoom(std::string roomId)
{
    return request<WireTransitionOut>({ .method = "POST",
        .path = segmentPath("/rooms/", roomId, "/cancel"),
        .body = jsonBody(EmptyBody {}) });
}

core::Task<NetResult<WireTransitionOut>> ApiClient::reviveRoom(std::string roomId)
{
    return request<WireTransitionOut>({ .method = "POST",
        .path = segmentPath("/rooms/", roomId, "/revive"),
        .body = jsonBody(EmptyBody {}) });
}

core::Task<NetResult<WireTransitionOut>> ApiClient::leaveRoom(std::string roomId)
{
    return request<WireTransitionOut>({ .method = "POST",
        .path = segmentPath("/rooms/", roomId, "/leave"),
        .body = jsonBody(EmptyBody {}) });
}

} // namespace vidar
