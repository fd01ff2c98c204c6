#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace kit {

// One watched signal: while the watch lives, the signal no longer does what it does by default (end
// the process) and its handler runs instead. Main thread only.
class SignalWatch {
public:
    virtual ~SignalWatch() = default;
};

// POSIX signals sent to the process (SIGUSR1, SIGUSR2, SIGTERM, SIGINT, SIGHUP), delivered as events
// on the main queue: the handler runs there, between other items, never inside the signal. Signals
// that arrive before the handler has run for an earlier one count once. Main thread only.
class SignalEvents {
public:
    virtual ~SignalEvents() = default;

    // An error text for a signal that cannot be watched this way.
    [[nodiscard]] virtual std::expected<std::unique_ptr<SignalWatch>, std::string> watch(
        int signalNumber, std::function<void()> handler)
        = 0;
};

} // namespace kit
