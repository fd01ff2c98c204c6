/*
 * Keeps one signed-in session in memory and mirrors it to the token store. The sign-in paths meet
 * in performAuth, which ends in hold; a rejected refresh token, a forced new login and a sign-out
 * go through drop. Both raise m_generation, while a refresh replaces the tokens in place and
 * leaves the number alone. That number tells a late refresh answer whether its session is still
 * held, and tells persist whether the session was forgotten.
 */
#include "net/SessionManager.h"

namespace vidar {

std::shared_ptr<SessionManager> SessionManager::create(std::shared_ptr<ApiClient> api,
    std::unique_ptr<TokenStore> store, std::optional<Credentials> credentials, WireDeviceInfo device)
{
    // The constructor is private, so make_shared cannot reach it. The object must be owned by a
    // shared_ptr, because its coroutines call shared_from_this.
    return std::shared_ptr<SessionManager>(
        new SessionManager(std::move(api), std::move(store), std::move(credentials), std::move(device)));
}

// The session is read through m_store, not the moved-out parameter, so the store must not be null
// and m_store must stay declared before m_session.
SessionManager::SessionManager(std::shared_ptr<ApiClient> api, std::unique_ptr<TokenStore> store,
    std::optional<Credentials> credentials, WireDeviceInfo device)
    : m_api(std::move(api))
    , m_store(std::move(store))
    , m_credentials(std::move(credentials))
    , m_device(std::move(device))
    , m_session(m_store->load())
{
}

std::optional<std::string> SessionManager::currentAccess() const
{
    return m_session ? std::optional(m_session->accessToken) : std::nullopt;
}

std::optional<std::string> SessionManager::accountId() const
{
    return m_session ? std::optional(m_session->accountId) : std::nullopt;
}

std::optional<std::string> SessionManager::deviceId() const
{
    return m_session ? std::optional(m_session->deviceId) : std::nullopt;
}

void SessionManager::attach(ApiClient& api)
{
    // A strong pointer in these hooks would form a cycle when `api` is the client that m_api owns.
    // The provider reads the session at each call, so it hands out the new token after a refresh.
    std::weak_ptr<SessionManager> weak = weak_from_this();
    api.setTokenProvider([weak]() -> std::optional<std::string> {
        if (auto self = weak.lock())
            return self->currentAccess();
        return std::nullopt;
    });
    api.setRefreshHook([weak] { return refreshThrough(weak); });
}

core::Task<bool> SessionManager::refreshThrough(std::weak_ptr<SessionManager> weak)
{
    auto self = weak.lock();
    if (!self)
        co_return false;
    co_return co_await self->refresh();
}

void SessionManager::hold(StoredSession session)
{
    m_session = std::move(session);
    // Must come before persist: if generation 4 was forgotten locally, a new sign-in makes it 5,
    // which no longer matches, and the session is saved.
    ++m_generation;
    persist();
    m_needsRelogin = false;
}

void SessionManager::drop()
{
    m_session.reset();
    ++m_generation;
    m_store->wipe();
    m_needsRelogin = true;
}

void SessionManager::persist()
{
    // An empty m_forgottenGeneration differs from every number, so a held session is saved until
    // forgetLocally has run.
    if (m_session && m_forgottenGeneration != m_generation)
        m_store->save(*m_session);
}

core::Task<core::Expected<std::string, SessionManager::EnsureError>> SessionManager::ensureSession()
{
    auto self = shared_from_this();
    if (m_session)
        co_return m_session->accountId;
    if (!m_credentials)
        co_return std::unexpected(EnsureError(SessionError::noCredentials));
    auto result = co_await performAuth(m_credentials->email, m_credentials->password);
    if (!result)
        co_return std::unexpected(EnsureError(std::move(result.error())));
    co_return std::move(*result);
}

core::Task<NetResult<std::string>> SessionManager::authenticate(std::string email, std::string password)
{
    return performAuth(std::move(email), std::move(password));
}

core::Task<NetResult<std::string>> SessionManager::performAuth(std::string email, std::string password)
{
    auto self = shared_from_this();
    // Registration goes first, and only the server's "email_taken" leads to a login with the same
    // e-mail and password. Any other failure, including one that carries no API error, goes back
    // to the caller.
    auto pair = co_await m_api->registerAccount(email, password, m_device);
    if (!pair) {
        const ApiError* error = pair.error().apiError();
        if (!error || error->code != "email_taken")
            co_return std::unexpected(std::move(pair.error()));
        pair = co_await m_api->login(email, password, m_device);
        if (!pair)
            co_return std::unexpected(std::move(pair.error()));
    }
    hold(StoredSession { .accessToken = pair->accessToken,
        .refreshToken = pair->refreshToken,
        .accountId = pair->accountId,
        .deviceId = pair->deviceId });
    co_return pair->accountId;
}

core::Task<bool> SessionManager::refresh()
{
    auto self = shared_from_this();
    if (!m_refreshInFlight && !m_session)
        co_return false;
    auto join = [this](core::Completion<bool> done) {
        // Queued before the check, so the caller that starts the refresh waits in the same list as
        // those that join it.
        m_refreshWaiters.push_back(std::move(done));
        if (m_refreshInFlight)
            return;
        // The refresh runs on its own, not inside any caller's flow, so that every caller gets its answer
        // even when the first one goes away.
        m_refreshInFlight = true;
        runRefresh(weak_from_this(), m_session->refreshToken, m_generation).detach();
    };
    co_return co_await core::awaitCallback<bool>(std::move(join));
}

core::Task<void> SessionManager::runRefresh(
    std::weak_ptr<SessionManager> weak, std::string refreshToken, std::uint64_t generation)
{
    // Only the client is kept across the request, not the manager, so a pending refresh does not
    // keep the manager alive.
    std::shared_ptr<ApiClient> api;
    if (auto self = weak.lock())
        api = self->m_api;
    if (!api)
        co_return;
    auto answer = co_await api->refreshSession(refreshToken);

    auto self = weak.lock();
    if (!self)
        co_return;
    bool renewed = false;
    if (answer) {
        // Only for the session the refresh was sent for; a session dropped or replaced meanwhile stays as it
        // is.
        if (self->m_session && self->m_generation == generation) {
            self->m_session->accessToken = answer->accessToken;
            self->m_session->refreshToken = answer->refreshToken;
            self->persist();
            renewed = true;
        }
    } else if (const ApiError* error = answer.error().apiError(); error && error->requiresRelogin()) {
        // A rejected old token must not drop a session signed in meanwhile. Failures that do not
        // require a new login keep the session and answer false.
        if (self->m_generation == generation)
            self->drop();
    }
    // The flag is cleared and the list emptied before any waiter runs, so a waiter may call
    // refresh again: it starts a new request and does not touch the list being walked.
    self->m_refreshInFlight = false;
    auto waiters = std::move(self->m_refreshWaiters);
    self->m_refreshWaiters.clear();
    for (auto& waiter : waiters)
        waiter(renewed);
}

core::Task<bool> SessionManager::forceRelogin()
{
    auto self = shared_from_this();
    if (!m_credentials)
        co_return false;
    // Comes after the credentials check, which lets a held session survive when there are none. If
    // the sign-in then fails, m_needsRelogin stays true.
    drop();
    auto result = co_await performAuth(m_credentials->email, m_credentials->password);
    co_return result.has_value();
}

core::Task<void> SessionManager::signOut()
{
    auto self = shared_from_this();
    // The logout goes out before drop, while the token provider still has an access token to lend.
    auto ignored = co_await m_api->logout();
    (void)ignored;
    drop();
}

void SessionManager::forgetLocally()
{
    m_store->wipe();
    // The generation is recorded but not raised, so a refresh already in flight still renews the
    // tokens in memory while persist skips the store.
    m_forgottenGeneration = m_generation;
    m_needsRelogin = true;
}

} // namespace vidar
