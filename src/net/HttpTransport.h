#pragma once

#include "core/Expected.h"
#include "net/NetError.h"

#include <functional>
#include <optional>
#include <string>

namespace vidar {

struct HttpRequest {
    std::string method;
    std::string url;
    HeaderFields headers;
    std::optional<std::string> body;
};

struct HttpResponse {
    long status { 0 };
    HeaderFields headers;
    std::string body;
};

// Why an exchange produced no HTTP answer.
struct [[nodiscard]] HttpFailure {
    enum class Kind { transport, invalidResponse };
    Kind kind { Kind::transport };
    std::string description;
};

using HttpResult = core::Expected<HttpResponse, HttpFailure>;

// Carries HTTP exchanges off the main thread. `send` may be called from any thread; `done` is called exactly
// once per request, on the transport's own thread (also when the transport shuts down, with a transport
// failure), and must not block.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual void send(HttpRequest request, std::function<void(HttpResult)> done) = 0;
};

} // namespace vidar
