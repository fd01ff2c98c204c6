#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <string_view>

namespace core {

// How much a log line matters, for destinations that keep it (the system log).
enum class LogLevel { info, notice, warning };

// Where a component's log lines go. Every line is one line of the program's "[tag] text" form, without its
// line feed, and never holds a token, a password or an invitation code. Components take a sink, usually
// defaulting to standard output, so that tests can catch what they log; an empty sink drops every line.
// A value type: copies write to the same place. The standard destinations are thread-safe.
class LogSink {
public:
    LogSink() = default;
    template <typename Write>
    requires std::invocable<Write&, LogLevel, const std::string&> LogSink(Write write)
        : m_write(std::move(write))
    {
    }
    // A destination that has no use for the level.
    template <typename Write>
    requires(
        std::invocable<Write&, const std::string&> && !std::invocable<Write&, LogLevel, const std::string&>)
        LogSink(Write write)
        : m_write([write = std::move(write)](LogLevel, const std::string& line) mutable { write(line); })
    {
    }

    // The line and a line feed, flushed at once so that lines keep their order with other output.
    static LogSink standardOutput();
    // The line and a line feed in one write(2), never through buffered output: fit for warnings given
    // before anything else runs.
    static LogSink standardError();
    // The system log (syslog, facility user) at the line's level: one datagram a line to the syslog
    // socket at `socketPath`, under the identifier `subsystem` (the program's reverse-DNS name), the
    // line led by its `category` in the program's "[tag] " form, so that a reader can pick one
    // component's lines out of the program's. A line no system log takes is dropped; writing never
    // waits for the log.
    static LogSink systemLog(
        std::string subsystem, std::string category, std::string socketPath = std::string(kSystemLogSocket));

    static constexpr std::string_view kSystemLogSocket { "/dev/log" };

    void operator()(const std::string& line, LogLevel level = LogLevel::info) const
    {
        if (m_write)
            m_write(level, line);
    }
    explicit operator bool() const { return static_cast<bool>(m_write); }

private:
    std::function<void(LogLevel, const std::string&)> m_write;
};

} // namespace core
