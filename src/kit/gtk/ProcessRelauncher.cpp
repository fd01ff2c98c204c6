/*
 * Starts another process from the running executable with a given environment, and reads the
 * current environment into the same kind of map. Keys and values are joined into strings that
 * relaunch() owns, and GLib borrows pointers to them for the spawn call.
 */
#include "kit/gtk/ProcessRelauncher.h"

#include "kit/gtk/Handles.h"

#include <glib.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace kit {

std::expected<void, std::string> ProcessRelauncher::relaunch(const Environment& environment)
{
    std::error_code error;
    // The new process sees its real path as its name; /proc/self/exe is what runs.
    const std::string name = std::filesystem::read_symlink("/proc/self/exe", error).string();
    std::vector<std::string> entries;
    for (const auto& [key, value] : environment) {
        // A name with '=' or an empty one cannot be put into an environment.
        if (key.empty() || key.find('=') != std::string::npos)
            continue;
        entries.push_back(key + "=" + value);
    }
    // Pointers are taken only once the entries are complete, since a growing vector would move its
    // strings and leave earlier pointers dangling.
    std::vector<gchar*> envp;
    for (auto& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string file = "/proc/self/exe";
    std::string argv0 = name.empty() ? file : name;
    // Under G_SPAWN_FILE_AND_ARGV_ZERO the first element is the file to run and the second becomes
    // the new process's argv[0].
    gchar* argv[] = { file.data(), argv0.data(), nullptr };

    GlibError spawnError;
    if (!g_spawn_async(nullptr, argv, envp.data(), G_SPAWN_FILE_AND_ARGV_ZERO, nullptr, nullptr, nullptr,
            spawnError.out()))
        return std::unexpected("[app] не удалось перезапустить: " + spawnError.message());
    return {};
}

Environment ProcessRelauncher::currentEnvironment()
{
    Environment environment;
    const StringArray names(g_listenv());
    for (gchar** name = names.get(); name && *name; ++name) {
        if (const gchar* value = g_getenv(*name))
            environment.emplace(*name, value);
    }
    return environment;
}

} // namespace kit
