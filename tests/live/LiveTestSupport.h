#pragma once

#include "core/LogSink.h"
#include "net/ApiClient.h"
#include "net/CurlTransport.h"
#include "support/VirtualTime.h"
#include "support/backend/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace test {

// The HTTP transport of the program, counting: each request is noted when the client hands it over (on the
// main thread, inside the call that starts it), so a test knows at once whether a request went out; and
// each answer when it comes back.
class CountingTransport final : public vidar::HttpTransport {
public:
    void send(vidar::HttpRequest request, std::function<void(vidar::HttpResult)> done) override
    {
        {
            std::lock_guard lock(m_mutex);
            const auto path = request.url.substr(request.url.find("/v1") + 3);
            m_sent.push_back(request.method + " " + path.substr(0, path.find('?')));
        }
        // The counts are shared with the answer: handing it on may let go of this transport.
        m_inner.send(
            std::move(request), [counts = m_counts, done = std::move(done)](vidar::HttpResult result) {
                ++counts->answered;
                done(std::move(result));
                ++counts->handedOn;
            });
    }

    // "GET /friends", in the order sent.
    std::vector<std::string> sent() const
    {
        std::lock_guard lock(m_mutex);
        return m_sent;
    }
    size_t sentCount(const std::string& line) const
    {
        auto all = sent();
        return static_cast<size_t>(std::count(all.begin(), all.end(), line));
    }
    int answered() const { return m_counts->answered; }
    // Answers handed on to the client: the task awaiting each one is queued on the main queue by now.
    int handedOn() const { return m_counts->handedOn; }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_sent;
    struct Counts {
        std::atomic<int> answered { 0 };
        std::atomic<int> handedOn { 0 };
    };
    std::shared_ptr<Counts> m_counts { std::make_shared<Counts>() };
    // Last, so that it goes first: its end answers what is still running, and those answers are counted.
    vidar::CurlTransport m_inner;
};

// The live side's world in a test: virtual main-queue time, the loopback backend with one signed-in owner,
// and the program's REST client on it. Friends are scripted through the server's state.
class LiveTest : public ::testing::Test {
protected:
    LiveTest()
    {
        owner = server.addAccount("owner@example.com", "secret");
        token = server.signIn(owner).accessToken;
        api->setTokenProvider([token = token] { return std::optional<std::string>(token); });
    }

    // Runs the main queue until `done` holds, also while the answer it waits for is still on the server's or
    // the transport's thread: the queue is asked in short slices of real time.
    bool waitUntil(const std::function<bool()>& done, double timeoutSeconds = 20.0)
    {
        const auto deadline
            = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (time.queue.runUntil(done, 0.01))
                return true;
        }
        return done();
    }

    // Runs the main queue until every request has been answered and its answer taken in, including the
    // requests that taking in the answers starts.
    bool settle()
    {
        auto allHandedOn
            = [&] { return transport->handedOn() == static_cast<int>(transport->sent().size()); };
        for (;;) {
            if (!waitUntil(allHandedOn))
                return false;
            const auto sent = transport->sent().size();
            time.queue.drain();
            if (transport->sent().size() == sent && allHandedOn())
                return true;
        }
    }

    // Starts the task and runs the main queue until it ends.
    template <typename T> T run(core::Task<T> task)
    {
        task.start();
        const bool done = waitUntil([&] { return task.isDone(); });
        EXPECT_TRUE(done) << "task did not finish";
        if (!done)
            std::abort(); // a result that never came cannot be returned; fail loudly rather than hang
        return std::move(task.result());
    }

    // A REST client signed in as someone else, on the same server.
    std::shared_ptr<vidar::ApiClient> clientFor(const std::string& account)
    {
        auto client = vidar::ApiClient::create(*vidar::Url::parse(server.baseURL()));
        client->setTokenProvider(
            [token = server.signIn(account).accessToken] { return std::optional<std::string>(token); });
        return client;
    }

    // A friend of the owner, in the owner's circle unless asked otherwise.
    std::string addFriend(const std::string& handle, std::optional<std::string> name, bool inCircle = true)
    {
        return server.inState([&](BackendState& state) {
            auto id = state.addUser(handle, name);
            state.befriend(owner, id, inCircle);
            return id;
        });
    }

    VirtualTime time;
    LoopbackServer server;
    std::string owner;
    std::string token;
    std::shared_ptr<CountingTransport> transport { std::make_shared<CountingTransport>() };
    std::shared_ptr<vidar::ApiClient> api { vidar::ApiClient::create(
        *vidar::Url::parse(server.baseURL()), transport) };
    std::vector<std::string> logs;
    core::LogSink log { [this](const std::string& line) { logs.push_back(line); } };
};

} // namespace test
