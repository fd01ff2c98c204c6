#pragma once

#include "core/Task.h"
#include "net/HttpTransport.h"
#include "net/NetError.h"
#include "net/PercentEncoding.h"
#include "net/Url.h"
#include "wire/Wire.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vidar {

// The body of a POST that carries nothing: "{}".
struct EmptyBody {
    nlohmann::json encode() const { return nlohmann::json::object(); }
};

// The answer of GET /health.
struct WireHealth {
    static constexpr std::string_view kTypeName { "WireHealth" };

    std::string status;
    bool db { false };

    static core::Expected<WireHealth, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireHealth&) const = default;
};

namespace IdempotencyKeys {
// A fresh random UUID in canonical form, lower-cased.
std::string make();
} // namespace IdempotencyKeys

// The one client of the backend's JSON REST interface. Main thread: every operation is a task that builds
// its request there, sends it through the HTTP transport (a worker thread; several requests may be in flight
// at once) and resumes on the main queue with the answer. A request carries "Accept: application/json", a
// JSON body with its content type when it has one, and the bearer token of the installed provider; an
// answer outside 200..299 becomes `VidarNetError::api`, and "token_expired" (outside the sign-in paths) is
// refreshed once through the refresh hook and the request repeated once. Owned by the live layer; a request
// in flight keeps the client alive until it ends.
class ApiClient final : public std::enable_shared_from_this<ApiClient> {
public:
    using TokenProvider = std::function<std::optional<std::string>()>;
    using RefreshHook = std::function<core::Task<bool>()>;

    // Without a transport the client makes its own libcurl transport.
    static std::shared_ptr<ApiClient> create(Url baseURL, std::shared_ptr<HttpTransport> transport = nullptr);

    const Url& baseURL() const { return m_baseURL; }
    void setTokenProvider(TokenProvider provider) { m_tokenProvider = std::move(provider); }
    void setRefreshHook(RefreshHook hook) { m_refreshHook = std::move(hook); }

    core::Task<NetResult<WireHealth>> health();

    // One request: its path, or the reason no path could be made (see segmentPath), in which case nothing is
    // sent and that reason is the answer.
    struct Request {
        std::string method;
        NetResult<std::string> path;
        std::vector<QueryItem> query {};
        std::optional<std::string> body {};
        std::optional<std::string> idempotencyKey {};
    };
    // Sends the request and reads a 2xx answer as R; with R = void the answer's body is ignored.
    template <typename R> core::Task<NetResult<R>> request(Request);
    template <WireEncodable B> static std::optional<std::string> jsonBody(const B& body)
    {
        return encodeWire(body);
    }

    // The generic verbs. Paths begin with "/" and are joined to the base URL's path.
    template <WireDecodable R>
    core::Task<NetResult<R>> get(std::string path, std::vector<QueryItem> query = {})
    {
        return request<R>({ .method = "GET", .path = std::move(path), .query = std::move(query) });
    }
    template <WireDecodable R, WireEncodable B>
    core::Task<NetResult<R>> post(std::string path, B body, std::optional<std::string> idempotencyKey = {})
    {
        return request<R>({ .method = "POST",
            .path = std::move(path),
            .body = jsonBody(body),
            .idempotencyKey = std::move(idempotencyKey) });
    }
    template <WireDecodable R, WireEncodable B> core::Task<NetResult<R>> put(std::string path, B body)
    {
        return request<R>({ .method = "PUT", .path = std::move(path), .body = jsonBody(body) });
    }
    template <WireDecodable R, WireEncodable B> core::Task<NetResult<R>> patch(std::string path, B body)
    {
        return request<R>({ .method = "PATCH", .path = std::move(path), .body = jsonBody(body) });
    }
    template <WireEncodable B>
    core::Task<NetResult<void>> postNoContent(
        std::string path, B body, std::optional<std::string> idempotencyKey = {})
    {
        return request<void>({ .method = "POST",
            .path = std::move(path),
            .body = jsonBody(body),
            .idempotencyKey = std::move(idempotencyKey) });
    }
    // DELETE; the answer's body is ignored.
    core::Task<NetResult<void>> del(std::string path)
    {
        return request<void>({ .method = "DELETE", .path = std::move(path) });
    }
    // DELETE with a decoded answer.
    template <WireDecodable R> core::Task<NetResult<R>> del(std::string path)
    {
        return request<R>({ .method = "DELETE", .path = std::move(path) });
    }

    // Authentication.
    core::Task<NetResult<WireTokenPair>> registerAccount(
        std::string email, std::string password, WireDeviceInfo device);
    core::Task<NetResult<WireTokenPair>> login(
        std::string email, std::string password, WireDeviceInfo device);
    core::Task<NetResult<WireAccessRefresh>> refreshSession(std::string refreshToken);
    core::Task<NetResult<void>> logout();

    // Own profile, handles and presence.
    core::Task<NetResult<WireProfileMe>> getMe();
    core::Task<NetResult<WireProfileMe>> patchIdentity(WireIdentityPatch patch);
    core::Task<NetResult<WireAppearance>> putAppearance(WireAppearance appearance);
    core::Task<NetResult<WireSettings>> patchSettings(WireSettings settings);
    core::Task<NetResult<WireNowOut>> putNow(WireNowStatus now);
    core::Task<NetResult<WireNowOut>> deleteNow();
    core::Task<NetResult<WireOnboardedOut>> markOnboarded();
    core::Task<NetResult<WireHandleAvailability>> checkHandle(std::string handle);
    core::Task<NetResult<WireReservationOut>> reserveHandle(std::string handle);
    core::Task<NetResult<WireHandleCommitted>> commitHandle(std::string handle);
    core::Task<NetResult<WireHeartbeatOut>> postHeartbeat(WireHeartbeatBody body);
    core::Task<NetResult<WirePresenceSnapshotREST>> getPresence();

    // Friends, requests, search, invitations and blocks.
    core::Task<NetResult<WireRoster>> getRoster();
    core::Task<NetResult<WireAppearance>> getFriendAppearance(std::string friendId);
    core::Task<NetResult<WireFriendCard>> setFriendCircle(std::string friendId, bool inCircle);
    core::Task<NetResult<void>> unfriend(std::string friendId);
    core::Task<NetResult<WireFriendRequestList>> getFriendRequests(std::optional<std::string> direction);
    core::Task<NetResult<WireFriendRequestOut>> sendFriendRequest(
        std::optional<std::string> handle, std::optional<std::string> userId);
    core::Task<NetResult<WireFriendAccepted>> acceptFriendRequest(std::string requestId);
    core::Task<NetResult<void>> declineFriendRequest(std::string requestId);
    core::Task<NetResult<void>> retractFriendRequest(std::string requestId);
    core::Task<NetResult<WireSearchResponse>> searchUsers(std::string query, std::int64_t limit);
    core::Task<NetResult<WireInviteOut>> createInvite(std::int64_t maxUses, std::int64_t ttlHours);
    core::Task<NetResult<WireInvitePreview>> previewInvite(std::string code);
    core::Task<NetResult<WireInviteAccepted>> acceptInvite(std::string code);
    core::Task<NetResult<void>> revokeInvite(std::string code);
    core::Task<NetResult<WireBlockList>> getBlocks();
    core::Task<NetResult<WireBlockOut>> blockUser(
        std::optional<std::string> userId, std::optional<std::string> handle);
    core::Task<NetResult<void>> unblockUser(std::string userId);

    // Inbox, touches and rooms.
    core::Task<NetResult<WireInboxPage>> getInbox(std::int64_t since, std::int64_t limit);
    core::Task<NetResult<WireAckOut>> ackInbox(std::int64_t seq);
    core::Task<NetResult<WireInboxSeenOut>> markInboxSeen(std::vector<std::string> eventIds);
    core::Task<NetResult<WireTouchOut>> postReaction(std::string friendId, std::string id, std::string emoji);
    core::Task<NetResult<WireTouchOut>> postGesture(
        std::string friendId, std::string id, std::string gesture);
    core::Task<NetResult<WireTouchOut>> postBubble(std::string friendId, std::string id, std::string text);
    core::Task<NetResult<WireRoomOut>> createRoom(
        std::string inviteeId, std::string activity, std::optional<std::string> customLabel);
    core::Task<NetResult<WireRoomOut>> createRoom(std::string activity, std::optional<std::string> topic,
        bool openDoor, std::vector<std::string> invite);
    core::Task<NetResult<WireRoomList>> getRooms();
    core::Task<NetResult<WireRoomState>> getRoom(std::string roomId);
    core::Task<NetResult<WireRoomState>> joinRoom(std::string roomId);
    core::Task<NetResult<WireRoomState>> acceptRoom(std::string roomId);
    core::Task<NetResult<WireInRoomOut>> postRoomReaction(std::string roomId, std::string emoji);
    core::Task<NetResult<WireInRoomOut>> postRoomGesture(std::string roomId, std::string gesture);
    core::Task<NetResult<WireInRoomOut>> postRoomBubble(std::string roomId, std::string text);
    core::Task<NetResult<WireRoomOut>> inviteToRoom(std::string roomId, std::vector<std::string> userIds);
    core::Task<NetResult<WireKnockOut>> knockRoom(std::string roomId);
    core::Task<NetResult<WireTransitionOut>> declineRoom(
        std::string roomId, std::optional<std::string> reason);
    core::Task<NetResult<WireTransitionOut>> cancelRoom(std::string roomId);
    core::Task<NetResult<WireTransitionOut>> reviveRoom(std::string roomId);
    core::Task<NetResult<WireTransitionOut>> leaveRoom(std::string roomId);

    // "@Night_Owl" -> "night_owl": one leading "@" dropped, Unicode default lower-casing; nothing trimmed.
    static std::string normalizedHandle(std::string_view handle);
    // The normalised handle as a path segment (see encodePathSegment).
    static std::string pathHandle(std::string_view handle);
    // An invitation code as a path segment (see encodePathSegment).
    static std::string pathCode(std::string_view code);

    // The request URL: the base path (one trailing "/" dropped), "/", the path (one leading "/" dropped) and
    // the query items, which replace the base URL's query when there are any.
    std::string makeURL(std::string_view path, const std::vector<QueryItem>& query) const;

    // One request through the pipeline; the body bytes of a 2xx answer.
    core::Task<NetResult<std::string>> perform(std::string method, std::string path,
        std::vector<QueryItem> query, std::optional<std::string> body,
        std::optional<std::string> idempotencyKey, bool retrying = false);

    // The bytes of an answer read as R; a failure names the type and the problem.
    template <WireDecodable R> static NetResult<R> decode(std::string_view bytes);

private:
    ApiClient(Url baseURL, std::shared_ptr<HttpTransport> transport);

    // "/prefix/" + the encoded segment + suffix, or invalidRequest when the value cannot be a segment.
    static NetResult<std::string> segmentPath(
        std::string_view prefix, std::string_view value, std::string_view suffix = {});

    Url m_baseURL;
    std::shared_ptr<HttpTransport> m_transport;
    TokenProvider m_tokenProvider;
    RefreshHook m_refreshHook;
};

template <WireDecodable R> NetResult<R> ApiClient::decode(std::string_view bytes)
{
    auto decoded = decodeWire<R>(bytes);
    if (!decoded)
        return std::unexpected(VidarNetError::decoding(decoded.error().message()));
    return std::move(*decoded);
}

template <typename R> core::Task<NetResult<R>> ApiClient::request(Request call)
{
    if (!call.path)
        co_return std::unexpected(std::move(call.path.error()));
    auto bytes = co_await perform(std::move(call.method), std::move(*call.path), std::move(call.query),
        std::move(call.body), std::move(call.idempotencyKey));
    if (!bytes)
        co_return std::unexpected(std::move(bytes.error()));
    if constexpr (std::is_void_v<R>)
        co_return NetResult<void> {};
    else
        co_return decode<R>(*bytes);
}

} // namespace vidar
