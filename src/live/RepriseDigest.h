#pragma once

#include "core/Uuid.h"
#include "live/DurableEvent.h"

#include <cstdint>
#include <set>
#include <vector>

namespace vidar {

// The touches a friend sent while the owner was away from the machine, for the short reprise played when
// the owner returns: the newest few are played again on their cards, the rest only counted. A plain value
// kept and changed by the inbox dispatcher on the main thread.
struct RepriseDigest {
    // What a drain hands back: the events to play, oldest first, and how many more were collected.
    struct Drained {
        std::vector<DurableEvent> replay;
        int64_t collapsed { 0 };
        bool operator==(const Drained&) const = default;
    };

    static constexpr int64_t kReplayMax = 3;
    static constexpr int64_t kCap = 50;

    // Takes an unread reaction, gesture or bubble once per event id; everything else, and an event the owner
    // has read elsewhere, is ignored. Keeps only the newest `cap` events, but counts and remembers every one.
    void collect(const DurableEvent&);
    // The last `replayMax` events and the count of the others; the digest is empty afterwards and forgets
    // which ids it has seen.
    Drained drain();

    bool operator==(const RepriseDigest&) const = default;

    std::vector<DurableEvent> missed {};
    // Every id collected since the last drain, also those the cap pushed out of `missed`.
    std::set<core::Uuid> seen {};
    int64_t totalCollected { 0 };
    int64_t replayMax { kReplayMax };
    int64_t cap { kCap };
};

} // namespace vidar
