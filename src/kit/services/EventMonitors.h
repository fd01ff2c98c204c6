#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace kit {

// The kinds of event a monitor can watch; the values are the event kinds' bits of a monitor's mask.
enum class MonitoredEvent : uint32_t {
    // The pointer moved with no button held.
    mouseMoved = 1u << 5,
    // The pointer moved with the left button held.
    leftMouseDragged = 1u << 6,
    // The held modifier keys changed.
    flagsChanged = 1u << 12,
};

struct EventMask {
    uint32_t bits { 0 };

    bool operator==(const EventMask&) const = default;
    bool contains(MonitoredEvent event) const { return (bits & static_cast<uint32_t>(event)) != 0; }
    constexpr EventMask with(MonitoredEvent event) const { return { bits | static_cast<uint32_t>(event) }; }
};

// Watches pointer movements anywhere on the desktop, also over other programs' windows, without
// taking them from anyone: the way to follow the pointer while the program's own windows let it pass
// through. Handlers run on the main thread, in no particular order among themselves. Events delivered
// to the program's own windows are watched through Window::addEventMonitor(). Main thread only.
class GlobalEventMonitor {
public:
    virtual ~GlobalEventMonitor() = default;

    // Calls `handler` for every event of the kinds in `mask`; none when the desktop cannot watch them.
    virtual std::optional<uint64_t> addMonitor(EventMask mask, std::function<void(MonitoredEvent)> handler)
        = 0;
    // Stops calling the monitor's handler; an unknown id is ignored.
    virtual void removeMonitor(uint64_t id) = 0;
};

} // namespace kit
