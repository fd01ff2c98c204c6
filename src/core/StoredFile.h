#pragma once

#include "core/LogSink.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// One of the owner's state files (history.json, profile.json) as the store that owns it opens and writes
// it. The file is only ever replaced whole (AtomicFile) and private to the owner (0600). What the store
// could not read is never lost to a save: it goes beside the file first (name.corrupt, then
// name.corrupt.2, ...; an earlier copy is never replaced), and when that copy cannot be made, or the file
// cannot even be read, nothing is written to the file for the rest of the run. Every such event leaves one
// line in the log, under the store's tag. Main thread only.
class StoredFile final {
public:
    // `tag` opens every line ("[history]").
    StoredFile(std::filesystem::path, std::string tag, LogSink);

    enum class Found {
        // No file yet: a first launch.
        missing,
        read,
        // There is something, but it could not be read (not a regular file, no permission, an I/O
        // error): it is left alone and never written over in this run.
        unreadable,
    };
    struct Opened {
        Found found;
        std::string contents {};
    };
    // Reads the file, once, before the first write. First the folder is made private if others may
    // enter it, and temporary files that interrupted saves left beside the file are removed. A file that
    // cannot be read is reported with `outcome` (what the store starts with instead).
    Opened open(std::string_view outcome);

    // For a file whose text the store could not fully read (`problem` says what is wrong with it,
    // `outcome` what the store made of it): keeps the text beside the file before a save can replace it.
    void setAside(std::string_view contents, std::string_view problem, std::string_view outcome);

    // Replaces the file with `contents`; false when writing is off or the write failed (one line).
    bool write(std::string_view contents);
    bool isWritable() const { return m_writable; }
    const std::filesystem::path& path() const { return m_path; }

    // Where the n-th copy of an unreadable file goes (n from 1).
    static std::filesystem::path corruptURL(const std::filesystem::path&, int number);
    // Everything the stores leave beside the file that holds the owner's data: set-aside entries
    // (name.rejected), copies of unreadable files and temporary files of interrupted saves.
    static std::vector<std::filesystem::path> sideFiles(const std::filesystem::path&);

private:
    void makeFolderPrivate();

    std::filesystem::path m_path;
    std::string m_tag;
    LogSink m_log;
    bool m_writable { true };
};

} // namespace core
