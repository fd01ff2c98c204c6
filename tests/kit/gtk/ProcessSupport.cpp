/*
 * Spawns a child through GLib and turns the caller's main loop until a child watch has recorded
 * its wait status, which is then reduced to an exit code.
 */
#include "ProcessSupport.h"

#include <glib.h>

#include <sys/wait.h>

namespace test {

std::optional<int> runProcess(kit::GlibMainQueue& queue, const std::vector<std::string>& argv,
    const std::map<std::string, std::string>& environment, double timeout)
{
    std::vector<std::string> arguments = argv;
    std::vector<gchar*> rawArguments;
    for (auto& argument : arguments)
        rawArguments.push_back(argument.data());
    rawArguments.push_back(nullptr);
    std::vector<std::string> entries;
    for (const auto& [name, value] : environment)
        entries.push_back(name + "=" + value);
    // Pointers are taken only once `entries` is complete: a growing vector may move its strings
    // and leave earlier pointers dangling.
    std::vector<gchar*> rawEntries;
    for (auto& entry : entries)
        rawEntries.push_back(entry.data());
    rawEntries.push_back(nullptr);

    GPid pid = 0;
    if (!g_spawn_async(nullptr, rawArguments.data(), rawEntries.data(), G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
            nullptr, &pid, nullptr))
        return std::nullopt;
    struct Exit {
        bool done { false };
        int status { 0 };
    } exit;
    const unsigned watch = g_child_watch_add(
        pid,
        [](GPid child, gint status, gpointer data) {
            auto* exit = static_cast<Exit*>(data);
            exit->done = true;
            exit->status = status;
            g_spawn_close_pid(child);
        },
        &exit);
    if (!queue.runUntil([&] { return exit.done; }, timeout)) {
        // The watch points at `exit` on this stack frame, so it must go before the function
        // returns.
        g_source_remove(watch);
        return std::nullopt;
    }
    // A child ended by a signal has a wait status but no exit code.
    if (!WIFEXITED(exit.status))
        return std::nullopt;
    return WEXITSTATUS(exit.status);
}

} // namespace test
