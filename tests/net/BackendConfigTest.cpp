#include "net/BackendConfig.h"

#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace vidar;

struct Captured {
    std::vector<std::string> warnings;
    core::LogSink sink()
    {
        return [this](const std::string& line) { warnings.push_back(line); };
    }
};

TEST(BackendConfig, AnEmptyEnvironmentIsMockOnTheDevelopmentEndpointSilently)
{
    Captured captured;
    auto config = BackendConfig::fromEnvironment({ { "HOME", "/home/owner" } }, captured.sink());
    EXPECT_EQ(config.backend, Backend::mock);
    EXPECT_EQ(config.apiBaseURL.toString(), "http://127.0.0.1:8000/v1");
    EXPECT_EQ(config.wsURL.toString(), "ws://127.0.0.1:8000/v1/ws");
    EXPECT_EQ(config.stateDir, std::nullopt);
    EXPECT_EQ(config.devEmail, std::nullopt);
    EXPECT_EQ(config.devPassword, std::nullopt);
    EXPECT_EQ(config.dataHome, std::filesystem::path("/home/owner/.local/share"));
    EXPECT_TRUE(captured.warnings.empty());
}

TEST(BackendConfig, SelectsTheModeFromTheExactWordInAnyCase)
{
    struct Case {
        std::string value;
        Backend backend;
    };
    const Case cases[] = { { "live", Backend::live }, { "LIVE", Backend::live }, { "Live", Backend::live },
        { " live", Backend::mock }, { "prod", Backend::mock }, { "", Backend::mock },
        { "mock", Backend::mock } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Captured captured;
        EXPECT_EQ(BackendConfig::fromEnvironment({ { "VIDAR_BACKEND", c.value } }, captured.sink()).backend,
            c.backend);
    }
}

TEST(BackendConfig, ResolvesTheBaseURLAndWarnsAboutUnusableValues)
{
    const std::string dev = "http://127.0.0.1:8000/v1";
    struct Case {
        std::optional<std::string> apiBase;
        std::optional<std::string> env;
        std::string base;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        { "https://api.example.com/v1", "staging", "https://api.example.com/v1", {} },
        { "https://api.example.com/v1/?x=1", std::nullopt, "https://api.example.com/v1/?x=1", {} },
        { "HTTPS://api.example.com/v1", std::nullopt, "HTTPS://api.example.com/v1", {} },
        { "http://localhost:9000/v1", std::nullopt, "http://localhost:9000/v1", {} },
        { "http://[::1]:9000/v1", std::nullopt, "http://[::1]:9000/v1", {} },
        { "api.example.com/v1", "prod", dev,
            { "[config] VIDAR_API_BASE невалиден (api.example.com/v1) — беру " + dev } },
        { "ftp://api.example.com/v1", std::nullopt, dev,
            { "[config] VIDAR_API_BASE невалиден (ftp://api.example.com/v1) — беру " + dev } },
        { "https:///v1", std::nullopt, dev,
            { "[config] VIDAR_API_BASE невалиден (https:///v1) — беру " + dev } },
        { "https://user:secret@ex ample.com", std::nullopt, dev,
            { "[config] VIDAR_API_BASE невалиден (https://ex ample.com) — беру " + dev } },
        { "ftp://user:secret@api.example.com/v1?token=abc", std::nullopt, dev,
            { "[config] VIDAR_API_BASE невалиден (ftp://api.example.com/v1?token=***) — беру " + dev } },
        { "http://api.example.com/v1?token=abc", std::nullopt, "http://api.example.com/v1?token=abc",
            { "[config] VIDAR_API_BASE без TLS (http://api.example.com/v1?token=***) — токены и пароль "
              "пойдут "
              "открытым текстом" } },
        { "", "dev", dev, {} },
        { std::nullopt, "Dev", dev, {} },
        { std::nullopt, "", dev, {} },
        { std::nullopt, "Staging", dev,
            { "[config] VIDAR_ENV=staging не распознан — беру dev (127.0.0.1). Прод: VIDAR_ENV=prod" } },
        { std::nullopt, std::nullopt, dev, {} },
        // Plain HTTP leaves this machine: accepted, with one warning that hides the credentials.
        { "http://user:pw@api.example.com/v1", std::nullopt, "http://user:pw@api.example.com/v1",
            { "[config] VIDAR_API_BASE без TLS (http://api.example.com/v1) — токены и пароль пойдут открытым "
              "текстом" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.apiBase.value_or("<unset>") + " / " + c.env.value_or("<unset>"));
        Captured captured;
        EXPECT_EQ(BackendConfig::resolveBase(c.apiBase, c.env, captured.sink()).toString(), c.base);
        EXPECT_EQ(captured.warnings, c.warnings);
    }
}

TEST(BackendConfig, ProdWithoutABuiltInEndpointWarnsAndUsesDevelopment)
{
    Captured captured;
    const Url base = BackendConfig::resolveBase(std::nullopt, "PROD", captured.sink());
    if (BackendConfig::defaultProdBase()) {
        EXPECT_EQ(base, *BackendConfig::defaultProdBase());
        EXPECT_TRUE(captured.warnings.empty());
    } else {
        EXPECT_EQ(base, BackendConfig::defaultDevBase());
        ASSERT_EQ(captured.warnings.size(), 1u);
        EXPECT_TRUE(captured.warnings[0].starts_with("[config] VIDAR_ENV=prod")) << captured.warnings[0];
    }
}

TEST(BackendConfig, DerivesTheRealtimeURL)
{
    struct Case {
        std::string base, ws;
    };
    const Case cases[] = {
        { "https://api.example.com:8443/v1", "wss://api.example.com:8443/v1/ws" },
        { "https://api.example.com/v1/", "wss://api.example.com/v1/ws" },
        { "http://127.0.0.1:8000/v1", "ws://127.0.0.1:8000/v1/ws" },
        { "https://api.example.com", "wss://api.example.com/ws" },
        { "https://api.example.com/v1?k=1#f", "wss://api.example.com/v1/ws?k=1#f" },
        { "HTTPS://api.example.com/v1", "wss://api.example.com/v1/ws" },
        { "Http://127.0.0.1:8000/v1", "ws://127.0.0.1:8000/v1/ws" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(BackendConfig::deriveWSURL(*Url::parse(c.base)).toString(), c.ws);
    }
}

TEST(BackendConfig, ReadsStateDirectoryAndCredentials)
{
    Captured captured;
    auto config
        = BackendConfig::fromEnvironment({ { "HOME", "/home/owner" }, { "VIDAR_STATE_DIR", "~/state" },
                                             { "VIDAR_EMAIL", "" }, { "VIDAR_PASSWORD", "pw" } },
            captured.sink());
    EXPECT_EQ(config.stateDir, std::filesystem::path("/home/owner/state"));
    EXPECT_EQ(config.devEmail, std::nullopt);
    EXPECT_EQ(config.devPassword, "pw");

    auto empty = BackendConfig::fromEnvironment({ { "VIDAR_STATE_DIR", "" } }, captured.sink());
    EXPECT_EQ(empty.stateDir, std::nullopt);
    auto relative = BackendConfig::fromEnvironment({ { "VIDAR_STATE_DIR", "rel/dir" } }, captured.sink());
    EXPECT_EQ(relative.stateDir, std::filesystem::current_path() / "rel/dir");
    EXPECT_TRUE(captured.warnings.empty());
}

TEST(BackendConfig, PlacesStateFilesAndCreatesTheirDirectoriesOwnerOnly)
{
    test::TempDir temp;
    Captured captured;
    const auto dataHome = temp.path() / "data";
    for (const auto& [mode, folder] : { std::pair { "live", "Vidar/live" }, std::pair { "mock", "Vidar" } }) {
        SCOPED_TRACE(mode);
        auto config = BackendConfig::fromEnvironment(
            { { "VIDAR_BACKEND", mode }, { "XDG_DATA_HOME", dataHome.string() } }, captured.sink());
        EXPECT_EQ(config.stateFileURL("session.json"), std::nullopt);
        EXPECT_EQ(config.persistFileURL("inbox-cursor.json"), dataHome / folder / "inbox-cursor.json");
        struct stat info { };
        ASSERT_EQ(::stat((dataHome / folder).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    auto withState = BackendConfig::fromEnvironment(
        { { "VIDAR_STATE_DIR", (temp.path() / "state/deep").string() }, { "VIDAR_BACKEND", "live" } },
        captured.sink());
    EXPECT_EQ(withState.stateFileURL("session.json"), temp.path() / "state/deep/session.json");
    EXPECT_EQ(withState.persistFileURL("profile.json"), temp.path() / "state/deep/profile.json");
    struct stat info { };
    ASSERT_EQ(::stat((temp.path() / "state/deep").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(Url, ParsesAndRebuildsExactly)
{
    struct Case {
        std::string text;
        bool ok;
        std::string host;
        int port;
        bool loopback;
    };
    const Case cases[] = {
        { "https://api.example.com/v1", true, "api.example.com", 443, false },
        { "http://127.0.0.1:8000/v1", true, "127.0.0.1", 8000, true },
        { "ws://localhost/ws", true, "localhost", 80, true },
        { "http://[::1]:9/x", true, "::1", 9, true },
        { "http://127.1.2.3/x", true, "127.1.2.3", 80, true },
        { "http://127.0.0.1.evil.com/x", true, "127.0.0.1.evil.com", 80, false },
        { "http://u:p@h:1/p?q#f", true, "h", 1, false },
        { "http://h:99999/", false, "", 0, false },
        { "http://h /", false, "", 0, false },
        { "1http://h/", false, "", 0, false },
        { "http://hé/", false, "", 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = Url::parse(c.text);
        ASSERT_EQ(url.has_value(), c.ok);
        if (!url)
            continue;
        EXPECT_EQ(url->toString(), c.text);
        EXPECT_EQ(url->hostName(), c.host);
        EXPECT_EQ(url->effectivePort(), c.port);
        EXPECT_EQ(url->isLoopbackHost(), c.loopback);
    }
    EXPECT_EQ(redactUserinfo("https://user:secret@ex ample.com/x@y"), "https://ex ample.com/x@y");
}

TEST(BackendURL, TheLoggedFormShowsNoUserinfoQueryValueOrFragment)
{
    struct Case {
        std::string text, logged;
    };
    const Case cases[] = {
        { "http://u:p@h:1/p?q#f", "http://h:1/p?***#***" },
        { "https://api.example.com/v1?token=abc123&mode=x", "https://api.example.com/v1?token=***&mode=***" },
        { "wss://user@api.example.com/v1/ws?=bare&&k=", "wss://api.example.com/v1/ws?***&&k=***" },
        { "https://api.example.com/v1", "https://api.example.com/v1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(Url::parse(c.text));
        EXPECT_EQ(Url::parse(c.text)->redacted(), c.logged);
        EXPECT_EQ(redactedURLText(c.text), c.logged);
    }
    // Text that is no URL at all still loses what may be secret.
    EXPECT_EQ(redactedURLText("https://user:pw@ex ample.com/v1?token=abc#x"),
        "https://ex ample.com/v1?token=***#***");
    EXPECT_EQ(redactedURLText("https:///v1"), "https:///v1");
}

} // namespace
