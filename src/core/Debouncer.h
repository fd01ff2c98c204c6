#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace core {

class WorkItem;

// Runs an action once after a burst of requests, on the main queue: `schedule()` asks for a run `delay`
// seconds of main-queue time later, and requests made while one is pending fold into it. With
// `Deadline::afterLastRequest` every request moves the run to `delay` after itself (a save one second after
// the last change); with `Deadline::afterFirstRequest` the first request fixes it (a window dragged across
// the screen costs one write per `delay`, not one per pointer event). Without a main queue the action runs
// at once.
//
// The owner keeps the debouncer beside the state the action writes; destroying it withdraws the pending
// run, so the action may capture its owner. Main thread only.
class Debouncer {
public:
    enum class Deadline { afterLastRequest, afterFirstRequest };

    Debouncer(double delay, std::function<void()> action, Deadline = Deadline::afterLastRequest,
        std::optional<double> longestWait = std::nullopt);
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void schedule();
    // Withdraws the pending run, if any; the owner does the work itself (a save now) or never.
    void cancel();
    bool isPending() const { return m_pending != nullptr; }
    double delay() const { return m_delay; }
    std::optional<double> longestWait() const { return m_longestWait; }

private:
    void fire();

    double m_delay;
    std::function<void()> m_action;
    Deadline m_deadline;
    std::optional<double> m_longestWait;
    // Main-queue time of the first request the pending run folds in.
    double m_firstRequestAt { 0 };
    std::shared_ptr<WorkItem> m_pending;
};

} // namespace core
