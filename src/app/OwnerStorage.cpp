/*
 * Picks where the owner's history and profile live and ties the two stores to one rule on writing.
 * Profile changes are saved as they arrive, while the history is also saved at quit. Once
 * persisting has been stopped, both paths do nothing, and nothing here switches them back on.
 */
#include "app/OwnerStorage.h"

#include "net/BackendConfig.h"

#include <system_error>

namespace vidar {

namespace {

// The error code form does not throw: a path that cannot be examined counts as having no file.
bool fileExists(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(path, error);
}

} // namespace

StorageLocations StorageLocations::forLaunch(bool demo, const BackendConfig& config)
{
    // With both locations empty the stores have no file to work with, and a demo run also never
    // counts as a first launch.
    if (demo)
        return {};
    auto history = config.persistFileURL("history.json");
    auto profile = config.persistFileURL("profile.json");
    // Each file falls back on its own, so one may lie in the state directory and the other in its
    // default place.
    return StorageLocations {
        .history = history ? history : HistoryLog::defaultStorageURL(),
        .profile = profile ? profile : UserProfileStore::defaultStorageURL(),
    };
}

// Members are initialised in the order they are declared, and the first-launch test must stay
// ahead of the profile store. The log is copied for the profile and may be moved only into the
// history, which comes last.
OwnerStorage::OwnerStorage(StorageLocations locations, Date now, DateSource clock, core::LogSink log)
    : m_firstLaunch(locations.profile && !fileExists(*locations.profile))
    , m_profileStore(locations.profile, log)
    , m_history(HistoryLog::create(locations.history, now, std::move(clock), std::move(log)))
{
}

std::string OwnerStorage::profileLine() const
{
    using Source = UserProfileStore::Source;
    std::string origin;
    switch (m_profileStore.source()) {
    case Source::memory:
        // A store without a file has no origin to report, so the look itself is compared with the
        // default.
        origin = profile().appearance == OwnerAppearance::default_() ? "дефолт (первый запуск)"
                                                                     : "загружена с диска";
        break;
    case Source::noFile:
        origin = "дефолт (первый запуск)";
        break;
    case Source::file:
        origin = "загружена с диска";
        break;
    case Source::fileWithoutLook:
        origin = "дефолт (в файле профиля её нет)";
        break;
    case Source::unreadableFile:
        origin = "дефолт (файл профиля не прочитан)";
        break;
    }
    return "[profile] внешность: " + origin;
}

// A false result means either that persisting has stopped or that the save failed.
bool OwnerStorage::ownerProfileChanged(const OwnerProfileData& profile)
{
    if (m_stopped)
        return false;
    return m_profileStore.saveProfile(profile);
}

void OwnerStorage::stopPersisting()
{
    m_stopped = true;
    m_history->stopPersisting();
}

void OwnerStorage::flushAtQuit()
{
    // After a sign-out has begun, a save here could bring back a file that was just removed.
    if (m_stopped)
        return;
    m_history->saveNow();
}

} // namespace vidar
