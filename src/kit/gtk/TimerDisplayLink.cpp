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

struct GroupSource {
    GSource base;
    RefreshGroup* group;
};

double sanitizedRate(double rate)
{
    return std::isfinite(rate) && rate > 0 ? rate : 60.0;
}

} // namespace

RefreshGroup::RefreshGroup()
    : m_lastShownMotion(g_get_monotonic_time())
{
}

void RefreshGroup::noteShownMotion()
{
    const int64_t now = g_get_monotonic_time();
    const bool wasStill = isStill(now);
    m_lastShownMotion = now;
    if (!wasStill)
        return;
    // Members resting wait for a refresh far ahead; they are aimed at their preferred rate's next one.
    for (TimerDisplayLink* link : m_links) {
        if (link && link->restingFrameRate() > 0 && link->m_started && !link->m_frameRequested)
            link->scheduleAfter(now);
    }
}

RefreshGroup::~RefreshGroup()
{
    if (!m_source)
        return;
    g_source_destroy(m_source);
    g_source_unref(m_source);
}

int RefreshGroup::dispatch(GSource* source, GSourceFunc, gpointer)
{
    reinterpret_cast<GroupSource*>(source)->group->run();
    return G_SOURCE_CONTINUE;
}

void RefreshGroup::add(TimerDisplayLink& link)
{
    // After every member of the same or a higher priority, so that links of one priority keep the order
    // they joined in.
    auto position = std::find_if(m_links.begin(), m_links.end(),
        [&](const TimerDisplayLink* member) { return member && member->priority() > link.priority(); });
    m_links.insert(position, &link);
}

void RefreshGroup::remove(TimerDisplayLink& link)
{
    auto found = std::find(m_links.begin(), m_links.end(), &link);
    if (found == m_links.end())
        return;
    // A member may go while the group runs (a handler destroying its own link or another one).
    if (m_running > 0)
        *found = nullptr;
    else
        m_links.erase(found);
    rearm();
}

void RefreshGroup::run()
{
    ++m_running;
    // Every member fired in this pass shows the frame of the refresh that woke the group, however
    // long the members before it took.
    const int64_t woken = g_get_monotonic_time();
    // Members added while running join from the next refresh on; members asked for a frame by one
    // that fired before them are due now and fire in this pass.
    for (size_t i = 0; i < m_links.size(); ++i) {
        TimerDisplayLink* link = m_links[i];
        if (link && link->isDue(g_get_monotonic_time()))
            link->fire(woken);
    }
    if (--m_running == 0) {
        std::erase(m_links, nullptr);
        rearm();
    }
}

void RefreshGroup::rearm()
{
    if (m_running > 0)
        return;
    int64_t earliest = -1;
    for (const TimerDisplayLink* link : m_links) {
        const int64_t at = link ? link->armedAt() : -1;
        if (at >= 0 && (earliest < 0 || at < earliest))
            earliest = at;
    }
    if (!m_source) {
        if (earliest < 0)
            return;
        static GSourceFuncs funcs = { nullptr, nullptr, &RefreshGroup::dispatch, nullptr, nullptr, nullptr };
        m_source = g_source_new(&funcs, sizeof(GroupSource));
        reinterpret_cast<GroupSource*>(m_source)->group = this;
        g_source_set_priority(m_source, FrameStage::tick);
        g_source_set_name(m_source, "kit refresh group");
        g_source_set_ready_time(m_source, earliest);
        g_source_attach(m_source, nullptr);
        return;
    }
    // Setting the same time again costs nothing; a new one wakes the loop to aim its poll anew.
    g_source_set_ready_time(m_source, earliest);
}

TimerDisplayLink::TimerDisplayLink(double refreshRate, int priority, RefreshGroup* group)
    : m_refreshRate(sanitizedRate(refreshRate))
    , m_priority(priority)
    , m_group(group)
{
    if (m_group)
        m_group->add(*this);
}

TimerDisplayLink::~TimerDisplayLink()
{
    stop();
    if (m_group)
        m_group->remove(*this);
}

int TimerDisplayLink::dispatch(GSource* source, GSourceFunc, gpointer)
{
    reinterpret_cast<LinkSource*>(source)->link->fire(g_get_monotonic_time());
    return G_SOURCE_CONTINUE;
}

bool TimerDisplayLink::isDue(int64_t now) const
{
    const int64_t at = armedAt();
    return at >= 0 && at <= now;
}

int64_t TimerDisplayLink::armedAt() const
{
    return m_started && (!m_paused || m_frameRequested) ? m_nextBoundary : -1;
}

void TimerDisplayLink::rearm()
{
    if (m_group)
        m_group->rearm();
    else if (m_source)
        g_source_set_ready_time(m_source, armedAt());
}

void TimerDisplayLink::start()
{
    if (m_started || m_stopped)
        return;
    m_started = true;
    if (!m_group) {
        static GSourceFuncs funcs
            = { nullptr, nullptr, &TimerDisplayLink::dispatch, nullptr, nullptr, nullptr };
        m_source = g_source_new(&funcs, sizeof(LinkSource));
        reinterpret_cast<LinkSource*>(m_source)->link = this;
        g_source_set_priority(m_source, m_priority);
        g_source_set_name(m_source, "kit display link");
        g_source_attach(m_source, nullptr);
    }
    scheduleAfter(g_get_monotonic_time());
}

void TimerDisplayLink::stop()
{
    m_stopped = true;
    if (!m_started)
        return;
    m_started = false;
    if (m_source) {
        // Safe while the source is being dispatched: GLib keeps it alive until the dispatch returns and
        // calls it no more.
        g_source_destroy(m_source);
        g_source_unref(m_source);
        m_source = nullptr;
    }
    if (m_group)
        m_group->rearm();
}

void TimerDisplayLink::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (m_started && !m_frameRequested)
        scheduleAfter(g_get_monotonic_time());
}

void TimerDisplayLink::setRefreshRate(double refreshRate)
{
    m_refreshRate = sanitizedRate(refreshRate);
    if (m_started && !m_frameRequested)
        scheduleAfter(g_get_monotonic_time());
}

void TimerDisplayLink::preferredFrameRateChanged()
{
    if (m_started && !m_frameRequested)
        scheduleAfter(g_get_monotonic_time());
}

void TimerDisplayLink::requestFrame()
{
    core::assertMainThread();
    if (!m_started || m_frameRequested)
        return;
    m_frameRequested = true;
    const int64_t now = g_get_monotonic_time();
    const double period = periodMicroseconds();
    const auto current
        = static_cast<int64_t>(std::llround(std::floor(static_cast<double>(now) / period) * period));
    if (current > m_lastDelivered) {
        m_nextBoundary = current;
        rearm();
        return;
    }
    scheduleAfter(now);
}

void TimerDisplayLink::scheduleAfter(int64_t after)
{
    if (m_paused && !m_frameRequested) {
        rearm();
        return;
    }
    const double period = periodMicroseconds();
    double index = std::floor(static_cast<double>(after) / period) + 1;
    double preferred = preferredFrameRate();
    const double resting = restingFrameRate();
    if (m_group && std::isfinite(resting) && resting > 0 && m_group->isStill(after))
        preferred = std::isfinite(preferred) && preferred > 0 ? std::min(preferred, resting) : resting;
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
    rearm();
}

void TimerDisplayLink::fire(int64_t woken)
{
    core::assertMainThread();
    // The latest boundary that had passed when the loop woke: a late wake-up shows the newest frame,
    // not a backlog.
    const double period = periodMicroseconds();
    int64_t boundary = m_nextBoundary;
    if (woken - boundary >= period)
        boundary
            = static_cast<int64_t>(std::llround(std::floor(static_cast<double>(woken) / period) * period));
    m_lastDelivered = boundary;
    m_frameRequested = false;
    scheduleAfter(std::max(g_get_monotonic_time(), boundary));
    // The handler may stop or destroy this link, or replace the handler; a copy keeps the call
    // valid and nothing here touches the link afterwards.
    auto handler = onFrame;
    if (handler)
        handler(static_cast<double>(boundary) / 1e6);
}

} // namespace kit
