#include "net/Files.h"

#include <cerrno>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vidar::files {

void createPrivateDirectories(const std::filesystem::path& directory)
{
    if (directory.empty())
        return;
    std::filesystem::path current;
    for (const auto& part : directory) {
        current /= part;
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

std::optional<std::string> readWhole(const std::filesystem::path& file, std::size_t maxBytes)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string out;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        out.append(buffer, static_cast<size_t>(in.gcount()));
        if (out.size() > maxBytes)
            return std::nullopt;
    }
    if (in.bad())
        return std::nullopt;
    return out;
}

} // namespace vidar::files
