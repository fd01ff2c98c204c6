#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vidar {

// A file in the program's own data folder, "Vidar" under the user's data home ($XDG_DATA_HOME when it is
// an absolute path, else ~/.local/share). The folder is created owner-only, since what it holds is the
// user's circle; nothing when no data home is known.
std::optional<std::filesystem::path> programDataFile(std::string_view name);

} // namespace vidar
