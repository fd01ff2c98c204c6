#include "kit/gtk/TimerDisplayLink.h"

#include "core/MainQueue.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

struct LinkSource {
    GSource base;
    TimerDisplayLink* link;
};

double sanitizedRate(double rate)
{
    return std::isfinite(rate) && rate > 0 ? rate : 60.0;
}

} // namespace

TimerDisplayLink::TimerDisplayLink(double refreshRate, int priority)
    : m_refreshRate(sanitizedRate(refreshRate))
    , m_priority(priority)
{
}

TimerDisplayLink::~TimerDisplayLink()
{
    stop();
}

int TimerDisplayLink::dispatch(GSource* source, GSourceFunc, gpointer)
{
    reinterpret_cast<LinkSource*>(source)->link->fire();
    return G_SOURCE_CONTINUE;
}

void TimerDisplayLink::start()
{
    if (m_source || m_stopped)
        return;
    static GSourceFuncs funcs = { nullptr, nullptr, &TimerDisplayLink::dispatch, nullptr, nullptr, nullptr };
    m_source = g_source_new(&funcs, sizeof(LinkSource));
    reinterpret_cast<LinkSource*>(m_source)->link = this;
    g_source_set_priority(m_source, m_priority);
    g_source_set_name(m_source, "kit display link");
    scheduleAfter(g_get_monotonic_time());
    g_source_attach(m_source, nullptr);
}

void TimerDisplayLink::stop()
{
    m_stopped = true;
    if (!m_source)
        return;
    // Safe while the source is being dispatched: GLib keeps it alive until the dispatch returns and
    // calls it no more.
    g_source_destroy(m_source);
    g_source_unref(m_source);
    m_source = nullptr;
}

void TimerDisplayLink::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (m_source && !m_frameRequested)
        scheduleAfter(g_get_monotonic_time());
}

void TimerDisplayLink::setRefreshRate(double refreshRate)
{
    m_refreshRate = sanitizedRate(refreshRate);
    if (m_source && !m_frameRequested)
        scheduleAfter(g_get_monotonic_time());
}

void TimerDisplayLink::preferredFrameRateChanged()
{
    if (m_source && !m_frameRequested)
        scheduleAfter(g_get_monotonic_time());
}

void TimerDisplayLink::requestFrame()
{
    core::assertMainThread();
    if (!m_source || m_frameRequested)
        return;
    m_frameRequested = true;
    const int64_t now = g_get_monotonic_time();
    const double period = periodMicroseconds();
    const auto current
        = static_cast<int64_t>(std::llround(std::floor(static_cast<double>(now) / period) * period));
    if (current > m_lastDelivered) {
        m_nextBoundary = current;
        g_source_set_ready_time(m_source, current);
        return;
    }
    scheduleAfter(now);
}

void TimerDisplayLink::scheduleAfter(int64_t after)
{
    if (m_paused && !m_frameRequested) {
        g_source_set_ready_time(m_source, -1);
        return;
    }
    const double period = periodMicroseconds();
    double index = std::floor(static_cast<double>(after) / period) + 1;
    const double preferred = preferredFrameRate();
    if (!m_frameRequested && std::isfinite(preferred) && preferred > 0 && preferred < m_refreshRate) {
        // The first refresh at or after the next multiple of the preferred period; the small margin
        // keeps a multiple that falls on a refresh from slipping to the one after by rounding.
        const double slow = 1e6 / preferred;
        const double ideal = (std::floor(static_cast<double>(after) / slow) + 1) * slow;
        index = std::max(index, std::ceil(ideal / period - 1e-6));
    }
    m_nextBoundary = static_cast<int64_t>(std::llround(index * period));
    if (m_nextBoundary <= after)
        m_nextBoundary = after + 1;
    g_source_set_ready_time(m_source, m_nextBoundary);
}

void TimerDisplayLink::fire()
{
    core::assertMainThread();
    const int64_t now = g_get_monotonic_time();
    // The latest boundary that has passed: a late wake-up shows the newest frame, not a backlog.
    const double period = periodMicroseconds();
    int64_t boundary = m_nextBoundary;
    if (now - boundary >= period)
        boundary = static_cast<int64_t>(std::llround(std::floor(static_cast<double>(now) / period) * period));
    m_lastDelivered = boundary;
    m_frameRequested = false;
    scheduleAfter(std::max(now, boundary));
    // The handler may stop or destroy this link, or replace the handler; a copy keeps the call
    // valid and nothing here touches the link afterwards.
    auto handler = onFrame;
    if (handler)
        handler(static_cast<double>(boundary) / 1e6);
}

} // namespace kit
