// Starts the real program on the test's X display, quits it with a signal and reads what it left on disk.
#ifdef VIDAR_EXECUTABLE

#include "model/OwnerProfileData.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <poll.h>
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
    VidarRun(const std::filesystem::path& stateDir, std::vector<std::string> extra)
    {
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            std::string variable(*entry);
            if (!variable.starts_with("VIDAR_"))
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
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::string program = VIDAR_EXECUTABLE;
        std::vector<char*> argv { program.data(), nullptr };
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

    // Sends the signal and waits for the program to end; true when it exited with status 0.
    bool quitsCleanlyOn(int signalNumber, std::chrono::milliseconds limit)
    {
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

} // namespace

#endif
