#pragma once

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace test {

// A FIFO at a path for code that must not open it as a file: should the code under test block on it
// (waiting for a writer), the guard opens it for writing after a generous wait, so that the test ends
// and reports `unblocked()` instead of hanging.
class FifoGuard {
public:
    explicit FifoGuard(std::filesystem::path path)
        : m_path(std::move(path))
    {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_watchdog = std::thread([this] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!m_done && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (m_done)
                return;
            // Non-blocking: it opens only while a reader waits on the other end, and that reader is
            // then released by the close.
            const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                m_unblocked = true;
                ::close(fd);
            }
        });
    }
    ~FifoGuard()
    {
        m_done = true;
        m_watchdog.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

    bool made() const { return m_made; }
    // The code under test waited on the FIFO until the guard let it go.
    bool unblocked() const { return m_unblocked; }

private:
    std::filesystem::path m_path;
    bool m_made { false };
    std::atomic<bool> m_done { false };
    std::atomic<bool> m_unblocked { false };
    std::thread m_watchdog;
};

} // namespace test
