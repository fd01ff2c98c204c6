#pragma once

#include "kit/gtk/Handles.h"
#include "kit/services/EventMonitors.h"

#include <string>
#include <vector>

struct _XDisplay;

namespace kit {

// Pointer movements anywhere on an X11 desktop, over whichever window and whether or not that window
// lets the pointer pass. X gives no client the pointer events of other clients' windows without
// grabbing the pointer, and its raw input events are not produced for synthesised motion, so the
// monitor asks the server's RECORD extension for the pointer's device events (motion and buttons, never
// keys) on connections of its own while a monitor is installed: the program wakes only when the
// pointer moves. A server without RECORD is sampled instead, at about the display's refresh rate.
// A change is told as a move, or a left drag while the left button is held. Made on the main thread for
// the display GTK uses; main thread only.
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

    // Whether the pointer is followed through recorded events rather than sampled; known once a
    // monitor has been installed.
    bool isRecording() const { return m_recordDisplay != nullptr; }

    // Seconds between two samples of the pointer on a server without RECORD.
    static constexpr double sampleInterval = 1.0 / 60;

private:
    struct Monitor {
        uint64_t id;
        EventMask mask;
        std::function<void(MonitoredEvent)> handler;
    };

    bool open();
    bool startRecording();
    void stopRecording();
    void readRecorded();
    friend struct RecordedEvents;
    void startSampling();
    void sample();
    void pointerAt(int x, int y, bool leftHeld);

    std::string m_displayName;
    _XDisplay* m_display { nullptr };
    bool m_openFailed { false };
    // The recorded events arrive on a connection of their own, which does nothing else.
    _XDisplay* m_recordDisplay { nullptr };
    unsigned long m_recordContext { 0 };
    SourceId m_recordWatch;
    SourceId m_timer;
    bool m_havePointer { false };
    int m_x { 0 };
    int m_y { 0 };
    // The last position of one read of recorded events: a burst of motion is told once.
    bool m_batchMoved { false };
    int m_batchX { 0 };
    int m_batchY { 0 };
    bool m_batchLeftHeld { false };
    std::vector<Monitor> m_monitors;
    uint64_t m_nextId { 1 };
};

} // namespace kit
