#include "net/Files.h"

#include <cerrno>
#include <fcntl.h>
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

bool writeAtomically(const std::filesystem::path& file, std::string_view bytes, mode_t mode)
{
    const auto directory = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::string pattern = (directory / ("." + file.filename().string() + ".XXXXXX")).string();
    // mkstemp creates the file 0600 and exclusively; fchmod then sets the wanted mode before any byte.
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, mode) == 0;
    size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            written += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(pattern.c_str(), file.c_str()) == 0)
        return true;
    ::unlink(pattern.c_str());
    return false;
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
