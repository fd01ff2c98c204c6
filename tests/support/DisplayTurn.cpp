/*
 * Blocks in the constructor until an exclusive flock on the display's file is granted, and
 * releases it in the destructor.
 */
#include "support/DisplayTurn.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace test {

DisplayTurn::DisplayTurn()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return;
    std::string name = std::string("/tmp/vidar-display-") + display + ".lock";
    // DISPLAY ":0" gives /tmp/vidar-display-_0.lock.
    std::replace(name.begin() + 5, name.end(), ':', '_');
    m_fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    m_held = m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
}

DisplayTurn::~DisplayTurn()
{
    // Still -1 when DISPLAY was unset or empty, or the open failed.
    if (m_fd < 0)
        return;
    if (m_held)
        ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
}

} // namespace test
