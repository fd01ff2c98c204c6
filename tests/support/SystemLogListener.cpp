/*
 * Collects datagrams sent to a socket in a temporary directory; if the constructor cannot open or
 * bind it, m_fd stays at -1, which the destructor and datagrams() check.
 */
#include "support/SystemLogListener.h"

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace test {

SystemLogListener::SystemLogListener()
{
    m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string where = path();
    bool bound = false;
    if (where.size() < sizeof address.sun_path) {
        // The strict size check leaves at least one zero byte of the cleared address after the
        // path.
        std::memcpy(address.sun_path, where.data(), where.size());
        bound = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    if (!bound) {
        ::close(m_fd);
        m_fd = -1;
    }
}

SystemLogListener::~SystemLogListener()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

const std::vector<std::string>& SystemLogListener::datagrams()
{
    char buffer[4096];
    while (m_fd >= 0) {
        // MSG_DONTWAIT makes an empty queue return an error, which ends the loop instead of
        // blocking.
        const ssize_t size = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (size < 0)
            break;
        m_datagrams.emplace_back(buffer, static_cast<size_t>(size));
    }
    return m_datagrams;
}

} // namespace test
