/*
 * Reads, replaces, extends and copies whole files with POSIX calls, handing back the errno of the
 * call that failed as an error code. copy is read followed by write, so it shares the checks of
 * the one and the atomic replacement of the other. write, isTemporaryOf and removeStaleTemporaries
 * agree on the temporary names through temporaryPrefix and kTemporaryTail; a change to the naming
 * has to keep all three in step.
 */
#include "core/AtomicFile.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace core {

namespace {

// Call it straight after the failure, before another system call can overwrite errno.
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
        // Negative after a failed open or once close() has run.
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
        // Cleared before closing, so the destructor cannot close the same number again; by then it
        // might belong to another file.
        m_fd = -1;
        return ::close(fd) == 0 ? std::error_code() : lastError();
    }

private:
    int m_fd;
};

// A category of its own keeps the code 1 from comparing equal to errno 1 (EPERM) in the generic
// category.
class FileErrorCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "vidar-file"; }
    std::string message(int) const override { return "not a regular file"; }
};

constexpr std::string_view kTemporaryLetters
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// mkostemp's template: six letters or digits replace the X's.
constexpr size_t kTemporaryTail = 6;

// For "dir/state.json" this gives ".state.json.", to which mkostemp's six characters are added.
// The directory is not part of it.
std::string temporaryPrefix(const std::filesystem::path& path)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "literal" + string at -O2.
    std::string prefix = ".";
    prefix += path.filename().string();
    prefix += '.';
    return prefix;
}

} // namespace

std::error_code AtomicFile::notARegularFile()
{
    // Static because an error_code holds only a pointer to its category, and categories are
    // compared by address.
    static const FileErrorCategory category;
    return std::error_code(1, category);
}

Expected<std::string, std::error_code> AtomicFile::read(const std::filesystem::path& path)
{
    // Opening a FIFO for reading waits for a writer unless it is non-blocking; what was opened is then
    // checked on the descriptor itself, so nothing can be swapped in between the check and the read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.get() < 0)
        return core::Unexpected(lastError());
    struct stat status { };
    if (::fstat(file.get(), &status) != 0)
        return core::Unexpected(lastError());
    // A folder can be opened for reading without an error, so it is turned away here.
    if (!S_ISREG(status.st_mode))
        return core::Unexpected(notARegularFile());
    std::string contents;
    char buffer[64 * 1024];
    // Reads until end of file instead of trusting the size from fstat, so a file that changes
    // length meanwhile is still read to its end. A read interrupted by a signal is repeated.
    while (true) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return core::Unexpected(lastError());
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
    // A bare file name has no parent, so the current directory is used. The temporary has to lie
    // beside the target, as rename cannot cross file systems.
    const auto directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string hidden = temporaryPrefix(path) + std::string(kTemporaryTail, 'X');
    // mkostemp writes the chosen letters into this string, which therefore has to be modifiable
    // and afterwards holds the real name for unlink and rename.
    std::string temporary = (directory / hidden).string();
    // mkostemp creates the file with mode 0600, so nothing is ever more open than the target.
    FileDescriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        return core::Unexpected(lastError());

    // The error arrives as an argument, so errno has been read before unlink can change it.
    auto fail = [&](std::error_code error) -> Expected<void, std::error_code> {
        ::unlink(temporary.c_str());
        return core::Unexpected(error);
    };

    size_t written = 0;
    while (written < contents.size()) {
        const ssize_t count = ::write(file.get(), contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(lastError());
        }
        // One write may take only part of the data: if 4096 of 10000 bytes went, the next round
        // offers the remaining 5904.
        written += static_cast<size_t>(count);
    }
    // Set on the descriptor, so the umask does not reduce it, and before the rename, so the target
    // never appears with the temporary's mode.
    if (::fchmod(file.get(), static_cast<mode_t>(mode) & 07777) != 0)
        return fail(lastError());
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    if (::fsync(file.get()) != 0)
        return fail(lastError());
    // Closed by hand ahead of the rename, so that an error showing up only here still leaves the
    // old file in place.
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
    // O_APPEND moves to the current end of the file for each write. The mode matters only when the
    // file is created, and the umask applies to it.
    FileDescriptor file(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode) & 07777));
    if (file.get() < 0)
        return core::Unexpected(lastError());
    size_t written = 0;
    while (written < contents.size()) {
        const ssize_t count = ::write(file.get(), contents.data() + written, contents.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // The bytes written before the error stay in the file.
            return core::Unexpected(lastError());
        }
        written += static_cast<size_t>(count);
    }
    if (::fsync(file.get()) != 0)
        return core::Unexpected(lastError());
    if (auto error = file.close())
        return core::Unexpected(error);
    return {};
}

Expected<void, std::error_code> AtomicFile::copy(
    const std::filesystem::path& from, const std::filesystem::path& to)
{
    auto contents = read(from);
    if (!contents)
        return core::Unexpected(contents.error());
    struct stat status { };
    // The copy takes over the source's permissions; if they cannot be read, it is private to its
    // owner.
    const auto mode = ::stat(from.c_str(), &status) == 0 ? std::filesystem::perms(status.st_mode & 07777)
                                                         : std::filesystem::perms(0600);
    return write(to, *contents, mode);
}

bool AtomicFile::isTemporaryOf(const std::filesystem::path& path, std::string_view name)
{
    const std::string prefix = temporaryPrefix(path);
    // The length is compared first, so exactly six characters remain to be checked: for
    // "state.json", ".state.json.a1B2c3" matches and ".state.json.bak" does not.
    if (name.size() != prefix.size() + kTemporaryTail || !name.starts_with(prefix))
        return false;
    return name.substr(prefix.size()).find_first_not_of(kTemporaryLetters) == std::string_view::npos;
}

size_t AtomicFile::removeStaleTemporaries(const std::filesystem::path& path)
{
    const auto directory = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    FileDescriptor folder(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
        return 0;
    // closedir also closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // the original stays open for the removals below.
    const int copy = ::dup(folder.get());
    if (copy < 0)
        return 0;
    DIR* listing = ::fdopendir(copy);
    if (!listing) {
        ::close(copy);
        return 0;
    }
    // Names are gathered first, so the folder does not change while it is being listed.
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(listing)) {
        if (isTemporaryOf(path, entry->d_name))
            stale.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    size_t removed = 0;
    for (const auto& name : stale) {
        // Only files: a folder of that name is nobody's temporary file.
        struct stat status { };
        // Looked up relative to the open folder, and a symbolic link is judged as itself, not by
        // what it points to.
        if (::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(status.st_mode))
            continue;
        if (::unlinkat(folder.get(), name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

} // namespace core
