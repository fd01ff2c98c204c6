#include "core/LogSink.h"

#include <cstdio>
#include <syslog.h>
#include <unistd.h>

namespace core {

LogSink LogSink::standardOutput()
{
    return [](const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
}

LogSink LogSink::standardError()
{
    return [](const std::string& line) {
        const std::string text = line + '\n';
        ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
        (void)ignored;
    };
}

LogSink LogSink::systemLog()
{
    return [](LogLevel level, const std::string& line) {
        int priority = LOG_INFO;
        switch (level) {
        case LogLevel::info:
            priority = LOG_INFO;
            break;
        case LogLevel::notice:
            priority = LOG_NOTICE;
            break;
        case LogLevel::warning:
            priority = LOG_WARNING;
            break;
        }
        ::syslog(LOG_USER | priority, "%s", line.c_str());
    };
}

} // namespace core
