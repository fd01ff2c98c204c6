/*
 * Carries out HTTP requests on a worker thread. A request is queued under a mutex and the worker
 * is woken; it takes the queue, gives each request a curl handle, drives the handles together and
 * passes each result to the request's callback. The mutex covers just the queue and the stop flag,
 * because curl handles are started, driven and removed on the worker alone. Worker and transport
 * share ownership of the common state, so it lasts until both have let go.
 */
#include "net/CurlTransport.h"

#include "net/CurlLibrary.h"
#include "net/Url.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace vidar {

namespace {

// Line ends are cut at the back alone, where curl's header lines carry them: " text/html\r\n"
// gives "text/html". Text made up of blanks gives an empty string.
std::string trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty()
        && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return std::string(text);
}

} // namespace

// One request from submission to callback. Curl holds raw pointers to this object, its error
// buffer and its request body, so it must stay at one address while the handle lives; it is passed
// around by unique_ptr and cannot be copied.
struct CurlTransport::Transfer {
    explicit Transfer(const CurlLibrary& library)
        : curl(library)
    {
    }
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    const CurlLibrary& curl;
    HttpRequest request;
    std::function<void(HttpResult)> done;
    CURL* easy { nullptr };
    curl_slist* headerList { nullptr };
    HttpResponse response;
    std::size_t maxBytes { 0 };
    bool tooLarge { false };
    std::chrono::steady_clock::time_point startedAt {};
    char errorBuffer[CURL_ERROR_SIZE] {};

    // The easy handle goes first because it still points at the header list and the request body.
    // Both pointers are null for a transfer that was cancelled before it started.
    ~Transfer()
    {
        if (easy)
            curl.easyCleanup(easy);
        if (headerList)
            curl.slistFreeAll(headerList);
    }

    // Curl calls this for each piece of the body. A piece that would pass the limit is dropped
    // whole: with the default of 33554432 bytes, a body of exactly that size is accepted and one
    // more byte fails it.
    static size_t onBody(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (self->response.body.size() + bytes > self->maxBytes) {
            self->tooLarge = true;
            return 0; // makes curl fail the transfer with a write error
        }
        self->response.body.append(data, bytes);
        return bytes;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        std::string_view line(data, bytes);
        // A new status line starts a new answer (after a 100 Continue, say): only the last one counts.
        if (line.starts_with("HTTP/")) {
            self->response.headers.clear();
            return bytes;
        }
        // The first colon divides the line, so "Content-Type: text/html" splits at index 12 and
        // later colons stay in the value. The blank line that ends the headers has no colon and is
        // skipped. Repeated names stay as separate entries.
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && colon > 0)
            self->response.headers.emplace_back(
                trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        return bytes;
    }

    // Ends the transfer, its handles first, then tells its caller.
    static void finish(std::unique_ptr<Transfer> transfer, HttpResult result)
    {
        // The callback is moved out before the transfer that holds it is destroyed. It may send
        // again or let go of the transport, so nothing here is used after the call.
        auto done = std::move(transfer->done);
        transfer.reset();
        done(std::move(result));
    }

    // Makes the easy handle for the request, ready to join the multi handle; the clock of the
    // deadline starts here.
    CURL* start(const Options& options);
    // The request's own headers, then blanks for the ones curl would add of itself.
    void setHeaders();
    // What the caller is told once curl has finished the transfer with `code`.
    HttpResult outcome(CURLcode code, const Options& options);
    // A transfer curl gave up on: why, in curl's words or ours; a missed deadline leaves a log line.
    HttpFailure failure(CURLcode code, const Options& options) const;
};

CURL* CurlTransport::Transfer::start(const Options& options)
{
    easy = curl.easyInit();
    curl.easySetopt(easy, CURLOPT_URL, request.url.c_str());
    curl.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect therefore reaches the caller as an ordinary response with its 3xx status.
    curl.easySetopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for its timeouts, which would not suit a program with several
    // threads.
    curl.easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl.easySetopt(easy, CURLOPT_CONNECTTIMEOUT, options.connectTimeoutSeconds);
    // "No data for this long" rather than a cap on the whole exchange: below one byte per second for
    // the whole window counts as silence.
    curl.easySetopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl.easySetopt(easy, CURLOPT_LOW_SPEED_TIME, options.idleTimeoutSeconds);
    // This covers connecting too: with the defaults, a connection that takes 50 s leaves 40 s for
    // the rest.
    curl.easySetopt(easy, CURLOPT_TIMEOUT, options.deadlineSeconds);
    startedAt = std::chrono::steady_clock::now();
    curl.easySetopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl.easySetopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl.easySetopt(easy, CURLOPT_WRITEDATA, this);
    curl.easySetopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl.easySetopt(easy, CURLOPT_HEADERDATA, this);
    curl.easySetopt(easy, CURLOPT_PRIVATE, this);

    if (request.method == "GET") {
        curl.easySetopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl.easySetopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
        // The explicit size lets the body hold zero bytes or be empty; without it curl would
        // measure the data as a C string. Curl does not copy the data, so request.body must stay
        // unchanged until the handle is cleaned up.
        curl.easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
        curl.easySetopt(easy, CURLOPT_POSTFIELDS, request.body->data());
    }
    setHeaders();
    return easy;
}

void CurlTransport::Transfer::setHeaders()
{
    // slistAppend copies the text, so the temporary string may go at once. The list itself is not
    // copied by the handle and is freed in the destructor.
    for (const auto& [name, value] : request.headers)
        headerList = curl.slistAppend(headerList, (name + ": " + value).c_str());
    // curl's own defaults stay out of the request: no "Expect: 100-continue", no form content type.
    headerList = curl.slistAppend(headerList, "Expect:");
    if (!request.body)
        headerList = curl.slistAppend(headerList, "Content-Type:");
    curl.easySetopt(easy, CURLOPT_HTTPHEADER, headerList);
}

// CURLE_OK means that the exchange was completed, not that the server agreed: a 404 is returned as
// a response. The response is moved out, so this can be called once per transfer.
HttpResult CurlTransport::Transfer::outcome(CURLcode code, const Options& options)
{
    if (code == CURLE_OK) {
        long status = 0;
        curl.easyGetinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status <= 0)
            return std::unexpected(
                HttpFailure { .kind = HttpFailure::Kind::invalidResponse, .description = {} });
        response.status = status;
        return std::move(response);
    }
    // A URL scheme other than http or https ends here as well, with the same kind as a reply curl
    // could not understand.
    if (code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_UNSUPPORTED_PROTOCOL)
        return std::unexpected(HttpFailure { .kind = HttpFailure::Kind::invalidResponse, .description = {} });
    return std::unexpected(failure(code, options));
}

HttpFailure CurlTransport::Transfer::failure(CURLcode code, const Options& options) const
{
    // Going over the size limit reaches curl as a plain write error, so our own flag has to decide
    // the text first.
    std::string description = tooLarge ? "response too large" : curl.easyStrerror(code);
    if (!tooLarge && errorBuffer[0])
        description += std::string(": ") + errorBuffer;
    // curl says "timed out" for silence and for the deadline alike; only the time taken tells. curl times
    // the deadline on its own readings of the clock, in whole milliseconds, so ours can come out a little
    // short of it: a quarter of a second is far more than that and far less than any silence allowed.
    constexpr double kClockSlack = 0.25;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
    // With a deadline of 90 s, a timeout measured at 89.9 s counts as the deadline (90.15 >= 90),
    // while silence that ends at 60 s does not (60.25 < 90) and keeps curl's text.
    if (code == CURLE_OPERATION_TIMEDOUT
        && took + kClockSlack >= static_cast<double>(options.deadlineSeconds)) {
        const auto deadline = std::to_string(options.deadlineSeconds);
        description = "no complete answer within " + deadline + " s";
        // The log gets a redacted address in either case; one that does not parse goes through
        // redactUserinfo instead.
        const auto url = Url::parse(request.url);
        options.log("[net] " + request.method + " " + (url ? url->redacted() : redactUserinfo(request.url))
            + ": нет полного ответа за " + deadline + " с — запрос прерван");
    }
    return HttpFailure { .kind = HttpFailure::Kind::transport, .description = description };
}

// Member order matters: multi is made through curl, so curl must be declared before it. The
// library table and the options are constant copies, readable from both threads without the lock.
struct CurlTransport::State {
    State(const CurlLibrary& library, Options o)
        : curl(library)
        , options(o)
        , multi(curl.multiInit())
    {
    }
    // Runs when the last owner lets go. The worker has by then taken its easy handles out of
    // multi, as curl requires before this clean-up.
    ~State() { curl.multiCleanup(multi); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    const CurlLibrary curl;
    const Options options;
    CURLM* const multi;
    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> submitted;
    bool stopping { false };
};

CurlTransport::CurlTransport()
    : CurlTransport(Options {})
{
}

CurlTransport::CurlTransport(Options options)
    : CurlTransport(CurlLibrary::system(), options)
{
}

CurlTransport::CurlTransport(const std::expected<CurlLibrary, std::string>& library, Options options)
{
    // No state and no thread are made here; send() and the destructor recognise this case by the
    // null m_state.
    if (!library) {
        m_unavailable = library.error();
        return;
    }
    if (!options.log)
        options.log = core::LogSink::standardOutput();
    m_state = std::make_shared<State>(*library, options);
    m_worker = std::thread([state = m_state] { run(state); });
}

CurlTransport::~CurlTransport()
{
    if (!m_state)
        return;
    {
        // The lock ends before the join, since the worker needs it to see the flag; holding it
        // longer would deadlock.
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->curl.multiWakeup(m_state->multi);
    if (std::this_thread::get_id() == m_worker.get_id()) {
        // A thread cannot join itself, and destroying a joinable std::thread ends the program. The
        // worker's own shared_ptr keeps the state alive until run() returns.
        m_worker.detach();
        return;
    }
    m_worker.join();
}

// `done` normally runs on the worker; without libcurl, or once stopping has begun, it runs on the
// calling thread before send() returns.
void CurlTransport::send(HttpRequest request, std::function<void(HttpResult)> done)
{
    if (!m_state) {
        done(std::unexpected(
            HttpFailure { .kind = HttpFailure::Kind::transport, .description = m_unavailable }));
        return;
    }
    auto transfer = std::make_unique<Transfer>(m_state->curl);
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    transfer->maxBytes = m_state->options.maxResponseBytes;
    {
        // Testing the flag and queueing under one lock matches the worker, which takes the queue
        // and reads the flag together. A transfer is thus either seen by the worker or refused
        // here, and cannot be left in the queue.
        std::lock_guard lock(m_state->mutex);
        if (!m_state->stopping) {
            m_state->submitted.push_back(std::move(transfer));
            transfer = nullptr;
        }
    }
    // Still set means refused. The callback runs outside the lock, as it may call send() itself
    // and the mutex is not recursive.
    if (transfer) {
        auto callback = std::move(transfer->done);
        transfer.reset();
        callback(std::unexpected(
            HttpFailure { .kind = HttpFailure::Kind::transport, .description = "cancelled" }));
        return;
    }
    // Curl remembers a wake-up that arrives while the worker is not polling: the next multiPoll
    // then returns at once, so the new transfer does not wait out the poll.
    m_state->curl.multiWakeup(m_state->multi);
}

void CurlTransport::run(const std::shared_ptr<State>& state)
{
    const CurlLibrary& curl = state->curl;
    CURLM* multi = state->multi;
    std::map<CURL*, std::unique_ptr<Transfer>> running;

    while (true) {
        std::vector<std::unique_ptr<Transfer>> incoming;
        bool stopping;
        {
            std::lock_guard lock(state->mutex);
            // The swap keeps the lock short; starting transfers and running callbacks happen
            // without it.
            incoming.swap(state->submitted);
            stopping = state->stopping;
        }
        if (stopping) {
            for (auto& transfer : incoming)
                Transfer::finish(std::move(transfer),
                    std::unexpected(
                        HttpFailure { .kind = HttpFailure::Kind::transport, .description = "cancelled" }));
            // A handle must leave multi before finish() cleans it up. Callbacks that send again
            // are refused by the flag, so `running` does not change during this loop.
            for (auto& [easy, transfer] : running) {
                curl.multiRemoveHandle(multi, easy);
                Transfer::finish(std::move(transfer),
                    std::unexpected(
                        HttpFailure { .kind = HttpFailure::Kind::transport, .description = "cancelled" }));
            }
            return;
        }

        for (auto& transfer : incoming) {
            CURL* easy = transfer->start(state->options);
            curl.multiAddHandle(multi, easy);
            // Moving the unique_ptr leaves the Transfer where it is, so the pointers given to curl
            // in start() stay valid.
            running.emplace(easy, std::move(transfer));
        }

        int stillRunning = 0;
        curl.multiPerform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl.multiInfoRead(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            // Handle and code are copied first because the message is no longer valid once the
            // handle is removed.
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl.multiRemoveHandle(multi, easy);
            // Taking the entry out of the map gives this pass sole ownership, so finish() can
            // destroy the transfer before its callback runs.
            auto node = running.extract(easy);
            if (node.empty())
                continue;
            auto transfer = std::move(node.mapped());
            HttpResult result = transfer->outcome(code, state->options);
            Transfer::finish(std::move(transfer), std::move(result));
        }

        // Sleeps for at most 1000 ms, less when a socket is ready, a curl timer is due or
        // multiWakeup is called; the loop then looks at the queue and the flag again.
        curl.multiPoll(multi, nullptr, 0, 1000, nullptr);
    }
}

} // namespace vidar
