// Loading and saving a full history: 400 entries of mixed kinds, the most the log keeps under
// ordinary use. A save includes the flush to disk that makes it durable.
#include "core/AtomicFile.h"
#include "model/HistoryLog.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using vidar::Date;
using vidar::HistoryEntry;
using vidar::HistoryLog;
using Kind = HistoryEntry::Kind;

// Serves as both the load time and the log's clock, so entries have the same age in every run.
constexpr Date kNow { 700'000'000 };

// Kinds repeat every eight entries, while the other fields follow n % 2, n % 3 and n % 4. Entry 8
// thus has the kind of entry 0 but is not mine, and one entry in four has neither friendUserId nor
// seq.
HistoryEntry sampleEntry(int n)
{
    static const Kind kinds[] = {
        Kind::gesture("\U0001F44B", "привет"),
        Kind::bubble("Кофе? Через пять минут у кухни"),
        Kind::reaction("\u2764\uFE0F"),
        Kind::appeared(),
        Kind::together(2, "Аня", "study"),
        Kind::room("созвон", { 5, 0, 2, 3 }, { "ты", "Аня", "Вика", "Гоша" }, 45),
        Kind::statusChanged("\U0001F3AE", "\U0001F3AE Gaming"),
        Kind::friendJoined("anya", true),
    };
    // Times run forward from three days before kNow. Entry 399 lands 19,700.25 seconds short of
    // it, so none lies in the future.
    HistoryEntry entry { .id = core::randomUuid(),
        .ts = kNow - 3 * 86'400 + n * 600.25,
        .friendIndex = n % 5,
        .name = "Аня Иванова",
        .mine = n % 3 == 0,
        .kind = kinds[n % std::size(kinds)],
        .performed = true };
    if (n % 2 == 0)
        entry.readAt = entry.ts + 30;
    if (n % 4 != 0) {
        entry.friendUserId = core::randomUuid();
        entry.seq = 1000 + n;
    }
    return entry;
}

// The process id in the folder name keeps concurrent runs apart. Callers remove the whole folder
// when done.
std::filesystem::path benchFile()
{
    auto folder = std::filesystem::temp_directory_path() / ("vidar-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder / "history.json";
}

// Joins each entry's own JSON into an array, so preparing the file does not depend on saveNow.
void writeSampleFile(const std::filesystem::path& path)
{
    auto memory = HistoryLog::create(std::nullopt, kNow, [] { return kNow; });
    for (int n = 0; n < HistoryLog::cap; ++n)
        memory->append(sampleEntry(n));
    std::string text = "[";
    for (size_t i = 0; i < memory->entries().size(); ++i) {
        if (i)
            text += ',';
        text += memory->entries()[i].toJson().dump();
    }
    text += "]";
    if (!core::AtomicFile::write(path, text))
        std::abort();
}

void BM_HistoryLoad400(benchmark::State& state)
{
    const auto path = benchFile();
    writeSampleFile(path);
    for (auto _ : state) {
        // The log is local to the iteration, so letting go of it is timed along with the load.
        auto log = HistoryLog::create(path, kNow, [] { return kNow; });
        benchmark::DoNotOptimize(log->entries().data());
        // A load that dropped entries would look fast, so a wrong count is reported as an error.
        if (log->entries().size() != static_cast<size_t>(HistoryLog::cap))
            state.SkipWithError("not every entry loaded");
    }
    state.SetItemsProcessed(state.iterations() * HistoryLog::cap);
    std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(BM_HistoryLoad400)->Unit(benchmark::kMicrosecond);

void BM_HistorySave400(benchmark::State& state)
{
    const auto path = benchFile();
    writeSampleFile(path);
    auto log = HistoryLog::create(path, kNow, [] { return kNow; });
    for (auto _ : state)
        log->saveNow();
    state.SetItemsProcessed(state.iterations() * HistoryLog::cap);
    // Read before the folder is removed, since file_size needs the file to exist.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(BM_HistorySave400)->Unit(benchmark::kMicrosecond);

} // namespace
