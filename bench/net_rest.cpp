#include "core/MainQueue.h"
#include "net/ApiClient.h"
#include "support/backend/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace vidar;

struct Loopback {
    Loopback() { core::MainQueue::setMain(&queue); }
    ~Loopback() { core::MainQueue::setMain(nullptr); }

    core::ManualMediaClock clock;
    core::ManualMainQueue queue { clock };
    test::LoopbackServer server;
    std::shared_ptr<ApiClient> api { ApiClient::create(*Url::parse(server.baseURL())) };
};

// One GET /health after the other: request built on the main thread, sent by the curl worker, answered by
// the loopback server, decoded after the hop back to the main queue.
void RestRoundTripSequential(benchmark::State& state)
{
    Loopback loopback;
    for (auto _ : state) {
        auto task = loopback.api->health();
        task.start();
        loopback.queue.runUntil([&] { return task.isDone(); }, 10);
        if (!task.isDone() || !task.result())
            state.SkipWithError("request failed");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RestRoundTripSequential)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same with a number of requests in flight at once.
void RestRoundTripConcurrent(benchmark::State& state)
{
    Loopback loopback;
    const auto inFlight = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<core::Task<NetResult<WireHealth>>> tasks;
        tasks.reserve(inFlight);
        for (size_t i = 0; i < inFlight; ++i) {
            tasks.push_back(loopback.api->health());
            tasks.back().start();
        }
        loopback.queue.runUntil(
            [&] {
                for (auto& task : tasks) {
                    if (!task.isDone())
                        return false;
                }
                return true;
            },
            10);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inFlight));
}
BENCHMARK(RestRoundTripConcurrent)->Arg(8)->Arg(32)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
