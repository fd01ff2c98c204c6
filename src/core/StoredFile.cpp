/*
 * Keeps a state file from being overwritten until its old text has been read or copied aside. The
 * caller runs open() first, interprets the contents it returns, and calls setAside() before the
 * first write() if part of them was unusable. The outcome travels in m_writable: open() and
 * setAside() can clear it, nothing here sets it again, and write() checks it before touching the
 * disk. sideFiles() recognises the names that corruptURL() builds, so the two must change
 * together.
 */
#include "core/StoredFile.h"

#include "core/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// Owner-only files, and their temporary files with them.
constexpr auto kFileMode = std::filesystem::perms(0600);
// Copies of unreadable files beyond this many are not made: something keeps breaking the file, and the
// store stops writing it rather than fill the folder.
constexpr int kMaxCopies = 99;

std::string octal(unsigned mode)
{
    // The caller masks the mode with 07777, so at most four digits and the terminator are written;
    // 0755 gives "0755".
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

bool isNumber(std::string_view text)
{
    // The empty check matters because find_first_not_of also returns npos for empty text, which
    // would let a bare "name.corrupt." pass.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

StoredFile::StoredFile(std::filesystem::path path, std::string tag, LogSink log)
    : m_path(std::move(path))
    , m_tag(std::move(tag))
    , m_log(std::move(log))
{
}

void StoredFile::makeFolderPrivate()
{
    const auto folder = m_path.has_parent_path() ? m_path.parent_path() : std::filesystem::path(".");
    struct stat status { };
    // A folder that belongs to another user is left as it is, even if this process could change
    // it.
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid())
        return;
    const unsigned mode = status.st_mode & 07777;
    // Only group and other bits count: 0750 & 077 is 050, so the folder is narrowed, while 0700
    // returns here.
    if ((mode & 077) == 0)
        return;
    if (::chmod(folder.c_str(), 0700) == 0)
        m_log(m_tag + " папка " + folder.string() + " была открыта другим (" + octal(mode)
            + "): права сужены до 0700");
}

StoredFile::Opened StoredFile::open(std::string_view outcome)
{
    makeFolderPrivate();
    if (const size_t removed = AtomicFile::removeStaleTemporaries(m_path))
        m_log(m_tag + " убраны временные файлы прерванных сохранений " + m_path.filename().string() + ": "
            + std::to_string(removed));

    auto contents = AtomicFile::read(m_path);
    if (contents)
        return Opened { .found = Found::read, .contents = std::move(*contents) };
    // A missing file leaves m_writable set, so the first save can create it.
    if (contents.error() == std::errc::no_such_file_or_directory)
        return Opened { .found = Found::missing };
    m_writable = false;
    const std::string reason
        = contents.error() == AtomicFile::notARegularFile() ? "не обычный файл" : contents.error().message();
    m_log(m_tag + " " + m_path.string() + " не читается (" + reason + "): " + std::string(outcome)
        + "; файл не будет перезаписан до перезапуска");
    return Opened { .found = Found::unreadable };
}

void StoredFile::setAside(std::string_view contents, std::string_view problem, std::string_view outcome)
{
    const std::string head
        = m_tag + " " + m_path.string() + " " + std::string(problem) + ": " + std::string(outcome);
    // This is the reason logged when the loop runs out with every candidate name taken.
    std::error_code failure = std::make_error_code(std::errc::file_exists);
    for (int number = 1; number <= kMaxCopies; ++number) {
        const auto copy = corruptURL(m_path, number);
        struct stat status { };
        // lstat does not follow links, so even a dangling symbolic link counts as a taken name.
        // Sizes are compared first, so a copy of another length is skipped without being read.
        if (::lstat(copy.c_str(), &status) == 0) {
            // The same text set aside by an earlier launch that never got to save: that copy serves.
            const auto earlier
                = S_ISREG(status.st_mode) && static_cast<size_t>(status.st_size) == contents.size()
                ? AtomicFile::read(copy)
                : Expected<std::string, std::error_code>(core::Unexpected(std::error_code()));
            if (earlier && *earlier == contents) {
                m_log(head + "; копия файла: " + copy.string());
                return;
            }
            continue;
        }
        // Only ENOENT proves the name free; after any other error the loop stops rather than risk
        // replacing something.
        if (errno != ENOENT) {
            failure = std::error_code(errno, std::generic_category());
            break;
        }
        // A failed write ends the search, and its error becomes the logged reason.
        auto written = AtomicFile::write(copy, contents, kFileMode);
        if (written) {
            m_log(head + "; копия файла: " + copy.string());
            return;
        }
        failure = written.error();
        break;
    }
    m_writable = false;
    m_log(head + "; копию отложить не удалось (" + failure.message()
        + "), поэтому файл не будет перезаписан до перезапуска");
}

bool StoredFile::write(std::string_view contents)
{
    if (!m_writable)
        return false;
    if (auto written = AtomicFile::write(m_path, contents, kFileMode); !written) {
        m_log(m_tag + " не удалось сохранить " + m_path.string() + ": " + written.error().message());
        return false;
    }
    return true;
}

std::filesystem::path StoredFile::corruptURL(const std::filesystem::path& path, int number)
{
    auto copy = path;
    copy += ".corrupt";
    // For history.json, number 1 gives history.json.corrupt and number 2 gives
    // history.json.corrupt.2.
    if (number > 1) {
        copy += ".";
        copy += std::to_string(number);
    }
    return copy;
}

std::vector<std::filesystem::path> StoredFile::sideFiles(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> found;
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string name = path.filename().string();
    std::error_code error;
    // The error_code overloads do not throw: a folder that cannot be opened yields an empty list,
    // and a failure midway keeps what was already found.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string entry = it->path().filename().string();
        const bool rejected = entry == name + ".rejected";
        // The 9 is the length of ".corrupt.": for history.json.corrupt.12 the suffix starts at 12
        // + 9 = 21 and is "12".
        const bool corrupt = entry == name + ".corrupt"
            || (entry.starts_with(name + ".corrupt.")
                && isNumber(std::string_view(entry).substr(name.size() + 9)));
        if (rejected || corrupt || AtomicFile::isTemporaryOf(path, entry))
            found.push_back(it->path());
    }
    return found;
}

} // namespace core
