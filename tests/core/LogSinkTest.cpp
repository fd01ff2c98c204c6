/*
 * Sends lines through a LogSink and compares what arrives at the other end. A sink wraps a
 * callable that takes the level and the line or the line alone, or one of the ready-made outputs
 * for standard error and the system log. For those two the tests put a temporary file or a
 * listener in place of the real destination and compare whole messages.
 */
#include "core/LogSink.h"

#include "support/SystemLogListener.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using core::LogLevel;
using core::LogSink;

TEST(LogSink, DeliversLinesWithOrWithoutTheirLevel)
{
    std::vector<std::pair<LogLevel, std::string>> leveled;
    std::vector<std::string> plain;
    // The callable takes the level first, while the sink is called with the line first. A call
    // that names no level arrives as info.
    LogSink withLevel = [&](LogLevel level, const std::string& line) { leveled.emplace_back(level, line); };
    LogSink withoutLevel = [&](const std::string& line) { plain.push_back(line); };
    withLevel("[a] one");
    withLevel("[a] two", LogLevel::warning);
    withoutLevel("[b] three", LogLevel::notice);
    EXPECT_EQ(leveled,
        (std::vector<std::pair<LogLevel, std::string>> {
            { LogLevel::info, "[a] one" }, { LogLevel::warning, "[a] two" } }));
    EXPECT_EQ(plain, std::vector<std::string> { "[b] three" });
}

TEST(LogSink, AnEmptySinkDropsEveryLine)
{
    LogSink empty;
    EXPECT_FALSE(empty);
    // An empty std::function would throw here; an empty sink has to return quietly.
    empty("[x] nowhere");
    EXPECT_TRUE(LogSink::standardOutput());
}

TEST(LogSink, StandardErrorGetsEachLineWithItsLineFeed)
{
    test::TempDir dir;
    const auto path = dir / "stderr.txt";
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    // Keeps the real standard error reachable, so that it can be put back once both lines are
    // written.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    LogSink::standardError()("[config] первая");
    LogSink::standardError()("[config] вторая");
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "[config] первая\n[config] вторая\n");
}

TEST(LogSink, TheSystemLogGetsEachLineUnderTheSubsystemWithItsCategoryAndLevel)
{
    test::SystemLogListener log;
    ASSERT_TRUE(log.isOpen());
    const LogSink sink = LogSink::systemLog("org.example.App", "clock", log.path());
    // Sending through the copy shows that it carries the subsystem, category and socket path
    // along.
    const LogSink copy = sink;
    struct Case {
        LogLevel level;
        // Facility user (1) times 8, plus the syslog severity.
        int priority;
    };
    // 1 * 8 + 6 = 14 for info, 8 + 5 = 13 for notice and 8 + 4 = 12 for warning.
    const Case cases[] = { { LogLevel::info, 14 }, { LogLevel::notice, 13 }, { LogLevel::warning, 12 } };
    for (const auto& c : cases)
        copy("шаг", c.level);
    const std::string pid = std::to_string(::getpid());
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.push_back("<" + std::to_string(c.priority) + ">org.example.App[" + pid + "]: [clock] шаг");
    EXPECT_EQ(log.datagrams(), expected);
}

} // namespace
