#pragma once

#include "kit/Task.h"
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

    static Expected<WireHealth, WireDecodeError> decode(const nlohmann::json&);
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
    using RefreshHook = std::function<kit::Task<bool>()>;

    // Without a transport the client makes its own libcurl transport.
    static std::shared_ptr<ApiClient> create(Url baseURL, std::shared_ptr<HttpTransport> transport = nullptr);

    const Url& baseURL() const { return m_baseURL; }
    void setTokenProvider(TokenProvider provider) { m_tokenProvider = std::move(provider); }
    void setRefreshHook(RefreshHook hook) { m_refreshHook = std::move(hook); }

    kit::Task<NetResult<WireHealth>> health();

    // The generic verbs. Paths begin with "/" and are joined to the base URL's path.
    template <WireDecodable R>
    kit::Task<NetResult<R>> get(std::string path, std::vector<QueryItem> query = {});
    template <WireDecodable R, WireEncodable B>
    kit::Task<NetResult<R>> post(std::string path, B body, std::optional<std::string> idempotencyKey = {});
    template <WireDecodable R, WireEncodable B> kit::Task<NetResult<R>> put(std::string path, B body);
    template <WireDecodable R, WireEncodable B> kit::Task<NetResult<R>> patch(std::string path, B body);
    template <WireEncodable B>
    kit::Task<NetResult<void>> postNoContent(
        std::string path, B body, std::optional<std::string> idempotencyKey = {});
    // DELETE; the answer's body is ignored.
    kit::Task<NetResult<void>> del(std::string path);
    // DELETE with a decoded answer.
    template <WireDecodable R> kit::Task<NetResult<R>> del(std::string path);

    // Authentication.
    kit::Task<NetResult<WireTokenPair>> registerAccount(
        std::string email, std::string password, WireDeviceInfo device);
    kit::Task<NetResult<WireTokenPair>> login(std::string email, std::string password, WireDeviceInfo device);
    kit::Task<NetResult<WireAccessRefresh>> refreshSession(std::string refreshToken);
    kit::Task<NetResult<void>> logout();

    // Own profile, handles and presence.
    kit::Task<NetResult<WireProfileMe>> getMe();
    kit::Task<NetResult<WireProfileMe>> patchIdentity(WireIdentityPatch patch);
    kit::Task<NetResult<WireAppearance>> putAppearance(WireAppearance appearance);
    kit::Task<NetResult<WireSettings>> patchSettings(WireSettings settings);
    kit::Task<NetResult<WireNowOut>> putNow(WireNowStatus now);
    kit::Task<NetResult<WireNowOut>> deleteNow();
    kit::Task<NetResult<WireOnboardedOut>> markOnboarded();
    kit::Task<NetResult<WireHandleAvailability>> checkHandle(std::string handle);
    kit::Task<NetResult<WireReservationOut>> reserveHandle(std::string handle);
    kit::Task<NetResult<WireHandleCommitted>> commitHandle(std::string handle);
    kit::Task<NetResult<WireHeartbeatOut>> postHeartbeat(WireHeartbeatBody body);
    kit::Task<NetResult<WirePresenceSnapshotREST>> getPresence();

    // Friends, requests, search, invitations and blocks.
    kit::Task<NetResult<WireRoster>> getRoster();
    kit::Task<NetResult<WireAppearance>> getFriendAppearance(std::string friendId);
    kit::Task<NetResult<WireFriendCard>> setFriendCircle(std::string friendId, bool inCircle);
    kit::Task<NetResult<void>> unfriend(std::string friendId);
    kit::Task<NetResult<WireFriendRequestList>> getFriendRequests(std::optional<std::string> direction);
    kit::Task<NetResult<WireFriendRequestOut>> sendFriendRequest(
        std::optional<std::string> handle, std::optional<std::string> userId);
    kit::Task<NetResult<WireFriendAccepted>> acceptFriendRequest(std::string requestId);
    kit::Task<NetResult<void>> declineFriendRequest(std::string requestId);
    kit::Task<NetResult<void>> retractFriendRequest(std::string requestId);
    kit::Task<NetResult<WireSearchResponse>> searchUsers(std::string query, std::int64_t limit);
    kit::Task<NetResult<WireInviteOut>> createInvite(std::int64_t maxUses, std::int64_t ttlHours);
    kit::Task<NetResult<WireInvitePreview>> previewInvite(std::string code);
    kit::Task<NetResult<WireInviteAccepted>> acceptInvite(std::string code);
    kit::Task<NetResult<void>> revokeInvite(std::string code);
    kit::Task<NetResult<WireBlockList>> getBlocks();
    kit::Task<NetResult<WireBlockOut>> blockUser(
        std::optional<std::string> userId, std::optional<std::string> handle);
    kit::Task<NetResult<void>> unblockUser(std::string userId);

    // Inbox, touches and rooms.
    kit::Task<NetResult<WireInboxPage>> getInbox(std::int64_t since, std::int64_t limit);
    kit::Task<NetResult<WireAckOut>> ackInbox(std::int64_t seq);
    kit::Task<NetResult<WireInboxSeenOut>> markInboxSeen(std::vector<std::string> eventIds);
    kit::Task<NetResult<WireTouchOut>> postReaction(std::string friendId, std::string id, std::string emoji);
    kit::Task<NetResult<WireTouchOut>> postGesture(std::string friendId, std::string id, std::string gesture);
    kit::Task<NetResult<WireTouchOut>> postBubble(std::string friendId, std::string id, std::string text);
    kit::Task<NetResult<WireRoomOut>> createRoom(
        std::string inviteeId, std::string activity, std::optional<std::string> customLabel);
    kit::Task<NetResult<WireRoomOut>> createRoom(std::string activity, std::optional<std::string> topic,
        bool openDoor, std::vector<std::string> invite);
    kit::Task<NetResult<WireRoomList>> getRooms();
    kit::Task<NetResult<WireRoomState>> getRoom(std::string roomId);
    kit::Task<NetResult<WireRoomState>> joinRoom(std::string roomId);
    kit::Task<NetResult<WireRoomState>> acceptRoom(std::string roomId);
    kit::Task<NetResult<WireInRoomOut>> postRoomReaction(std::string roomId, std::string emoji);
    kit::Task<NetResult<WireInRoomOut>> postRoomGesture(std::string roomId, std::string gesture);
    kit::Task<NetResult<WireInRoomOut>> postRoomBubble(std::string roomId, std::string text);
    kit::Task<NetResult<WireRoomOut>> inviteToRoom(std::string roomId, std::vector<std::string> userIds);
    kit::Task<NetResult<WireKnockOut>> knockRoom(std::string roomId);
    kit::Task<NetResult<WireTransitionOut>> declineRoom(
        std::string roomId, std::optional<std::string> reason);
    kit::Task<NetResult<WireTransitionOut>> cancelRoom(std::string roomId);
    kit::Task<NetResult<WireTransitionOut>> reviveRoom(std::string roomId);
    kit::Task<NetResult<WireTransitionOut>> leaveRoom(std::string roomId);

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
    kit::Task<NetResult<std::string>> perform(std::string method, std::string path,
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

template <WireDecodable R>
kit::Task<NetResult<R>> ApiClient::get(std::string path, std::vector<QueryItem> query)
{
    auto bytes = co_await perform("GET", std::move(path), std::move(query), std::nullopt, std::nullopt);
    if (!bytes)
        co_return std::unexpected(std::move(bytes.error()));
    co_return decode<R>(*bytes);
}

template <WireDecodable R, WireEncodable B>
kit::Task<NetResult<R>> ApiClient::post(std::string path, B body, std::optional<std::string> idempotencyKey)
{
    auto bytes = co_await perform(
        "POST", std::move(path), std::vector<QueryItem>(), encodeWire(body), std::move(idempotencyKey));
    if (!bytes)
        co_return std::unexpected(std::move(bytes.error()));
    co_return decode<R>(*bytes);
}

template <WireDecodable R, WireEncodable B> kit::Task<NetResult<R>> ApiClient::put(std::string path, B body)
{
    auto bytes
        = co_await perform("PUT", std::move(path), std::vector<QueryItem>(), encodeWire(body), std::nullopt);
    if (!bytes)
        co_return std::unexpected(std::move(bytes.error()));
    co_return decode<R>(*bytes);
}

template <WireDecodable R, WireEncodable B> kit::Task<NetResult<R>> ApiClient::patch(std::string path, B body)
{
    auto bytes = co_await perform(
        "PATCH", std::move(path), std::vector<QueryItem>(), encodeWire(body), std::nullopt);
    if (!bytes)
        co_return std::unexpected(std::move(bytes.error()));
    co_return decode<R>(*bytes);
}

template <WireEncodable B>
kit::Task<NetResult<void>> ApiClient::postNoContent(
    std::string path, B body, std::optional<std::string> idempotencyKey)
{
    auto bytes = co_await perform(
        "POST", std::move(path), std::vector<QueryItem>(), encodeWire(body), std::move(idempotencyKey));
    if (!bytes)
        co_return std::unexpected(std::move(bytes.error()));
    co_return NetResult<void> {};
}

template <WireDecodable R> kit::Task<NetResult<R>> ApiClient::del(std::string path)
{
    auto bytes
        = co_await perform("DELETE", std::move(path), std::vector<QueryItem>(), std::nullopt, std::nullopt);
    if (!bytes)
        co_return std::unexpected(std::move(bytes.error()));
    co_return decode<R>(*bytes);
}

} // namespace vidar
