#include "core/LogSink.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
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

LogSink LogSink::systemLog(std::string subsystem, std::string category, std::string socketPath)
{
    // One socket for the sink and its copies, closed with the last of them; sending a datagram to an
    // address changes nothing in it, so threads may share it.
    struct Socket {
        int fd { ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0) };
        ~Socket()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };
    auto socket = std::make_shared<Socket>();
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const bool addressFits = socketPath.size() < sizeof address.sun_path;
    if (addressFits)
        std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    // What follows the priority is the same for every line: built once, piece by piece (GCC 12 warns
    // falsely on "literal" + string at -O2).
    std::string identity = subsystem;
    identity += '[';
    identity += std::to_string(::getpid());
    identity += "]: [";
    identity += category;
    identity += "] ";
    return [socket, address, addressFits, identity = std::move(identity)](
               LogLevel level, const std::string& line) {
        if (socket->fd < 0 || !addressFits)
            return;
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
        // The traditional form ("<priority>identifier[pid]: text") without a time stamp: the log stamps
        // a line with the time it arrives.
        std::string datagram = "<";
        datagram += std::to_string(LOG_USER | priority);
        datagram += '>';
        datagram += identity;
        datagram += line;
        ::sendto(socket->fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
            reinterpret_cast<const sockaddr*>(&address), sizeof address);
    };
}

} // namespace core
