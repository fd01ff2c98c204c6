#pragma once

#include "kit/services/EventMonitors.h"

#include <vector>

namespace kit {

// Desktop-wide events as a test posts them. It can also refuse every monitor, as a desktop that
// cannot watch other programs' events does. Main thread only.
class HeadlessGlobalEventMonitor final : public GlobalEventMonitor {
public:
    std::optional<uint64_t> addMonitor(EventMask mask, std::function<void(MonitoredEvent)> handler) override
    {
        if (m_refuses)
            return std::nullopt;
        uint64_t id = m_nextId++;
        m_monitors.push_back({ id, mask, std::move(handler) });
        return id;
    }
    void removeMonitor(uint64_t id) override
    {
        std::erase_if(m_monitors, [id](const Monitor& monitor) { return monitor.id == id; });
    }

    void setRefusesMonitors(bool refuses) { m_refuses = refuses; }
    size_t monitorCount() const { return m_monitors.size(); }
    // Tells every monitor that watches `event`.
    void post(MonitoredEvent event)
    {
        auto monitors = m_monitors;
        for (const auto& monitor : monitors) {
            if (monitor.mask.contains(event) && monitor.handler)
                monitor.handler(event);
        }
    }

private:
    struct Monitor {
        uint64_t id;
        EventMask mask;
        std::function<void(MonitoredEvent)> handler;
    };

    std::vector<Monitor> m_monitors;
    uint64_t m_nextId { 1 };
    bool m_refuses { false };
};

} // namespace kit
