#pragma once

#include "core/LogSink.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// The signed-in session as persisted: {"accessToken","refreshToken","accountId","deviceId"}, all required.
struct StoredSession {
    std::string accessToken;
    std::string refreshToken;
    std::string accountId;
    std::string deviceId;

    static std::optional<StoredSession> fromJSON(std::string_view text);
    std::string toJSON() const;

    bool operator==(const StoredSession&) const = default;
};

// Where the session persists between launches. No operation reports a failure: a failed read is nothing
// stored, a failed write shows at the next launch. Used by the session manager on the main thread.
class TokenStore {
public:
    virtual ~TokenStore() = default;
    virtual std::optional<StoredSession> load() = 0;
    virtual void save(const StoredSession&) = 0;
    virtual void wipe() = 0;
};

// session.json in the state directory: created owner-only (0600) before any byte is written, written whole
// and atomically, in a directory created owner-only (0700) when missing.
class FileTokenStore final : public TokenStore {
public:
    // A save that fails leaves one line in `log` (never a token).
    explicit FileTokenStore(std::filesystem::path url, core::LogSink log = core::LogSink::standardOutput())
        : m_url(std::move(url))
        , m_log(std::move(log))
    {
    }

    const std::filesystem::path& url() const { return m_url; }
    // Nothing when there is no file; a file that cannot be read or does not hold a session leaves one line.
    // The first load removes the temporary files of saves a crash interrupted.
    std::optional<StoredSession> load() override;
    void save(const StoredSession&) override;
    void wipe() override;

private:
    // Far above any session the server hands out.
    static constexpr size_t kMaxFileBytes = 1u << 20;

    std::filesystem::path m_url;
    core::LogSink m_log;
    bool m_temporariesChecked { false };
};

// The desktop keyring as the session store needs it: one secret text per service and account.
class Keyring {
public:
    enum class [[nodiscard]] Status {
        ok,
        notFound,
        unavailable, // no keyring service at all
        failed,
    };
    struct [[nodiscard]] Lookup {
        Status status { Status::notFound };
        std::string secret;
    };

    virtual ~Keyring() = default;
    virtual Lookup lookup(const std::string& service, const std::string& account) = 0;
    // Replaces any secret stored under the same service and account in one step; on failure the old one
    // stays.
    virtual Status store(const std::string& service, const std::string& account, const std::string& secret)
        = 0;
    virtual Status clear(const std::string& service, const std::string& account) = 0;
};

// The Secret Service (GNOME Keyring, KWallet) through libsecret, in the default collection.
std::shared_ptr<Keyring> makeSystemKeyring();

// One keyring item holding the session's JSON. When there is no keyring service at all, the session lives in
// this object's memory only, and one log line says so.
class KeychainTokenStore final : public TokenStore {
public:
    static constexpr std::string_view kService { "org.vidar.Vidar" };
    static constexpr std::string_view kAccount { "default" };

    KeychainTokenStore(std::string service, std::string account,
        std::shared_ptr<Keyring> keyring = makeSystemKeyring(), core::LogSink log = {});

    std::optional<StoredSession> load() override;
    void save(const StoredSession&) override;
    void wipe() override;

    bool isMemoryOnly() const { return m_memoryOnly; }

private:
    void fallBackToMemory();

    std::string m_service;
    std::string m_account;
    std::shared_ptr<Keyring> m_keyring;
    core::LogSink m_log;
    bool m_memoryOnly { false };
    std::optional<StoredSession> m_memory;
};

} // namespace vidar
