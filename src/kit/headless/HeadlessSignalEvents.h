#pragma once

#include "core/MainQueue.h"
#include "kit/services/SignalEvents.h"

#include <map>
#include <memory>

namespace kit {

// Signals a test sends by hand: send() posts the handler of every live watch of that signal onto
// the queue, as the desktop backend does when the process receives it. Main thread only.
class HeadlessSignalEvents final : public SignalEvents {
public:
    explicit HeadlessSignalEvents(core::MainQueue& queue)
        : m_queue(queue)
    {
    }

    [[nodiscard]] std::expected<std::unique_ptr<SignalWatch>, std::string> watch(
        int signalNumber, std::function<void()> handler) override;

    // Returns how many watches will be told.
    int send(int signalNumber);

private:
    using Handler = std::shared_ptr<std::function<void()>>;
    class Watch;

    core::MainQueue& m_queue;
    std::multimap<int, std::weak_ptr<std::function<void()>>> m_handlers;
};

} // namespace kit
