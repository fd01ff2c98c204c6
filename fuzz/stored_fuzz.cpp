// Feeds arbitrary bytes to the owner's two stores as history.json and as profile.json, through the real
// files of a scratch folder. Besides crashes, leaks and undefined behaviour it checks what the stores
// promise of any file: what they read, the first save writes whole, and the next start reads it back
// unchanged with nothing left to say; and a file they could not read whole is copied beside itself,
// byte for byte, before that save.

#include "core/AtomicFile.h"
#include "core/StoredFile.h"
#include "core/StoredJson.h"
#include "model/HistoryLog.h"
#include "model/UserProfileStore.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

using vidar::Date;
using Shape = core::StoredJson::Shape;

// Near the times of the seed histories, so that their entries are not pruned at once.
constexpr Date kNow { 737'000'100 };

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A scratch folder on a memory file system when there is one: every save syncs its file.
const std::filesystem::path& folder()
{
    static const std::filesystem::path path = [] {
        const char* base = std::getenv("VIDAR_FUZZ_DIR");
        std::string pattern = std::string(base && *base                           ? base
                                      : std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                                  : "/tmp")
            + "/vidar-stored-fuzz-XXXXXX";
        check(::mkdtemp(pattern.data()) != nullptr);
        std::atexit([] { std::filesystem::remove_all(folder()); });
        return std::filesystem::path(pattern);
    }();
    return path;
}

// The file `name`, holding `bytes`, alone in the emptied scratch folder.
std::filesystem::path freshFile(const char* name, std::string_view bytes)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder()))
        std::filesystem::remove_all(entry.path());
    const auto path = folder() / name;
    check(core::AtomicFile::write(path, bytes).has_value());
    return path;
}

// How many lines a store said.
struct LineCount {
    std::size_t lines = 0;
    core::LogSink sink()
    {
        return [this](const std::string&) { ++lines; };
    }
};

void checkCopy(const std::filesystem::path& path, std::string_view bytes, bool damaged)
{
    const auto copy = core::AtomicFile::read(core::StoredFile::corruptURL(path, 1));
    check(copy.has_value() == damaged);
    check(!copy || *copy == bytes);
}

void checkHistory(std::string_view bytes)
{
    const auto path = freshFile("history.json", bytes);
    LineCount said;
    auto log = vidar::HistoryLog::create(
        path, kNow, [] { return kNow; }, said.sink());
    const bool damaged = core::StoredJson::read(bytes).damaged(Shape::array);
    checkCopy(path, bytes, damaged);
    check(said.lines == (damaged ? 1u : 0u));

    log->saveNow();
    check(!core::StoredJson::read(core::AtomicFile::read(path).value()).damaged(Shape::array));
    LineCount again;
    check(vidar::HistoryLog::create(
              path, kNow, [] { return kNow; }, again.sink())
              ->entries()
        == log->entries());
    check(again.lines == 0);
}

void checkProfile(std::string_view bytes)
{
    const auto path = freshFile("profile.json", bytes);
    LineCount said;
    vidar::UserProfileStore store(path, said.sink());
    using Source = vidar::UserProfileStore::Source;
    check(store.source() == Source::file || store.source() == Source::fileWithoutLook
        || store.source() == Source::unreadableFile);
    // A profile without its look is not damaged: only the look takes its default.
    const bool damaged
        = core::StoredJson::read(bytes).damaged(Shape::object) || store.source() == Source::unreadableFile;
    checkCopy(path, bytes, damaged);
    check(said.lines == (damaged ? 1u : 0u));

    check(store.saveProfile(store.data()));
    LineCount saidAgain;
    vidar::UserProfileStore again(path, saidAgain.sink());
    check(saidAgain.lines == 0);
    check(again.source() == Source::file);
    // Every profile read from a file counts as migrated.
    auto expected = store.data();
    expected.nowMigrated = true;
    check(again.data() == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    checkHistory(bytes);
    checkProfile(bytes);
    return 0;
}
