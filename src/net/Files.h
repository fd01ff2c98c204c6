#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vidar::files {

// Creates the directory and its missing parents, each owner-only (0700). Existing directories are left as
// they are. Failures are ignored: the write that follows reports them.
void createPrivateDirectories(const std::filesystem::path& directory);

// The whole file, or nothing when it is missing, unreadable, not a regular file (a FIFO would block the
// reader) or larger than `maxBytes`.
std::optional<std::string> readWhole(const std::filesystem::path& file, std::size_t maxBytes = 1u << 20);

} // namespace vidar::files
