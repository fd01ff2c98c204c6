#include "net/TokenStore.h"

#include "net/Files.h"
#include "support/Patience.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace vidar;

const StoredSession kSession { .accessToken = "at-1",
    .refreshToken = "rt-1",
    .accountId = "00000000-0000-4000-8000-000000000001",
    .deviceId = "device-1" };
const StoredSession kOther { .accessToken = "at-2",
    .refreshToken = "rt-2",
    .accountId = "00000000-0000-4000-8000-000000000001",
    .deviceId = "device-1" };

mode_t modeOf(const std::filesystem::path& path)
{
    struct stat info { };
    if (::stat(path.c_str(), &info) != 0)
        return 0;
    return info.st_mode & 0777;
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TEST(StoredSession, RoundTripsAndRequiresAllFourKeys)
{
    EXPECT_EQ(StoredSession::fromJSON(kSession.toJSON()), kSession);
    EXPECT_EQ(nlohmann::json::parse(kSession.toJSON()),
        nlohmann::json::parse(
            R"({"accessToken":"at-1","refreshToken":"rt-1","accountId":"00000000-0000-4000-8000-000000000001","deviceId":"device-1"})"));
    const std::string refused[] = {
        R"({"accessToken":"a","refreshToken":"r","accountId":"x"})",
        R"({"accessToken":"a","refreshToken":"r","accountId":7,"deviceId":"d"})",
        R"({"accessToken":"a","refreshToken":null,"accountId":"x","deviceId":"d"})",
        "[]",
        "not json",
        "",
    };
    for (const auto& text : refused) {
        SCOPED_TRACE(text);
        EXPECT_EQ(StoredSession::fromJSON(text), std::nullopt);
    }
    EXPECT_EQ(StoredSession::fromJSON(
                  R"({"accessToken":"a","refreshToken":"r","accountId":"x","deviceId":"d","more":1})"),
        (StoredSession { .accessToken = "a", .refreshToken = "r", .accountId = "x", .deviceId = "d" }));
}

TEST(FileTokenStore, SavesOwnerOnlyLoadsAndWipes)
{
    test::TempDir temp;
    const auto file = temp.path() / "new/dir/session.json";
    FileTokenStore store(file);
    EXPECT_EQ(store.load(), std::nullopt);
    store.wipe(); // nothing stored: nothing happens

    store.save(kSession);
    EXPECT_EQ(store.load(), kSession);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(temp.path() / "new"), 0700u);
    EXPECT_EQ(modeOf(temp.path() / "new/dir"), 0700u);

    store.save(kOther);
    EXPECT_EQ(FileTokenStore(file).load(), kOther);
    // No temporary files are left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1);

    store.wipe();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(FileTokenStore, StaleTemporariesGoAndAFileThatDoesNotReadIsSaidInOneLine)
{
    test::TempDir temp;
    const auto file = temp.path() / "session.json";
    // A kill between writing and renaming leaves both tokens in a temporary file.
    writeFile(temp.path() / ".session.json.q1W2e3", kSession.toJSON());
    struct Case {
        std::string name;
        std::function<void()> make;
        std::string reason;
    };
    const Case cases[] = {
        { "no file", [] {}, "" },
        { "not JSON", [&] { writeFile(file, "{\"accessToken\""); }, "повреждён" },
        { "a key missing",
            [&] { writeFile(file, R"({"accessToken":"a","refreshToken":"r","accountId":"x"})"); },
            "повреждён" },
        { "a folder", [&] { std::filesystem::create_directory(file); }, "не читается" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(file);
        c.make();
        std::vector<std::string> lines;
        FileTokenStore store(file, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(store.load(), std::nullopt);
        std::vector<std::string> sessionLines;
        for (const auto& line : lines) {
            if (!line.starts_with("[session] убраны временные файлы"))
                sessionLines.push_back(line);
        }
        if (c.reason.empty()) {
            EXPECT_TRUE(sessionLines.empty());
        } else {
            ASSERT_EQ(sessionLines.size(), 1u);
            EXPECT_TRUE(sessionLines[0].starts_with("[session] " + file.string() + " " + c.reason))
                << sessionLines[0];
            // Never a token.
            EXPECT_EQ(sessionLines[0].find("at-1"), std::string::npos);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(temp.path() / ".session.json.q1W2e3"));
}

TEST(FileTokenStore, TightensAnOlderWorldReadableFile)
{
    test::TempDir temp;
    const auto file = temp.path() / "session.json";
    writeFile(file, "{}");
    ::chmod(file.c_str(), 0644);
    FileTokenStore store(file);
    EXPECT_EQ(store.load(), std::nullopt);
    store.save(kSession);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(store.load(), kSession);
}

TEST(FileTokenStore, TheFileIsNeverReadableByOthersWhileItIsWritten)
{
    // The temporary file is created 0600 before a byte goes in: a umask that would allow reading changes
    // nothing.
    test::TempDir temp;
    const mode_t old = ::umask(0);
    FileTokenStore(temp.path() / "session.json").save(kSession);
    ::umask(old);
    EXPECT_EQ(modeOf(temp.path() / "session.json"), 0600u);
}

TEST(FileTokenStore, AFailedSaveLeavesOneLogLineWithoutTheTokens)
{
    // A file where the state directory should be: neither the directory nor the session can be made.
    test::TempDir temp;
    writeFile(temp.path() / "state", "not a directory");
    const auto file = temp.path() / "state" / "session.json";
    std::vector<std::string> lines;
    FileTokenStore store(file, [&](const std::string& line) { lines.push_back(line); });
    store.save(kSession);
    EXPECT_EQ(store.load(), std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("[session] не удалось сохранить " + file.string() + ": ")) << lines[0];
    EXPECT_EQ(lines[0].find(kSession.accessToken), std::string::npos);
    EXPECT_EQ(lines[0].find(kSession.refreshToken), std::string::npos);
}

TEST(FileTokenStore, CorruptFilesLoadAsNothing)
{
    test::TempDir temp;
    const auto file = temp.path() / "session.json";
    for (const std::string text :
        { R"({"accessToken":"a","refreshToken":"r","accountId":"x"})", "garbage", "" }) {
        SCOPED_TRACE(text);
        writeFile(file, text);
        EXPECT_EQ(FileTokenStore(file).load(), std::nullopt);
    }
}

// The keyring seam in memory, with failures on demand.
class FakeKeyring final : public Keyring {
public:
    Lookup lookup(const std::string& service, const std::string& account) override
    {
        ++lookups;
        if (unavailable)
            return { .status = Status::unavailable, .secret = {} };
        auto it = items.find({ service, account });
        if (it == items.end())
            return { .status = Status::notFound, .secret = {} };
        return { .status = Status::ok, .secret = it->second };
    }
    Status store(const std::string& service, const std::string& account, const std::string& secret) override
    {
        if (unavailable)
            return Status::unavailable;
        if (failWrites)
            return Status::failed;
        items[{ service, account }] = secret;
        return Status::ok;
    }
    Status clear(const std::string& service, const std::string& account) override
    {
        if (unavailable)
            return Status::unavailable;
        items.erase({ service, account });
        return Status::ok;
    }

    std::map<std::pair<std::string, std::string>, std::string> items;
    bool unavailable { false };
    bool failWrites { false };
    int lookups { 0 };
};

TEST(KeychainTokenStore, KeepsOneItemAndReplacesIt)
{
    auto keyring = std::make_shared<FakeKeyring>();
    std::vector<std::string> logs;
    KeychainTokenStore store(
        "org.vidar.Vidar", "default", keyring, [&](const std::string& line) { logs.push_back(line); });
    EXPECT_EQ(store.load(), std::nullopt);
    store.wipe();
    store.save(kSession);
    store.save(kOther);
    ASSERT_EQ(keyring->items.size(), 1u);
    EXPECT_EQ(keyring->items.begin()->first,
        (std::pair<std::string, std::string> { "org.vidar.Vidar", "default" }));
    EXPECT_EQ(store.load(), kOther);
    store.wipe();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_TRUE(keyring->items.empty());
    EXPECT_TRUE(logs.empty());
}

TEST(KeychainTokenStore, AFailedWriteKeepsTheOldItem)
{
    auto keyring = std::make_shared<FakeKeyring>();
    KeychainTokenStore store("s", "default", keyring, [](const std::string&) {});
    store.save(kSession);
    keyring->failWrites = true;
    store.save(kOther);
    EXPECT_EQ(store.load(), kSession);
    EXPECT_FALSE(store.isMemoryOnly());
}

TEST(KeychainTokenStore, WithoutAnyKeyringTheSessionLivesInMemoryAndOneLineSaysSo)
{
    auto keyring = std::make_shared<FakeKeyring>();
    keyring->unavailable = true;
    std::vector<std::string> logs;
    KeychainTokenStore store("s", "default", keyring, [&](const std::string& line) { logs.push_back(line); });
    EXPECT_EQ(store.load(), std::nullopt);
    store.save(kSession);
    EXPECT_EQ(store.load(), kSession);
    store.save(kOther);
    EXPECT_EQ(store.load(), kOther);
    store.wipe();
    EXPECT_EQ(store.load(), std::nullopt);
    EXPECT_TRUE(store.isMemoryOnly());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(logs[0].starts_with("[session] ")) << logs[0];
    EXPECT_EQ(logs[0].find("at-"), std::string::npos);
}

// A private D-Bus session with its own gnome-keyring, so that the test never touches the owner's keyring.
class PrivateKeyring {
public:
    PrivateKeyring()
    {
        if (!findProgram("dbus-daemon") || !findProgram("gnome-keyring-daemon")) {
            m_skipReason = "dbus-daemon or gnome-keyring-daemon is not installed";
            return;
        }
        const auto bus = m_dir.path() / "bus";
        m_busAddress = "unix:path=" + bus.string();
        m_dbus = spawn(
            { "dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + m_busAddress }, {});
        if (!waitFor([&] { return std::filesystem::exists(bus); }, m_dbus)) {
            m_skipReason = "the private D-Bus session did not start";
            return;
        }
        std::vector<std::string> env = { "DBUS_SESSION_BUS_ADDRESS=" + m_busAddress,
            "HOME=" + m_dir.path().string(), "XDG_DATA_HOME=" + (m_dir.path() / "data").string(),
            "XDG_RUNTIME_DIR=" + m_dir.path().string() };
        // --unlock reads the new login keyring's password from standard input.
        m_keyring = spawn(
            { "gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock" }, env, "test\n");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_busAddress.c_str(), 1);
        m_ready = waitFor(
            [] {
                return std::system(
                           "dbus-send --session --dest=org.freedesktop.DBus --type=method_call --print-reply "
                           "/org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                           "string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'")
                    == 0;
            },
            m_keyring);
        if (!m_ready)
            m_skipReason = "gnome-keyring did not come up on the private bus";
    }
    ~PrivateKeyring()
    {
        for (pid_t pid : { m_keyring, m_dbus }) {
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    bool isReady() const { return m_ready; }
    const std::string& skipReason() const { return m_skipReason; }

private:
    // Waits until `ready` holds, looking again every few milliseconds, while `process` runs: false when it
    // exits first (it cannot run here) or the tests' patience runs out.
    static bool waitFor(const std::function<bool()>& ready, pid_t& process)
    {
        const auto deadline = std::chrono::steady_clock::now() + test::kPatienceDuration;
        while (!ready()) {
            if (process <= 0)
                return false;
            if (::waitpid(process, nullptr, WNOHANG) == process) {
                process = -1; // reaped: nothing to stop later
                return false;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            ::usleep(10'000);
        }
        return true;
    }

    static bool findProgram(const std::string& name)
    {
        return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
    }

    static pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
        const std::string& input = {})
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return -1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeFds[0], STDIN_FILENO);
            ::close(pipeFds[0]);
            ::close(pipeFds[1]);
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            for (const auto& entry : env)
                ::putenv(const_cast<char*>(entry.c_str()));
            std::vector<char*> args;
            for (const auto& arg : argv)
                args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        ::close(pipeFds[0]);
        if (!input.empty()) {
            ssize_t ignored = ::write(pipeFds[1], input.data(), input.size());
            (void)ignored;
        }
        ::close(pipeFds[1]);
        return pid;
    }

    test::TempDir m_dir { "vidar-keyring" };
    std::string m_busAddress;
    pid_t m_dbus { -1 };
    pid_t m_keyring { -1 };
    bool m_ready { false };
    std::string m_skipReason;
};

TEST(KeychainTokenStore, StoresTheSessionInTheSecretService)
{
    PrivateKeyring keyring;
    if (!keyring.isReady())
        GTEST_SKIP() << "no private keyring: " << keyring.skipReason();
    std::vector<std::string> logs;
    KeychainTokenStore store(std::string(KeychainTokenStore::kService) + ".test", "default",
        makeSystemKeyring(), [&](const std::string& line) { logs.push_back(line); });
    store.wipe();
    EXPECT_EQ(store.load(), std::nullopt);
    store.save(kSession);
    store.save(kOther);
    EXPECT_EQ(store.load(), kOther);
    // A second store on the same item sees the same one session.
    KeychainTokenStore again(std::string(KeychainTokenStore::kService) + ".test", "default");
    EXPECT_EQ(again.load(), kOther);
    store.wipe();
    EXPECT_EQ(again.load(), std::nullopt);
    EXPECT_FALSE(store.isMemoryOnly());
    EXPECT_TRUE(logs.empty());
}

} // namespace
