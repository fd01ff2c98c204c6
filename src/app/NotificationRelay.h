#pragma once

#include "model/HistoryEntry.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vidar {

// One notification as the relay builds it.
struct NotificationNote {
    // A newer note with the same identifier replaces the earlier one.
    std::string id {};
    // Groups one friend's notes.
    std::string thread {};
    std::string title {};
    std::string body {};
    bool sound { false };
    // A click on it opens the history panel.
    bool opensHistory { false };

    bool operator==(const NotificationNote&) const = default;
};

// Where the relay's notes go: the desktop's notifications in the program, a recorder in tests.
class NotificationSink {
public:
    virtual ~NotificationSink() = default;
    // Asks the desktop for permission, once per process.
    virtual void authorizeIfNeeded() = 0;
    virtual void post(const NotificationNote& note) = 0;
};

// Turns the friends' new history entries into desktop notifications while the owner cannot see the
// shelf, has notifications on and is not in a silent mode. Owned by the application; the shelf hands it
// every new entry. Main thread only.
class NotificationRelay {
public:
    using Note = NotificationNote;
    using Condition = std::function<bool()>;

    NotificationRelay(std::unique_ptr<NotificationSink> sink, Condition enabled, Condition shelfIsVisible,
        Condition silent);

    // The note of an entry; none for the owner's own entries and for the quiet kinds.
    static std::optional<Note> note(const HistoryEntry&);

    // Asks the conditions in order (each only when the earlier passed), then asks for permission at the
    // first note due and posts without waiting for the answer.
    void entryAdded(const HistoryEntry&);

    NotificationSink& sink() { return *m_sink; }

private:
    static std::string thread(const HistoryEntry&);

    std::unique_ptr<NotificationSink> m_sink;
    Condition m_enabled;
    Condition m_shelfIsVisible;
    Condition m_silent;
};

} // namespace vidar
