#pragma once

#include "core/LogSink.h"
#include "net/HttpTransport.h"

#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <thread>

namespace vidar {

struct CurlLibrary;

// HTTP over libcurl on one worker thread that drives any number of transfers at once (curl's multi
// interface, connections kept alive and reused). Redirects are never followed, only http and https are
// spoken, TLS peers and host names are always verified, and nothing is cached. A transfer fails when no data
// has moved for `idleTimeoutSeconds`, and in any case once `deadlineSeconds` have passed without the whole
// answer: a server that trickles a byte now and then must not hold a request, and everything waiting on
// it, for ever. Hitting the deadline leaves one line in the log. libcurl is loaded when the first
// transport is made; where it cannot be, every request fails with the reason.
class CurlTransport final : public HttpTransport {
public:
    struct Options {
        long idleTimeoutSeconds { 60 };
        long connectTimeoutSeconds { 60 };
        long deadlineSeconds { 90 };
        // An answer larger than this fails rather than exhaust memory.
        std::size_t maxResponseBytes { 32u << 20 };
        // Called on the worker thread; standard output when not given.
        core::LogSink log {};
    };

    CurlTransport();
    explicit CurlTransport(Options options);
    // Over `library` instead of the system's libcurl.
    CurlTransport(const std::expected<CurlLibrary, std::string>& library, Options options);
    // Ends every transfer still running with a transport failure ("cancelled") and joins the worker (let go
    // on the worker itself, from a callback, it leaves the worker to finish alone).
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void send(HttpRequest request, std::function<void(HttpResult)> done) override;

private:
    struct Transfer;
    // What the worker uses, shared with it: a callback may hold the transport's last owner, and the
    // transport then ends on the worker itself, which cannot join itself and finishes alone.
    struct State;
    static void run(const std::shared_ptr<State>& state);

    // Null when libcurl could not be loaded, and then why.
    std::shared_ptr<State> m_state;
    std::string m_unavailable;
    std::thread m_worker;
};

} // namespace vidar
