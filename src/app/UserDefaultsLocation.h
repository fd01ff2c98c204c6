#pragma once

#include <filesystem>

namespace vidar {

struct BackendConfig;

// Where the user-defaults file (the shelf window's position per display) is kept for a run: with a state
// directory set (VIDAR_STATE_DIR), there beside every other file the program writes, so that runs with
// separate state folders never share or overwrite it; otherwise at `standard`, the desktop's
// configuration folder. Creates the state directory (owner only) when it is missing.
std::filesystem::path userDefaultsLocation(const BackendConfig&, const std::filesystem::path& standard);

} // namespace vidar
