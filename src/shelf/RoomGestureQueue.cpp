/*
 * Collects gestures in arrival order until they are taken together, comparing each only with the
 * newest, so A, B, A stays three entries.
 */
#include "shelf/RoomGestureQueue.h"

#include <utility>

namespace vidar {

void RoomGestureQueue::enqueue(int64_t member, PingGesture gesture)
{
    const Entry entry { .member = member, .gesture = gesture };
    if (!m_entries.empty() && m_entries.back() == entry)
        return;
    const bool full = m_entries.size() >= limit;
    m_entries.push_back(entry);
    if (full)
        m_entries.erase(m_entries.begin());
}

std::vector<RoomGestureQueue::Entry> RoomGestureQueue::take()
{
    return std::exchange(m_entries, {});
}

} // namespace vidar
