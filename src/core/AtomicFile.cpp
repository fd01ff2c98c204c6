#include "core/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

std::error_code lastError()
{
    return std::error_code(errno, std::generic_category());
}

// Closes a descriptor on every path out of a function.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return m_fd; }
    // Closes now, reporting the error a deferred write may only show at close.
    std::error_code close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 ? std::error_code() : lastError();
    }

private:
    int m_fd;
};

} // namespace

Expected<std::string, std::error_code> AtomicFile::read(const std::filesystem::path& path)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return std::unexpected(lastError());
    std::string contents;
    char buffer[64 * 1024];
    while (true) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(lastError());
        }
        if (count == 0)
            break;
        contents.append(buffer, static_cast<size_t>(count));
    }
    return contents;
}

Expected<void, std::error_code> AtomicFile::write(
    const std::filesystem::path& path, std::string_view contents, std::filesystem::perms mode)
{
    const auto directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    std::string hidden = ".";
    hidden += path.filename().string();
    hidden += ".XXXXXX";
    std::string temporary = (directory / hidden).string();
    // mkostemp creates the file with mode 0600, so nothing is ever more open than the target.
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        return std::unexpected(lastError());

    auto fail = [&](std::error_code error) -> Expected<void, std::error_code> {
        ::unlink(temporary.c_str());
        return std::unexpected(error);
    };

    size_t written = 0;
    while (written < contents.size()) {
        const ssize_t count = ::write(file.get(), contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(lastError());
        }
        written += static_cast<size_t>(count);
    }
    if (::fchmod(file.get(), static_cast<mode_t>(mode) & 07777) != 0)
        return fail(lastError());
    if (::fsync(file.get()) != 0)
        return fail(lastError());
    if (auto error = file.close())
        return fail(error);
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return fail(lastError());

    // Make the rename itself durable; a failure here leaves a complete file either way.
    FileDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
    return {};
}

Expected<void, std::error_code> AtomicFile::append(
    const std::filesystem::path& path, std::string_view contents, std::filesystem::perms mode)
{
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode) & 07777));
    if (file.get() < 0)
        return std::unexpected(lastError());
    size_t written = 0;
    while (written < contents.size()) {
        const ssize_t count = ::write(file.get(), contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(lastError());
        }
        written += static_cast<size_t>(count);
    }
    if (::fsync(file.get()) != 0)
        return std::unexpected(lastError());
    if (auto error = file.close())
        return std::unexpected(error);
    return {};
}

Expected<void, std::error_code> AtomicFile::copy(
    const std::filesystem::path& from, const std::filesystem::path& to)
{
    auto contents = read(from);
    if (!contents)
        return std::unexpected(contents.error());
    struct stat status { };
    const auto mode = ::stat(from.c_str(), &status) == 0 ? std::filesystem::perms(status.st_mode & 07777)
                                                         : std::filesystem::perms(0600);
    return write(to, *contents, mode);
}

} // namespace core
