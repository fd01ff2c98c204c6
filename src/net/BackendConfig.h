#pragma once

#include "core/LogSink.h"
#include "net/Url.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vidar {

enum class Backend { mock, live };

std::string_view rawValue(Backend);
std::optional<Backend> backendFromRaw(std::string_view raw);

// The backend configuration, read once from the environment at launch: the mode, the REST base URL, the
// realtime URL derived from it, the state directory and the development credentials. Also answers where
// each state file lives. An immutable value; the file-location functions create directories (owner-only).
struct BackendConfig {
    using Environment = std::map<std::string, std::string>;
    Backend backend { Backend::mock };
    Url apiBaseURL;
    Url wsURL;
    std::optional<std::filesystem::path> stateDir;
    std::optional<std::string> devEmail;
    std::optional<std::string> devPassword;
    // Where the per-mode folders live when no state directory is set: $XDG_DATA_HOME, else
    // ~/.local/share; absent when neither is known.
    std::optional<std::filesystem::path> dataHome;

    // Each "[config] ..." warning goes to `warn`, by default to standard error.
    static BackendConfig fromEnvironment(
        const Environment&, const core::LogSink& warn = core::LogSink::standardError());
    static Url resolveBase(const std::optional<std::string>& apiBase, const std::optional<std::string>& env,
        const core::LogSink& warn = core::LogSink::standardError());
    // https -> wss, http -> ws (in any case); one trailing "/" of the path dropped and "/ws" appended.
    static Url deriveWSURL(const Url& base);

    // Plain HTTP to this machine, port 8000, path /v1.
    static const Url& defaultDevBase();
    // The production endpoint the build was configured with (VIDAR_PROD_API_BASE); absent when none is set.
    static const std::optional<Url>& defaultProdBase();

    // The file in the state directory (created), or nothing without a state directory.
    std::optional<std::filesystem::path> stateFileURL(std::string_view name) const;
    // The file in the state directory, else in "Vidar/live" (live) or "Vidar" (mock) under the data home;
    // the directory is created. Nothing when no location is known.
    std::optional<std::filesystem::path> persistFileURL(std::string_view name) const;

    // The process environment as a map.
    static Environment processEnvironment();

    bool operator==(const BackendConfig&) const = default;
};

} // namespace vidar
