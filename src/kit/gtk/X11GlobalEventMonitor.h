#pragma once

#include "kit/gtk/Handles.h"
#include "kit/services/EventMonitors.h"

#include <string>
#include <vector>

struct _XDisplay;

namespace kit {

// Pointer movements anywhere on an X11 desktop, over whichever window and whether or not that window
// lets the pointer pass. X gives no client the pointer events of other clients' windows without
// grabbing the pointer, and its raw input events are not produced for synthesised input, so the
// monitor samples the pointer and its left button on a connection of its own, at about the display's
// refresh rate and only while a monitor is installed, and tells a change as a move (or a left drag
// while the button is held). Made on the main thread for the display GTK uses; main thread only.
class X11GlobalEventMonitor final : public GlobalEventMonitor {
public:
    // `displayName` as XOpenDisplay takes it.
    explicit X11GlobalEventMonitor(std::string displayName);
    ~X11GlobalEventMonitor() override;
    X11GlobalEventMonitor(const X11GlobalEventMonitor&) = delete;
    X11GlobalEventMonitor& operator=(const X11GlobalEventMonitor&) = delete;

    // None when the display cannot be reached.
    std::optional<uint64_t> addMonitor(EventMask mask, std::function<void(MonitoredEvent)> handler) override;
    void removeMonitor(uint64_t id) override;

    // Seconds between two samples of the pointer.
    static constexpr double sampleInterval = 1.0 / 60;

private:
    struct Monitor {
        uint64_t id;
        EventMask mask;
        std::function<void(MonitoredEvent)> handler;
    };

    bool open();
    void sample();

    std::string m_displayName;
    _XDisplay* m_display { nullptr };
    bool m_openFailed { false };
    SourceId m_timer;
    bool m_havePointer { false };
    int m_x { 0 };
    int m_y { 0 };
    std::vector<Monitor> m_monitors;
    uint64_t m_nextId { 1 };
};

} // namespace kit
