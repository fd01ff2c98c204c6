#pragma once

#include "core/Expected.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace core {

// Whole-file reads and atomic whole-file writes for the program's state files. A write goes to a
// temporary file in the same directory, is flushed to disk and then renamed over the target, so a
// reader (or a crash) sees either the old file or the new one, never a part of either.
struct AtomicFile {
    // The whole file. Only a regular file is read: a FIFO, a device or a folder at the path fails with
    // notARegularFile() at once instead of blocking or reading for ever.
    [[nodiscard]] static Expected<std::string, std::error_code> read(const std::filesystem::path&);
    // The error of reading something that is not a regular file.
    static std::error_code notARegularFile();

    // `mode` is the permission of the new file; the temporary file never has more than it, so a
    // file meant to be private (0600) is never readable by others, not even while being written.
    [[nodiscard]] static Expected<void, std::error_code> write(const std::filesystem::path&,
        std::string_view contents, std::filesystem::perms mode = std::filesystem::perms(0644));

    // Adds `contents` at the end of the file, which is created with `mode` when missing, and flushes it to
    // disk; what the file held is never touched. Not atomic: a crash in the middle may leave a partial tail.
    [[nodiscard]] static Expected<void, std::error_code> append(const std::filesystem::path&,
        std::string_view contents, std::filesystem::perms mode = std::filesystem::perms(0600));

    // Copies a file whole and atomically (the copy is written like any other file).
    [[nodiscard]] static Expected<void, std::error_code> copy(
        const std::filesystem::path& from, const std::filesystem::path& to);

    // Removes the temporary files that writes of `path` left behind when the process died between
    // creating and renaming them (".name.XXXXXX" beside it), and returns how many went. Only the one
    // process that writes `path` may call it, before its first write.
    static size_t removeStaleTemporaries(const std::filesystem::path& path);
    // Whether `name` is one of the temporary files a write of `path` creates.
    static bool isTemporaryOf(const std::filesystem::path& path, std::string_view name);
};

} // namespace core
