#pragma once

#include "kit/services/SignalEvents.h"

namespace core {
class MainQueue;
}

namespace kit {

// Signals through GLib's Unix signal sources on the default main context, where the GLib main queue
// runs: GLib's own handler only notes the signal, its source then posts the handler onto `queue`. A
// watch that goes takes back its handler, posted or not; when no watch of a signal is left the signal
// does again what it does by default.
class UnixSignalEvents final : public SignalEvents {
public:
    explicit UnixSignalEvents(core::MainQueue& queue)
        : m_queue(queue)
    {
    }

    [[nodiscard]] std::expected<std::unique_ptr<SignalWatch>, std::string> watch(
        int signalNumber, std::function<void()> handler) override;

private:
    core::MainQueue& m_queue;
};

} // namespace kit
