#pragma once

#include "core/LogSink.h"
#include "core/StoredFile.h"
#include "model/OwnerProfileData.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vidar {

// Holds the one live copy of the owner's profile, reads it from profile.json when it is created
// and writes the whole file again, synchronously and atomically, after every change. Created once
// at launch by the application shell and kept for the life of the process; without a location it
// never touches the disk. Main thread only.
class UserProfileStore final {
public:
    // Loads the profile at `storageURL`: a missing file gives the default profile, a file holding only
    // appearance keys (the older form) the default profile with that look, and a profile without its
    // look everything else it holds with the default look. A file that cannot be read
    // whole gives what still reads of it (or the default profile), says so in one line and is copied
    // beside itself before the first save can replace it; when that copy or the file itself cannot be
    // read or written, the store never writes the file in this run (see core::StoredFile).
    explicit UserProfileStore(
        std::optional<std::filesystem::path> storageURL, core::LogSink log = core::LogSink::standardOutput());
    UserProfileStore(const UserProfileStore&) = delete;
    UserProfileStore& operator=(const UserProfileStore&) = delete;

    // profile.json in the program's data folder ($XDG_DATA_HOME/Vidar or ~/.local/share/Vidar),
    // creating the folder (owner only) when it is missing; none without a home.
    static std::optional<std::filesystem::path> defaultStorageURL();

    // Where the profile of this run came from.
    enum class Source {
        // No location: the store lives in memory.
        memory,
        // There is no file yet: a first launch.
        noFile,
        // The file, whole or as far as it still read.
        file,
        // The file, as far as it read, with no look in it: the look is the default's.
        fileWithoutLook,
        // A file that could not be read as a profile: the default profile.
        unreadableFile,
    };
    Source source() const { return m_source; }

    const OwnerProfileData& data() const { return m_data; }
    const OwnerAppearance& appearance() const { return m_data.appearance; }
    const std::optional<std::string>& tagline() const { return m_data.tagline; }
    const std::optional<std::string>& status() const { return m_data.status; }
    const std::optional<OwnerNowStatus>& nowStatus() const { return m_data.nowStatus; }
    const AppSettings& settings() const { return m_data.settings; }
    bool onboarded() const { return m_data.onboarded; }

    // Each changes the profile and writes the file before returning, and tells whether it was written
    // (always true without a location). A failed write leaves one line in the log; the profile keeps the
    // new value and the next save writes again.
    bool save(const OwnerAppearance&);
    bool saveTagline(std::optional<std::string>);
    bool saveStatus(std::optional<std::string>);
    // Also marks the old status as migrated, so that clearing the now-status is final.
    bool saveNowStatus(std::optional<OwnerNowStatus>);
    bool saveSettings(const AppSettings&);
    bool saveProfile(OwnerProfileData);

private:
    void load();
    bool write();

    std::optional<std::filesystem::path> m_storageURL;
    core::LogSink m_log;
    std::optional<core::StoredFile> m_file;
    Source m_source { Source::memory };
    OwnerProfileData m_data;
};

} // namespace vidar
