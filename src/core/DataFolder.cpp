/*
 * Picks the user's data home, makes sure the program's own folder exists beneath it, and returns
 * the path of a named file there without creating or checking that file.
 */
#include "core/DataFolder.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace vidar {

std::optional<std::filesystem::path> programDataFile(std::string_view name)
{
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".local" / "share";
    else
        return std::nullopt;
    const auto folder = base / "Vidar";
    std::error_code ignored;
    // mkdir makes only the last folder, so its parents must exist first.
    std::filesystem::create_directories(base, ignored);
    ::mkdir(folder.c_str(), 0700);
    return folder / std::string(name);
}

} // namespace vidar
