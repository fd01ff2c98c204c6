#include "kit/gtk/X11IdleQuery.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace kit {

namespace {

// MIT-SCREEN-SAVER's QueryInfo (minor opcode 1), as its protocol lays the request and the reply out.
constexpr uint8_t kQueryInfo = 1;
struct QueryInfoRequest {
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint32_t drawable;
};
struct QueryInfoReply {
    uint8_t responseType;
    uint8_t state;
    uint16_t sequence;
    uint32_t length;
    uint32_t saverWindow;
    uint32_t msUntilServer;
    uint32_t msSinceUserInput;
    uint32_t eventMask;
    uint8_t kind;
    uint8_t pad[7];
};
static_assert(sizeof(QueryInfoRequest) == 8 && sizeof(QueryInfoReply) == 32);

// XCB keeps the extension's record by its address for as long as any connection asks through it (as the
// extension libraries of XCB keep theirs); it numbers the record once for the process.
xcb_extension_t& screenSaverExtension()
{
    static xcb_extension_t extension { "MIT-SCREEN-SAVER", 0 };
    return extension;
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::unique_ptr<X11IdleQuery> X11IdleQuery::open(const char* displayName, Clock now)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    const xcb_query_extension_reply_t* extension
        = xcb_get_extension_data(connection, &screenSaverExtension());
    // The root of the screen the display's name picks.
    const xcb_screen_t* screen = nullptr;
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem;
         xcb_screen_next(&roots)) {
        if (screenNumber-- == 0) {
            screen = roots.data;
            break;
        }
    }
    if (!extension || !extension->present || !screen) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<X11IdleQuery>(
        new X11IdleQuery(connection, screen->root, now ? std::move(now) : Clock(steadySeconds)));
}

X11IdleQuery::X11IdleQuery(xcb_connection_t* connection, unsigned root, Clock now)
    : m_connection(connection)
    , m_root(root)
    , m_now(std::move(now))
{
}

X11IdleQuery::~X11IdleQuery()
{
    xcb_disconnect(m_connection);
}

bool X11IdleQuery::ask()
{
    QueryInfoRequest request { 0, 0, 0, m_root };
    // XCB writes the header into the request and keeps the two vectors before it for itself.
    iovec parts[4] {};
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    const xcb_protocol_request_t protocol {
        .count = 2, .ext = &screenSaverExtension(), .opcode = kQueryInfo, .isvoid = 0
    };
    const unsigned sequence = xcb_send_request(m_connection, XCB_REQUEST_CHECKED, parts + 2, &protocol);
    if (sequence == 0 || xcb_flush(m_connection) <= 0)
        return false;
    m_pending = sequence;
    m_pendingSince = m_now();
    return true;
}

bool X11IdleQuery::take(bool wait)
{
    if (!m_pending)
        return false;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (wait) {
        reply = xcb_wait_for_reply(m_connection, *m_pending, &error);
    } else if (!xcb_poll_for_reply(m_connection, *m_pending, &reply, &error)) {
        return false;
    }
    m_pending.reset();
    if (reply) {
        m_answer
            = Answer { .idleSeconds = static_cast<const QueryInfoReply*>(reply)->msSinceUserInput / 1000.0,
                  .askedAt = m_pendingSince };
    }
    std::free(reply);
    std::free(error);
    return reply != nullptr;
}

std::optional<double> X11IdleQuery::idleSeconds()
{
    if (xcb_connection_has_error(m_connection))
        return std::nullopt;
    take(false);
    const bool first = !m_answer;
    if (!m_pending && !ask())
        return std::nullopt;
    // Nothing to go by yet: this once, the answer is waited for.
    if (first && !take(true))
        return std::nullopt;
    if (!m_answer)
        return std::nullopt;
    return m_answer->idleSeconds + std::max(m_now() - m_answer->askedAt, 0.0);
}

} // namespace kit
