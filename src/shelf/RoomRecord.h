#pragma once

#include "core/Uuid.h"
#include "model/Date.h"
#include "model/HistoryEntry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vidar {

class HistoryLog;

// The one open "room" history entry of the session the owner is in: written when the session starts,
// grown as people are seen in it and completed with its minutes when it ends, so that a restart in the
// middle of a room continues the same entry instead of writing a second one. Owned by the shelf scene;
// main thread only.
class RoomRecord {
public:
    // An open entry within this many seconds of a session's start is the same session.
    static constexpr double continuation = 120;

    struct Open {
        core::Uuid id;
        // Everybody seen in the session in order of first sighting; the owner first.
        std::vector<int64_t> seen;

        bool operator==(const Open&) const = default;
    };

    struct Begin {
        int64_t owner;
        std::optional<std::string> topic;
        std::vector<int64_t> members;
        std::optional<Date> startedAt;
        Date now;
    };

    // Display names of friend indices, the owner's "ты" first.
    using Names = std::function<std::vector<std::string>(const std::vector<int64_t>&)>;
    // Gives a new entry the identity it is written under (a pending inbox event's, else its own).
    using Stamp = std::function<HistoryEntry(HistoryEntry)>;

    enum class Began {
        continued,
        written,
    };

    // Starts the record of a session: continues the newest open room entry when it is the same room
    // (the same topic, everybody the session starts with already among its members) and the session's
    // start lies within 120 s of that entry's time (its members join the seen list), else writes a new
    // entry read at once. An open record is replaced without being finished.
    Began begin(HistoryLog& log, const Begin& begin, const Names& names, const Stamp& stamp);
    // Somebody was seen in the session; false when there is no record or they were seen already.
    bool note(HistoryLog& log, int64_t index, const Names& names);
    // Ends the record: the whole minutes since the start are written, and an empty room closed within a
    // minute is removed, unless its entry already holds minutes or guests. Nothing without a record.
    void finish(HistoryLog& log, std::optional<Date> startedAt, Date now, const Names& names);

    const std::optional<Open>& open() const { return m_open; }

private:
    void rewrite(HistoryLog& log, const Names& names, std::optional<int64_t> minutes) const;

    std::optional<Open> m_open;
};

} // namespace vidar
