#include "net/CurlTransport.h"

#include <curl/curl.h>

#include <algorithm>
#include <map>

namespace vidar {

namespace {

void initCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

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

struct CurlTransport::Transfer {
    HttpRequest request;
    std::function<void(HttpResult)> done;
    CURL* easy { nullptr };
    curl_slist* headerList { nullptr };
    HttpResponse response;
    std::size_t maxBytes { 0 };
    bool tooLarge { false };
    char errorBuffer[CURL_ERROR_SIZE] {};

    ~Transfer()
    {
        if (easy)
            curl_easy_cleanup(easy);
        if (headerList)
            curl_slist_free_all(headerList);
    }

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
        const size_t colon = line.find(':');
        if (colon != std::string_view::npos && colon > 0)
            self->response.headers.emplace_back(
                trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
        return bytes;
    }
};

struct CurlTransport::State {
    explicit State(Options o)
        : options(o)
        , multi(curl_multi_init())
    {
    }
    ~State() { curl_multi_cleanup(multi); }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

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
{
    initCurlOnce();
    m_state = std::make_shared<State>(options);
    m_worker = std::thread([state = m_state] { run(state); });
}

CurlTransport::~CurlTransport()
{
    {
        std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    curl_multi_wakeup(m_state->multi);
    if (std::this_thread::get_id() == m_worker.get_id()) {
        m_worker.detach();
        return;
    }
    m_worker.join();
}

void CurlTransport::send(HttpRequest request, std::function<void(HttpResult)> done)
{
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    transfer->maxBytes = m_state->options.maxResponseBytes;
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->stopping) {
            m_state->submitted.push_back(std::move(transfer));
            transfer = nullptr;
        }
    }
    if (transfer) {
        auto callback = std::move(transfer->done);
        transfer.reset();
        callback(std::unexpected(
            HttpFailure { .kind = HttpFailure::Kind::transport, .description = "cancelled" }));
        return;
    }
    curl_multi_wakeup(m_state->multi);
}

void CurlTransport::run(const std::shared_ptr<State>& state)
{
    CURLM* multi = state->multi;
    std::map<CURL*, std::unique_ptr<Transfer>> running;

    auto finish = [](std::unique_ptr<Transfer> transfer, HttpResult result) {
        auto done = std::move(transfer->done);
        transfer.reset();
        done(std::move(result));
    };

    while (true) {
        std::vector<std::unique_ptr<Transfer>> incoming;
        bool stopping;
        {
            std::lock_guard lock(state->mutex);
            incoming.swap(state->submitted);
            stopping = state->stopping;
        }
        if (stopping) {
            for (auto& transfer : incoming)
                finish(std::move(transfer),
                    std::unexpected(
                        HttpFailure { .kind = HttpFailure::Kind::transport, .description = "cancelled" }));
            for (auto& [easy, transfer] : running) {
                curl_multi_remove_handle(multi, easy);
                finish(std::move(transfer),
                    std::unexpected(
                        HttpFailure { .kind = HttpFailure::Kind::transport, .description = "cancelled" }));
            }
            return;
        }

        for (auto& transfer : incoming) {
            CURL* easy = curl_easy_init();
            transfer->easy = easy;
            const auto& request = transfer->request;
            curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, state->options.connectTimeoutSeconds);
            // "No data for this long" rather than a cap on the whole exchange: below one byte per second for
            // the whole window counts as silence.
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, state->options.idleTimeoutSeconds);
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
            curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());

            if (request.method == "GET") {
                curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
            } else {
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            }
            if (request.body) {
                curl_easy_setopt(
                    easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body->data());
            }

            for (const auto& [name, value] : request.headers)
                transfer->headerList = curl_slist_append(transfer->headerList, (name + ": " + value).c_str());
            // curl's own defaults stay out of the request: no "Expect: 100-continue", no form content type.
            transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
            if (!request.body)
                transfer->headerList = curl_slist_append(transfer->headerList, "Content-Type:");
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headerList);

            curl_multi_add_handle(multi, easy);
            running.emplace(easy, std::move(transfer));
        }

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            CURL* easy = message->easy_handle;
            const CURLcode code = message->data.result;
            curl_multi_remove_handle(multi, easy);
            auto node = running.extract(easy);
            if (node.empty())
                continue;
            auto transfer = std::move(node.mapped());
            if (code == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
                if (status <= 0) {
                    finish(std::move(transfer),
                        std::unexpected(
                            HttpFailure { .kind = HttpFailure::Kind::invalidResponse, .description = {} }));
                    continue;
                }
                transfer->response.status = status;
                HttpResponse response = std::move(transfer->response);
                finish(std::move(transfer), std::move(response));
                continue;
            }
            if (code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_UNSUPPORTED_PROTOCOL) {
                finish(std::move(transfer),
                    std::unexpected(
                        HttpFailure { .kind = HttpFailure::Kind::invalidResponse, .description = {} }));
                continue;
            }
            std::string description = transfer->tooLarge ? "response too large" : curl_easy_strerror(code);
            if (!transfer->tooLarge && transfer->errorBuffer[0])
                description += std::string(": ") + transfer->errorBuffer;
            finish(std::move(transfer),
                std::unexpected(
                    HttpFailure { .kind = HttpFailure::Kind::transport, .description = description }));
        }

        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

} // namespace vidar
