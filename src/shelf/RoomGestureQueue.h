#pragma once

#include "model/PingGesture.h"

#include <cstdint>
#include <vector>

namespace vidar {

// Members' gestures that reached the owner's room while the owner could not see it (away from the
// machine, compact mode, the shelf hidden), kept to be played when the room is in view again: the
// oldest first, at most six, never the same member's same gesture twice in a row. Owned by the shelf
// scene; main thread only.
class RoomGestureQueue {
public:
    static constexpr size_t limit = 6;

    struct Entry {
        int64_t member;
        PingGesture gesture;

        bool operator==(const Entry&) const = default;
    };

    // Queues a gesture; a repeat of the last entry is dropped, and a seventh pushes out the oldest.
    void enqueue(int64_t member, PingGesture gesture);
    // Hands over the whole queue and leaves it empty.
    std::vector<Entry> take();
    void clear() { m_entries.clear(); }
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

} // namespace vidar
