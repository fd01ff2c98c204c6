#pragma once

#include "core/Task.h"
#include "net/ApiClient.h"
#include "net/TokenStore.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vidar {

// The signed-in session of the live mode: restored from its token store at creation; signs in (register,
// then log in when the e-mail is taken); lends the REST client its bearer token and a refresh hook; renews
// the token pair with at most one refresh in flight, shared by every caller; drops the session when the
// server rejects the refresh token; logs in again with the configured credentials; forgets the tokens at
// sign-out. Main thread only; owned by the live layer. The hooks it installs hold it weakly.
class SessionManager final : public std::enable_shared_from_this<SessionManager> {
public:
    struct Credentials {
        std::string email;
        std::string password;
        bool operator==(const Credentials&) const = default;
    };
    enum class SessionError { noCredentials };
    using EnsureError = std::variant<SessionError, VidarNetError>;

    static std::shared_ptr<SessionManager> create(std::shared_ptr<ApiClient> api,
        std::unique_ptr<TokenStore> store, std::optional<Credentials> credentials, WireDeviceInfo device);

    bool hasSession() const { return m_session.has_value(); }
    std::optional<std::string> currentAccess() const;
    std::optional<std::string> accountId() const;
    std::optional<std::string> deviceId() const;
    // True after the session was dropped or forgotten, false again after a successful sign-in.
    bool needsRelogin() const { return m_needsRelogin; }

    // Installs the token provider and the refresh hook on the client.
    void attach(ApiClient& api);
    // The held session's account id; else signs in with the credentials; else SessionError::noCredentials.
    core::Task<core::Expected<std::string, EnsureError>> ensureSession();
    // Signs in with these (not remembered); the account id.
    core::Task<NetResult<std::string>> authenticate(std::string email, std::string password);
    // Whether a new token pair is held. Joins a refresh already in flight.
    core::Task<bool> refresh();
    // Drops the session and signs in again with the credentials; false without credentials (a held session
    // then stays) or when the sign-in fails.
    core::Task<bool> forceRelogin();
    // Logs out on the server (outcome ignored), then drops the session and wipes the store.
    core::Task<void> signOut();
    // Wipes the store and never writes the session held now to it again; the session stays in memory, so
    // requests sent afterwards (the logout) are still authorised. A later sign-in is saved as usual.
    void forgetLocally();

private:
    SessionManager(std::shared_ptr<ApiClient> api, std::unique_ptr<TokenStore> store,
        std::optional<Credentials> credentials, WireDeviceInfo device);

    core::Task<NetResult<std::string>> performAuth(std::string email, std::string password);
    // The refresh hook's body; a coroutine of its own so that it never refers to the hook's closure.
    static core::Task<bool> refreshThrough(std::weak_ptr<SessionManager> weak);
    static core::Task<void> runRefresh(
        std::weak_ptr<SessionManager> weak, std::string refreshToken, std::uint64_t generation);
    void hold(StoredSession session);
    void drop();
    void persist();

    std::shared_ptr<ApiClient> m_api;
    std::unique_ptr<TokenStore> m_store;
    std::optional<Credentials> m_credentials;
    WireDeviceInfo m_device;
    std::optional<StoredSession> m_session;
    // Changes whenever a different session is held (or none), so that a late refresh answer can tell
    // whether the session it was sent for is still the one held.
    std::uint64_t m_generation { 0 };
    bool m_refreshInFlight { false };
    std::vector<core::Completion<bool>> m_refreshWaiters;
    bool m_needsRelogin { false };
    // The generation of the session forgotten locally, whose refreshes stay unsaved.
    std::optional<std::uint64_t> m_forgottenGeneration;
};

} // namespace vidar
