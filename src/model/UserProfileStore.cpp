#include "model/UserProfileStore.h"

#include "core/AtomicFile.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <sys/stat.h>

namespace vidar {

UserProfileStore::UserProfileStore(std::optional<std::filesystem::path> storageURL)
    : m_storageURL(std::move(storageURL))
{
    load();
}

std::optional<std::filesystem::path> UserProfileStore::defaultStorageURL()
{
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        return std::nullopt;
    const auto folder = base / "Vidar";
    std::error_code ignored;
    std::filesystem::create_directories(base, ignored);
    ::mkdir(folder.c_str(), 0700);
    return folder / "profile.json";
}

void UserProfileStore::load()
{
    if (!m_storageURL)
        return;
    auto contents = core::AtomicFile::read(*m_storageURL);
    if (!contents)
        return;
    auto document = nlohmann::json::parse(*contents, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        // The next save replaces the file; keep what it held so that it can still be looked at or
        // mended.
        auto copy = *m_storageURL;
        copy += ".corrupt";
        (void)core::AtomicFile::copy(*m_storageURL, copy);
        return;
    }
    if (auto profile = OwnerProfileData::fromJson(document)) {
        m_data = std::move(*profile);
        return;
    }
    // Older files hold the appearance alone.
    if (auto look = OwnerAppearance::fromJson(document))
        m_data.appearance = std::move(*look);
}

void UserProfileStore::write() const
{
    if (!m_storageURL)
        return;
    // Names and texts are typed by people; a stray invalid byte must not stop the save.
    auto text = m_data.toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    (void)core::AtomicFile::write(*m_storageURL, text);
}

void UserProfileStore::save(const OwnerAppearance& appearance)
{
    m_data.appearance = appearance;
    write();
}

void UserProfileStore::saveTagline(std::optional<std::string> tagline)
{
    m_data.tagline = std::move(tagline);
    write();
}

void UserProfileStore::saveStatus(std::optional<std::string> status)
{
    m_data.status = std::move(status);
    write();
}

void UserProfileStore::saveNowStatus(std::optional<OwnerNowStatus> nowStatus)
{
    m_data.nowStatus = std::move(nowStatus);
    m_data.nowMigrated = true;
    write();
}

void UserProfileStore::saveSettings(const AppSettings& settings)
{
    m_data.settings = settings;
    write();
}

void UserProfileStore::saveProfile(OwnerProfileData profile)
{
    m_data = std::move(profile);
    write();
}

} // namespace vidar
