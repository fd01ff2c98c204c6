#pragma once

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
    // Loads the profile at `storageURL`: a missing or unreadable file gives the default profile, a
    // file holding only an appearance (the older form) the default profile with that look. A file
    // that is not a JSON object is kept beside the original as profile.json.corrupt before anything
    // can overwrite it. Nothing else is written and nothing is logged.
    explicit UserProfileStore(std::optional<std::filesystem::path> storageURL);
    UserProfileStore(const UserProfileStore&) = delete;
    UserProfileStore& operator=(const UserProfileStore&) = delete;

    // profile.json in the program's data folder ($XDG_DATA_HOME/Vidar or ~/.local/share/Vidar),
    // creating the folder (owner only) when it is missing; none without a home.
    static std::optional<std::filesystem::path> defaultStorageURL();

    const OwnerProfileData& data() const { return m_data; }
    const OwnerAppearance& appearance() const { return m_data.appearance; }
    const std::optional<std::string>& tagline() const { return m_data.tagline; }
    const std::optional<std::string>& status() const { return m_data.status; }
    const std::optional<OwnerNowStatus>& nowStatus() const { return m_data.nowStatus; }
    const AppSettings& settings() const { return m_data.settings; }
    bool onboarded() const { return m_data.onboarded; }

    // Each changes the profile and writes the file before returning. A failed write is not
    // reported: the profile keeps the new value and the next save writes again.
    void save(const OwnerAppearance&);
    void saveTagline(std::optional<std::string>);
    void saveStatus(std::optional<std::string>);
    // Also marks the old status as migrated, so that clearing the now-status is final.
    void saveNowStatus(std::optional<OwnerNowStatus>);
    void saveSettings(const AppSettings&);
    void saveProfile(OwnerProfileData);

private:
    void load();
    void write() const;

    std::optional<std::filesystem::path> m_storageURL;
    OwnerProfileData m_data;
};

} // namespace vidar
