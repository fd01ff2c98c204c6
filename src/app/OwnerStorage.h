#pragma once

#include "core/LogSink.h"
#include "model/Date.h"
#include "model/HistoryLog.h"
#include "model/UserProfileStore.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vidar {

struct BackendConfig;

// Where the owner's history and profile are kept for this run; neither location in a demo run, so that
// nothing of the owner's is read or written.
struct StorageLocations {
    std::optional<std::filesystem::path> history {};
    std::optional<std::filesystem::path> profile {};

    // history.json and profile.json in the per-mode state directory, else in the data folder's
    // default places.
    static StorageLocations forLaunch(bool demo, const BackendConfig&);

    bool operator==(const StorageLocations&) const = default;
};

// The owner's two stores for one run: the profile (profile.json) and the history (history.json).
// Opened once at launch, before the shelf is built, and kept for the life of the process. Main
// thread only.
class OwnerStorage final {
public:
    // Tests for a first launch before the profile file is read, then loads both; what goes wrong with
    // either file is told on `log`.
    OwnerStorage(StorageLocations, Date now, DateSource clock = systemDate,
        core::LogSink log = core::LogSink::standardOutput());
    OwnerStorage(const OwnerStorage&) = delete;
    OwnerStorage& operator=(const OwnerStorage&) = delete;

    // There is a place for the profile and no file there yet.
    bool firstLaunch() const { return m_firstLaunch; }
    UserProfileStore& profileStore() { return m_profileStore; }
    const OwnerProfileData& profile() const { return m_profileStore.data(); }
    const std::shared_ptr<HistoryLog>& history() const { return m_history; }

    // "[profile] внешность: " and where the look came from: the file, or the default because there was
    // no file yet (a first launch) or the file could not be read.
    std::string profileLine() const;

    // What the shelf hands over whenever the owner's profile changes: written at once, unless a
    // sign-out has begun. True when it was written (a failed write has left its line in the log).
    bool ownerProfileChanged(const OwnerProfileData&);
    // From here on nothing is written (a sign-out is about to remove the files).
    void stopPersisting();

    // On quit: the history's delayed save is written at once, so that what happened in the last
    // seconds is not lost. The profile is written at every change and has nothing pending.
    void flushAtQuit();

private:
    bool m_firstLaunch;
    UserProfileStore m_profileStore;
    std::shared_ptr<HistoryLog> m_history;
    bool m_stopped { false };
};

} // namespace vidar
