#pragma once

#include "support/TestOutput.h"

#include <string>
#include <vector>

namespace test {

// Stands in for the system log: a datagram socket at a path of its own, as /dev/log is, that keeps what
// reaches it. Main thread only.
class SystemLogListener {
public:
    SystemLogListener();
    ~SystemLogListener();
    SystemLogListener(const SystemLogListener&) = delete;
    SystemLogListener& operator=(const SystemLogListener&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    std::string path() const { return (m_dir / "log").string(); }
    // Every datagram that has arrived so far, oldest first.
    const std::vector<std::string>& datagrams();

private:
    TempDir m_dir { "vidar-syslog" };
    int m_fd { -1 };
    std::vector<std::string> m_datagrams;
};

} // namespace test
