/*
 * Turns environment variables into one configuration value and answers where state files belong.
 * fromEnvironment works on a map, which processEnvironment can fill from the real process, so the
 * parsing itself never touches the global environment. The REST base is resolved first because the
 * realtime URL is derived from it. Bad or missing address settings do not stop the launch: they
 * fall back to the loopback development base, with a warning where a value was given but could not
 * be used. The file-location methods then work from the stored directories and create them on
 * demand.
 */
#include "net/BackendConfig.h"

#include "core/Unicode.h"
#include "net/Files.h"

#include <pwd.h>
#include <unistd.h>

extern char** environ;

namespace vidar {

namespace {

constexpr std::string_view kDevBase = "http://127.0.0.1:8000/v1";
constexpr std::string_view kLoopbackHostName = "127.0.0.1";

std::optional<std::string> lookup(const BackendConfig::Environment& env, const std::string& name)
{
    auto it = env.find(name);
    if (it == env.end())
        return std::nullopt;
    return it->second;
}

// An empty HOME counts as unset, and the password database is asked instead. The entry's strings
// live in the local buffer, so the directory is copied into a path before returning.
std::optional<std::filesystem::path> homeDirectory(const BackendConfig::Environment& env)
{
    if (auto home = lookup(env, "HOME"); home && !home->empty())
        return std::filesystem::path(*home);
    struct passwd entry;
    struct passwd* result = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return std::filesystem::path(result->pw_dir);
    return std::nullopt;
}

bool isAcceptedBase(const Url& url)
{
    const std::string scheme = url.normalizedScheme();
    return (scheme == "http" || scheme == "https") && !url.host.empty();
}

} // namespace

std::string_view rawValue(Backend backend)
{
    return backend == Backend::live ? "live" : "mock";
}

// Inverse of rawValue. The match is exact, so "Live" yields nothing, whereas fromEnvironment
// lower-cases its value first.
std::optional<Backend> backendFromRaw(std::string_view raw)
{
    if (raw == "live")
        return Backend::live;
    if (raw == "mock")
        return Backend::mock;
    return std::nullopt;
}

// Parsed once, on first use; the dereference relies on kDevBase being a parsable URL, so check
// that when editing the constant.
const Url& BackendConfig::defaultDevBase()
{
    static const Url url = *Url::parse(kDevBase);
    return url;
}

const std::optional<Url>& BackendConfig::defaultProdBase()
{
    static const std::optional<Url> url = []() -> std::optional<Url> {
        auto parsed = Url::parse(VIDAR_PROD_API_BASE);
        // Only a real HTTPS endpoint counts; anything else is treated as not configured.
        if (!parsed || parsed->normalizedScheme() != "https" || parsed->host.empty())
            return std::nullopt;
        return parsed;
    }();
    return url;
}

// A non-empty apiBase decides alone: even when it is invalid, the result is the dev base and env
// is not consulted. An empty one counts as unset. Warnings show the address only in redacted form.
Url BackendConfig::resolveBase(const std::optional<std::string>& apiBase,
    const std::optional<std::string>& env, const core::LogSink& warn)
{
    const Url& dev = defaultDevBase();
    if (apiBase && !apiBase->empty()) {
        auto parsed = Url::parse(*apiBase);
        if (parsed && isAcceptedBase(*parsed)) {
            // Tokens and passwords would cross the network in the clear.
            if (parsed->normalizedScheme() == "http" && !parsed->isLoopbackHost()) {
                warn("[config] VIDAR_API_BASE без TLS (" + parsed->redacted()
                    + ") — токены и пароль пойдут открытым текстом");
            }
            return *parsed;
        }
        warn(
            "[config] VIDAR_API_BASE невалиден (" + redactedURLText(*apiBase) + ") — беру " + dev.toString());
        return dev;
    }
    if (env) {
        const std::string lowered = core::unicodeLowercased(*env);
        if (lowered == "prod") {
            if (const auto& prod = defaultProdBase())
                return *prod;
            warn("[config] VIDAR_ENV=prod, но адрес прода не задан при сборке (VIDAR_PROD_API_BASE) — беру "
                 "dev ("
                + std::string(kLoopbackHostName) + ")");
            return dev;
        }
        // An empty or "dev" value picks the dev base silently; only an unknown word such as
        // "staging" warns.
        if (lowered.empty() || lowered == "dev")
            return dev;
        warn("[config] VIDAR_ENV=" + lowered + " не распознан — беру dev (" + std::string(kLoopbackHostName)
            + "). Прод: VIDAR_ENV=prod");
        return dev;
    }
    return dev;
}

Url BackendConfig::deriveWSURL(const Url& base)
{
    Url url = base;
    // resolveBase accepts the scheme in any case, so the mapping must too: an "HTTPS" realtime URL left as
    // it is would be refused on every connection attempt.
    const std::string scheme = url.normalizedScheme();
    if (scheme == "https")
        url.scheme = "wss";
    else if (scheme == "http")
        url.scheme = "ws";
    if (url.path.ends_with('/'))
        url.path.pop_back();
    url.path += "/ws";
    return url;
}

BackendConfig BackendConfig::fromEnvironment(const Environment& env, const core::LogSink& warn)
{
    BackendConfig config;
    // Only "live", in any case, selects the live backend; unset or any other value means mock,
    // without a warning.
    config.backend = core::unicodeLowercased(lookup(env, "VIDAR_BACKEND").value_or("")) == "live"
        ? Backend::live
        : Backend::mock;
    config.apiBaseURL = resolveBase(lookup(env, "VIDAR_API_BASE"), lookup(env, "VIDAR_ENV"), warn);
    config.wsURL = deriveWSURL(config.apiBaseURL);

    if (auto stateDir = lookup(env, "VIDAR_STATE_DIR")) {
        std::string value = *stateDir;
        if (value == "~" || value.starts_with("~/")) {
            // Dropping just the "~" keeps the slash: with home "/home/u", "~/state" becomes
            // "/home/u/state".
            if (auto home = homeDirectory(env))
                value = home->string() + value.substr(1);
        }
        if (!value.empty()) {
            // Made absolute so that a later change of working directory does not move the state;
            // the error_code overload reports failure without throwing, and the path is then kept
            // as given.
            std::error_code error;
            auto absolute = std::filesystem::absolute(value, error);
            config.stateDir = error ? std::filesystem::path(value) : absolute;
        }
    }

    if (auto email = lookup(env, "VIDAR_EMAIL"); email && !email->empty())
        config.devEmail = *email;
    if (auto password = lookup(env, "VIDAR_PASSWORD"); password && !password->empty())
        config.devPassword = *password;

    // A relative XDG_DATA_HOME is ignored and the home directory is used instead.
    if (auto dataHome = lookup(env, "XDG_DATA_HOME");
        dataHome && !dataHome->empty() && dataHome->front() == '/')
        config.dataHome = std::filesystem::path(*dataHome);
    else if (auto home = homeDirectory(env))
        config.dataHome = *home / ".local" / "share";
    return config;
}

std::optional<std::filesystem::path> BackendConfig::stateFileURL(std::string_view name) const
{
    if (!stateDir)
        return std::nullopt;
    files::createPrivateDirectories(*stateDir);
    return *stateDir / std::string(name);
}

std::optional<std::filesystem::path> BackendConfig::persistFileURL(std::string_view name) const
{
    // A state directory overrides the per-mode folders, so mock and live then share the same
    // files.
    std::filesystem::path directory;
    if (stateDir)
        directory = *stateDir;
    else if (dataHome)
        directory = backend == Backend::live ? *dataHome / "Vidar" / "live" : *dataHome / "Vidar";
    else
        return std::nullopt;
    files::createPrivateDirectories(directory);
    return directory / std::string(name);
}

BackendConfig::Environment BackendConfig::processEnvironment()
{
    Environment env;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        // Splits at the first "=", so "A=b=c" gives "A" the value "b=c"; emplace keeps the first
        // of duplicate names.
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        env.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return env;
}

} // namespace vidar
