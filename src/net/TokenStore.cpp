/*
 * Turns a session into JSON and back, and keeps that JSON either in a file or in one keyring item.
 * Both stores treat text that fromJSON refuses as no session. The file store logs its read and
 * write problems and goes on; the keyring store moves to its own memory once the keyring reports
 * itself unavailable, and stays there for the life of the object.
 */
#include "net/TokenStore.h"

#include "core/AtomicFile.h"
#include "core/JsonReader.h"
#include "net/Files.h"
#include "wire/WireCoding.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vidar {

std::optional<StoredSession> StoredSession::fromJSON(std::string_view text)
{
    auto json = parseJSONText(text);
    if (!json)
        return std::nullopt;
    core::JsonReader reader(*json);
    StoredSession session;
    session.accessToken = reader.required<std::string>("accessToken");
    session.refreshToken = reader.required<std::string>("refreshToken");
    session.accountId = reader.required<std::string>("accountId");
    session.deviceId = reader.required<std::string>("deviceId");
    // Asked once, after all four reads, so a session with only some of its fields is not returned.
    if (reader.failed())
        return std::nullopt;
    return session;
}

std::string StoredSession::toJSON() const
{
    nlohmann::json json = nlohmann::json::object();
    json["accessToken"] = accessToken;
    json["refreshToken"] = refreshToken;
    json["accountId"] = accountId;
    json["deviceId"] = deviceId;
    return dumpJSON(json);
}

std::optional<StoredSession> FileTokenStore::load()
{
    if (!m_temporariesChecked) {
        m_temporariesChecked = true;
        // A kill between writing a temporary file and renaming it leaves both tokens in it for good.
        if (const size_t removed = core::AtomicFile::removeStaleTemporaries(m_url))
            m_log("[session] убраны временные файлы прерванных сохранений " + m_url.filename().string() + ": "
                + std::to_string(removed));
    }
    auto bytes = core::AtomicFile::read(m_url);
    if (!bytes) {
        // No file, or no folder for it: nothing was ever stored there.
        if (bytes.error() != std::errc::no_such_file_or_directory
            && bytes.error() != std::errc::not_a_directory) {
            const std::string reason = bytes.error() == core::AtomicFile::notARegularFile()
                ? "не обычный файл"
                : bytes.error().message();
            m_log("[session] " + m_url.string() + " не читается (" + reason + ") — сохранённой сессии нет");
        }
        return std::nullopt;
    }
    // kMaxFileBytes is 1 << 20, or 1048576 bytes: a file of exactly that size is still parsed, a
    // larger one is reported as damaged without parsing. The file itself is left in place.
    auto session = bytes->size() <= kMaxFileBytes ? StoredSession::fromJSON(*bytes) : std::nullopt;
    if (!session)
        m_log("[session] " + m_url.string() + " повреждён — сохранённой сессии нет");
    return session;
}

void FileTokenStore::save(const StoredSession& session)
{
    // A bare file name has no parent path, and then there is no directory to create.
    if (m_url.has_parent_path())
        files::createPrivateDirectories(m_url.parent_path());
    if (auto written = core::AtomicFile::write(m_url, session.toJSON(), std::filesystem::perms(0600));
        !written)
        m_log("[session] не удалось сохранить " + m_url.string() + ": " + written.error().message());
    // Also when the write failed: an older file must not stay readable by others.
    ::chmod(m_url.c_str(), 0600);
}

void FileTokenStore::wipe()
{
    // The error_code overload keeps remove from throwing on a file system error; a missing file is
    // no error to it.
    std::error_code ignored;
    std::filesystem::remove(m_url, ignored);
}

KeychainTokenStore::KeychainTokenStore(
    std::string service, std::string account, std::shared_ptr<Keyring> keyring, core::LogSink log)
    : m_service(std::move(service))
    , m_account(std::move(account))
    , m_keyring(std::move(keyring))
    , m_log(std::move(log))
{
    // The default argument is an empty sink; replacing it here lets the other methods call m_log
    // without a check.
    if (!m_log)
        m_log = core::LogSink::standardOutput();
}

void KeychainTokenStore::fallBackToMemory()
{
    // Keeps the log line to one per object, however many calls find the keyring unavailable.
    if (m_memoryOnly)
        return;
    m_memoryOnly = true;
    m_log("[session] нет Secret Service — сессия живёт только в памяти до выхода");
}

std::optional<StoredSession> KeychainTokenStore::load()
{
    if (m_memoryOnly)
        return m_memory;
    auto found = m_keyring->lookup(m_service, m_account);
    if (found.status == Keyring::Status::unavailable) {
        fallBackToMemory();
        return m_memory;
    }
    // An item not found or a failed lookup gives no session but keeps the keyring in use, so a
    // later save still tries it.
    if (found.status != Keyring::Status::ok)
        return std::nullopt;
    return StoredSession::fromJSON(found.secret);
}

void KeychainTokenStore::save(const StoredSession& session)
{
    if (!m_memoryOnly) {
        const auto status = m_keyring->store(m_service, m_account, session.toJSON());
        // Only `unavailable` leads on to memory. A status of `failed` also returns here, and
        // m_memory stays as it was.
        if (status != Keyring::Status::unavailable)
            return;
        fallBackToMemory();
    }
    m_memory = session;
}

void KeychainTokenStore::wipe()
{
    // Cleared first, so the copy in memory goes whichever store is in use and whatever the keyring
    // answers.
    m_memory.reset();
    if (m_memoryOnly)
        return;
    if (m_keyring->clear(m_service, m_account) == Keyring::Status::unavailable)
        fallBackToMemory();
}

} // namespace vidar
