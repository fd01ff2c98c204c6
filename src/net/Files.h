#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace vidar::files {

// Creates the directory and its missing parents, each owner-only (0700). Existing directories are left as
// they are. Failures are ignored: the write that follows reports them.
void createPrivateDirectories(const std::filesystem::path& directory);

// Writes the whole file atomically: a temporary file in the same directory, created with `mode` before a
// byte is written, filled, flushed to disk and renamed over the target. The target's mode is `mode` after
// a successful write, whatever it was before. Returns whether the file now holds the bytes.
bool writeAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode);

// The whole file, or nothing when it is missing, unreadable or larger than `maxBytes`.
std::optional<std::string> readWhole(const std::filesystem::path& file, std::size_t maxBytes = 1u << 20);

} // namespace vidar::files
