#pragma once

#include "core/Debouncer.h"
#include "core/LogSink.h"
#include "kit/services/UserDefaults.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>

namespace kit {

// The user-defaults store as one small JSON object in a file, read once when the store is made and
// rewritten whole and atomically (a temporary file in the same folder, synced, then renamed over the
// old one), so the file is always either the old or the new state. A missing or unreadable file reads
// as empty; the first change then replaces it. Values of other types that another version of the
// program wrote are kept as they are.
//
// Changes are written kWriteDelay seconds after the first unwritten one, on the main queue, so a
// window dragged across the screen (a position saved on every move) costs one write, not one per
// pointer event; synchronize() and the destructor write what is pending at once. Without a main
// queue every change is written at once. Failures to write are logged and swallowed; the values stay
// in memory. Main thread only.
class FileUserDefaults final : public UserDefaults {
public:
    // $XDG_CONFIG_HOME/Vidar/defaults.json, or ~/.config/Vidar/defaults.json when that variable is
    // unset or not an absolute path.
    static std::filesystem::path standardPath();

    static constexpr double kWriteDelay = 0.5;

    explicit FileUserDefaults(
        std::filesystem::path file = standardPath(), core::LogSink log = core::LogSink::standardOutput());
    ~FileUserDefaults() override;
    FileUserDefaults(const FileUserDefaults&) = delete;
    FileUserDefaults& operator=(const FileUserDefaults&) = delete;

    std::optional<std::string> string(std::string_view key) const override;
    void setString(std::string_view key, std::string_view value) override;
    void removeObject(std::string_view key) override;

    // Writes pending changes now.
    void synchronize();

    const std::filesystem::path& file() const { return m_file; }

private:
    void changed();
    void save() const;

    std::filesystem::path m_file;
    core::LogSink m_log;
    nlohmann::json m_values = nlohmann::json::object();
    bool m_dirty { false };
    core::Debouncer m_write { kWriteDelay, [this] { synchronize(); },
        core::Debouncer::Deadline::afterFirstRequest };
};

} // namespace kit
