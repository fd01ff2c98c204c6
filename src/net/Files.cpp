/*
 * Creates directory chains and reads size-limited files through plain POSIX calls, without telling
 * the caller why something failed.
 */
#include "net/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vidar::files {

void createPrivateDirectories(const std::filesystem::path& directory)
{
    if (directory.empty())
        return;
    std::filesystem::path current;
    for (const auto& part : directory) {
        // For "/home/a" this tries "/", "/home" and "/home/a" in turn; EEXIST is the normal answer
        // for the parents already there.
        current /= part;
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

std::optional<std::string> readWhole(const std::filesystem::path& file, std::size_t maxBytes)
{
    // Non-blocking, so that a FIFO at the path cannot hold the launch; only a regular file is read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> out;
    struct stat status { };
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
        && static_cast<std::size_t>(status.st_size) <= maxBytes) {
        // Set before reading, so an empty file gives an empty string and not nothing.
        out.emplace();
        char buffer[4096];
        while (true) {
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            // Checked again on each read because the file may have grown since fstat; an oversized
            // file is dropped whole, never cut short.
            if (count < 0 || out->size() + static_cast<std::size_t>(count) > maxBytes) {
                out.reset();
                break;
            }
            if (count == 0)
                break;
            out->append(buffer, static_cast<size_t>(count));
        }
    }
    ::close(fd);
    return out;
}

} // namespace vidar::files
