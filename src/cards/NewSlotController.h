#pragma once

#include "core/Uuid.h"
#include "model/Date.h"
#include "model/HistoryEntry.h"

#include <cstdint>
#include <optional>

namespace vidar {

// The model behind the shelf's temporary new-slot card: at most one event about someone who is not
// on the shelf, and an epoch that moves on every change. It draws and schedules nothing; delayed
// work for the new slot captures the epoch when it is scheduled and acts only if it is still the
// same when it runs. Owned by the shelf scene for its whole life. Main thread only.
class NewSlotController {
public:
    // What the new slot shows. Every field takes part in equality.
    struct Event {
        int64_t friendIndex;
        core::Uuid friendUserId;
        std::optional<core::Uuid> eventId;
        HistoryEntry::Kind kind;
        Date at;

        bool operator==(const Event&) const = default;
    };

    // Why the event leaves; the controller treats every reason alike, callers pick how the card
    // leaves by it.
    enum class DismissReason {
        read,
        overflow,
        friendGone,
        enteredCircle,
        compact,
    };

    const std::optional<Event>& current() const { return m_current; }
    int64_t epoch() const { return m_epoch; }

    // Makes the event current and returns the one it replaced. The epoch always moves on, also
    // when the event equals the one shown.
    std::optional<Event> present(Event event);
    // Clears the current event and returns it; with none current nothing changes.
    std::optional<Event> dismiss(DismissReason reason);
    // Whether the current event is about that person.
    bool shows(const core::Uuid& friendUserId) const;

private:
    std::optional<Event> m_current;
    int64_t m_epoch { 0 };
};

} // namespace vidar
