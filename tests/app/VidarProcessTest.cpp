// Starts the real program on the test's X display, quits it with a signal and reads what it left on disk.
#ifdef VIDAR_EXECUTABLE

#include "model/OwnerProfileData.h"
#include "shelf/ShelfGeometry.h"
#include "support/TestOutput.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// One run of vidar with its standard output on a pipe.
class VidarRun {
public:
    // `extra` variables replace the test's own of the same name; `arguments` follow the program's name.
    VidarRun(const std::filesystem::path& stateDir, std::vector<std::string> extra,
        std::vector<std::string> arguments = {})
    {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            std::string variable(*entry);
            const auto name = variable.substr(0, variable.find('=') + 1);
            const bool replaced
                = std::ranges::any_of(extra, [&](const auto& e) { return e.starts_with(name); });
            if (!variable.starts_with("VIDAR_") && !replaced)
                variables.push_back(variable);
        }
        variables.push_back("VIDAR_STATE_DIR=" + stateDir.string());
        variables.push_back("VIDAR_SEED=7");
        for (auto& variable : extra)
            variables.push_back(std::move(variable));
        std::vector<char*> envp;
        for (auto& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);

        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string program = VIDAR_EXECUTABLE;
        std::vector<char*> argv { program.data() };
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~VidarRun()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    bool started() const { return m_pid > 0; }

    // The first line of standard output that starts with `prefix`, waiting up to `limit`.
    std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
                std::string line = m_pending.substr(0, end);
                m_pending.erase(0, end + 1);
                if (line.starts_with(prefix))
                    return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left <= 0ms)
                return std::nullopt;
            pollfd ready { .fd = m_out, .events = POLLIN, .revents = 0 };
            if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buffer[4096];
            const ssize_t count = ::read(m_out, buffer, sizeof buffer);
            if (count <= 0)
                return std::nullopt;
            m_pending.append(buffer, static_cast<size_t>(count));
        }
    }

    void send(int signalNumber) { ::kill(m_pid, signalNumber); }

    // Waits until the program catches the signal (its handler is installed), keeping the pipe drained;
    // before that the signal would still end it.
    bool waitUntilCatching(int signalNumber, std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
            for (std::string line; std::getline(status, line);) {
                if (line.starts_with("SigCgt:")
                    && (std::stoull(line.substr(7), nullptr, 16) >> (signalNumber - 1) & 1) != 0)
                    return true;
            }
            waitForLine("\x01", 50ms);
        }
        return false;
    }

    // Waits for the program to end by itself; true when it exited with status 0.
    bool exitsCleanly(std::chrono::milliseconds limit) { return quitsCleanlyOn(0, limit); }

    // Sends the signal (none for 0) and waits for the program to end; true when it exited with status 0.
    bool quitsCleanlyOn(int signalNumber, std::chrono::milliseconds limit)
    {
        if (signalNumber != 0)
            ::kill(m_pid, signalNumber);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            // Keep the pipe drained so that the program never blocks on a full pipe.
            waitForLine("\x01", 20ms);
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = 0;
                return WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
        }
        return false;
    }

private:
    pid_t m_pid { 0 };
    int m_out { -1 };
    std::string m_pending;
};

class VidarProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
    }
    test::TempDir dir { "vidar-process" };
};

TEST_F(VidarProcessTest, AQuitBySignalLeavesACompleteHistoryAndTheNextLaunchLoadsTheProfile)
{
    for (int signalNumber : { SIGTERM, SIGINT }) {
        std::filesystem::remove_all(dir / "state");
        {
            VidarRun run(dir / "state", {});
            ASSERT_TRUE(run.started());
            EXPECT_EQ(run.waitForLine("[profile]", 20s), "[profile] внешность: дефолт (первый запуск)");
            ASSERT_TRUE(run.waitForLine("[mock] seed=7", 20s));
            ASSERT_TRUE(run.quitsCleanlyOn(signalNumber, 20s)) << signalNumber;
        }
        std::ifstream file(dir / "state" / "history.json");
        ASSERT_TRUE(file) << "no history written on signal " << signalNumber;
        auto history = nlohmann::json::parse(file, nullptr, false);
        EXPECT_TRUE(history.is_array()) << signalNumber;
    }

    // A stored look is read at the next launch.
    auto profile = vidar::OwnerProfileData::default_();
    profile.appearance.hairStyle += 1;
    std::ofstream(dir / "state" / "profile.json") << profile.toJson().dump();
    VidarRun again(dir / "state", {});
    ASSERT_TRUE(again.started());
    EXPECT_EQ(again.waitForLine("[profile]", 20s), "[profile] внешность: загружена с диска");
    EXPECT_TRUE(again.quitsCleanlyOn(SIGTERM, 20s));
}

TEST_F(VidarProcessTest, ADemoRunWritesNothingOfTheOwners)
{
    VidarRun run(dir / "state", { "VIDAR_DEMO=" });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[mock] seed=7", 20s));
    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, 20s));
    EXPECT_FALSE(std::filesystem::exists(dir / "state" / "history.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "state" / "profile.json"));
}

TEST_F(VidarProcessTest, SIGUSR2StagesTheDemoSceneTheEnvironmentNames)
{
    VidarRun run(dir / "state", { "VIDAR_SNAP=" + (dir / "snaps").string(), "VIDAR_DEMO=ping7" });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[mock] seed=7", 20s));
    ASSERT_TRUE(run.waitUntilCatching(SIGUSR2, 20s));
    run.send(SIGUSR2);
    EXPECT_EQ(run.waitForLine("[ping7] ", 20s), "[ping7] wave 👋 → карточка 0");
    EXPECT_EQ(run.waitForLine("[ping7] ", 20s), "[ping7] hiFive 🖐 → карточка 1");
    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, 20s));
}

// The shelf as the program draws it: the PNG's size is the shelf window's at a whole scale, and the cards
// are drawn (a good share of opaque pixels in many colours, not an empty transparent window).
TEST_F(VidarProcessTest, SIGUSR1WritesASnapshotOfTheShelfAndSIGTERMLeavesAReadableHistory)
{
    std::filesystem::create_directories(dir / "snaps");
    // An owner who has been through the first run: the shelf is what is on the screen.
    std::filesystem::create_directories(dir / "state");
    auto profile = vidar::OwnerProfileData::default_();
    profile.onboarded = true;
    std::ofstream(dir / "state" / "profile.json") << profile.toJson().dump();
    VidarRun run(dir / "state", { "VIDAR_SNAP=" + (dir / "snaps").string() });
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitForLine("[mock] seed=7", 20s));
    ASSERT_TRUE(run.waitUntilCatching(SIGUSR1, 20s));
    // The first refresh of the cards comes with the first ticks; give the heads a moment to settle.
    run.waitForLine("\x01", 2s);
    run.send(SIGUSR1);
    const auto snap = run.waitForLine("[snap] ", 20s);
    ASSERT_TRUE(snap);
    const std::string path = snap->substr(7);
    EXPECT_EQ(std::filesystem::path(path).parent_path(), dir / "snaps");
    EXPECT_TRUE(std::filesystem::path(path).filename().string().starts_with("shelf-"));

    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS) << path;
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const auto full = vidar::ShelfGeometry::fullPanelSize(5);
    const int scale = static_cast<int>(width / full.width);
    ASSERT_GE(scale, 1);
    EXPECT_EQ(width, static_cast<int>(full.width) * scale);
    EXPECT_EQ(height, static_cast<int>(full.height) * scale);
    cairo_surface_flush(image);
    const auto* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    size_t opaque = 0;
    std::set<uint32_t> colours;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < width; ++x) {
            if ((row[x] >> 24) == 0xFF) {
                ++opaque;
                colours.insert(row[x]);
            }
        }
    }
    cairo_surface_destroy(image);
    EXPECT_GT(opaque, static_cast<size_t>(width * height) / 20) << "opaque pixels";
    EXPECT_GT(colours.size(), 200u) << "colours";

    ASSERT_TRUE(run.quitsCleanlyOn(SIGTERM, 20s));
    std::ifstream file(dir / "state" / "history.json");
    ASSERT_TRUE(file);
    auto history = nlohmann::json::parse(file, nullptr, false);
    EXPECT_TRUE(history.is_array());
}

TEST_F(VidarProcessTest, ASecondLaunchHandsItsLinkToTheFirstAndExits)
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
        GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test does)";
    VidarRun first(dir / "state", {});
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitForLine("[mock] seed=7", 20s));

    VidarRun second(dir / "second", {}, { "vidar://join/Ab3dEf" });
    ASSERT_TRUE(second.started());
    EXPECT_TRUE(second.exitsCleanly(20s));
    EXPECT_FALSE(std::filesystem::exists(dir / "second")) << "the second launch opened stores of its own";
    // The running instance took the link: its line shows the link with the code masked.
    EXPECT_EQ(first.waitForLine("[invite]", 20s), "[invite] ссылка: vidar://join/***");
    EXPECT_TRUE(first.quitsCleanlyOn(SIGTERM, 20s));
}

TEST_F(VidarProcessTest, WithoutASessionBusTheProgramRunsAloneAndSaysSo)
{
    VidarRun run(dir / "state", { "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string() });
    ASSERT_TRUE(run.started());
    EXPECT_TRUE(run.waitForLine("[app] нет сеанса D-Bus", 20s));
    ASSERT_TRUE(run.waitForLine("[mock] seed=7", 20s));
    EXPECT_TRUE(run.quitsCleanlyOn(SIGTERM, 20s));
}

} // namespace

#endif
