#pragma once

#include <functional>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace kit {

// The X server's screen-saver idle counter (MIT-SCREEN-SAVER's QueryInfo), read without waiting for the
// server: each reading takes the answer to the question the reading before asked and asks the next one,
// on an XCB connection of its own that nobody polls, so the answer waits in its socket and neither the
// question nor the answer wakes the main loop. The answer is as old as the gap between two readings
// (the presence is read once a second), and the time since it was asked is added to it: an owner who
// stays away is seen as away exactly; one who comes back is seen back one reading later. The first
// reading waits for its answer. Made over a display's name; main thread only.
class X11IdleQuery final {
public:
    using Clock = std::function<double()>;

    // None when the display cannot be reached on a connection of its own or has no screen-saver
    // extension. `now` gives seconds on a monotonic clock.
    static std::unique_ptr<X11IdleQuery> open(const char* displayName, Clock now = {});
    ~X11IdleQuery();
    X11IdleQuery(const X11IdleQuery&) = delete;
    X11IdleQuery& operator=(const X11IdleQuery&) = delete;

    // Seconds since the last input, as far as the server has told; none once the connection is lost.
    std::optional<double> idleSeconds();

private:
    X11IdleQuery(xcb_connection_t* connection, unsigned root, Clock now);
    // Asks the server; false when the connection is lost.
    bool ask();
    // Takes the answer to the question in flight, waiting for it or not; false when it is not there.
    bool take(bool wait);

    struct Answer {
        double idleSeconds { 0 };
        // When the question was asked: the server counts from about then.
        double askedAt { 0 };
    };

    xcb_connection_t* m_connection;
    unsigned m_root;
    Clock m_now;
    // The request in flight and when it was sent.
    std::optional<unsigned> m_pending;
    double m_pendingSince { 0 };
    std::optional<Answer> m_answer;
};

} // namespace kit
