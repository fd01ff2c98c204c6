/*
 * Holds touches between drains: collect counts each new id and keeps the event, while drain takes
 * the replay from the newest end and resets the digest.
 */
#include "live/RepriseDigest.h"

#include <algorithm>

namespace vidar {

void RepriseDigest::collect(const DurableEvent& event)
{
    if (event.readAt)
        return;
    const auto& payload = event.payload;
    if (!payload.is<DurableEvent::Payload::Reaction>() && !payload.is<DurableEvent::Payload::Gesture>()
        && !payload.is<DurableEvent::Payload::Bubble>())
        return;
    if (!seen.insert(event.id).second)
        return;
    ++totalCollected;
    missed.push_back(event);
    // A negative cap counts as zero: events are then counted but none is kept.
    const auto keep = static_cast<size_t>(std::max<int64_t>(cap, 0));
    if (missed.size() > keep)
        missed.erase(missed.begin(), missed.begin() + static_cast<std::ptrdiff_t>(missed.size() - keep));
}

RepriseDigest::Drained RepriseDigest::drain()
{
    const auto count = std::min(missed.size(), static_cast<size_t>(std::max<int64_t>(replayMax, 0)));
    Drained drained {
        .replay = std::vector<DurableEvent>(missed.end() - static_cast<std::ptrdiff_t>(count), missed.end()),
    };
    // Taken from the total, since the cap may have dropped events: 60 collected, 50 kept and 3
    // replayed give 57.
    drained.collapsed = totalCollected - static_cast<int64_t>(drained.replay.size());
    missed.clear();
    seen.clear();
    totalCollected = 0;
    return drained;
}

} // namespace vidar
