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
    return [socket, address, addressFits, subsystem = std::move(subsystem), category = std::move(category)](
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
        // Appended piece by piece, as in AtomicFile: GCC 12 warns falsely on "literal" + string at -O2.
        std::string datagram = "<";
        for (const std::string& piece :
            { std::to_string(LOG_USER | priority), std::string(">"), subsystem, std::string("["),
                std::to_string(::getpid()), std::string("]: ["), category, std::string("] "), line })
            datagram += piece;
        ::sendto(socket->fd, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
            reinterpret_cast<const sockaddr*>(&address), sizeof address);
    };
}

} // namespace core
