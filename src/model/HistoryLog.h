#pragma once

#include "core/Debouncer.h"
#include "core/LogSink.h"
#include "core/StoredFile.h"
#include "core/Uuid.h"
#include "model/Date.h"
#include "model/HistoryEntry.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vidar {

// The owner's social history: keeps the entries in order, answers the unread questions of the
// shelf, marks entries read by fixed rules, reports which server-backed entries were just read,
// drops entries that are too old or too many, and keeps history.json in step with a debounced,
// atomic save (1 s after the last change). One log lives for the life of the process, shared by
// the application shell, the shelf and the live side. Main thread only.
class HistoryLog : public std::enable_shared_from_this<HistoryLog> {
    struct Passkey { };

public:
    // Entries older than this many days are dropped, unless they are unread and need an answer.
    static constexpr int retentionDays = 7;
    static constexpr int cap = 400;
    // Unread light entries older than this are read at their own time on load; incoming gestures
    // younger than this stay unread as gifts still to be played.
    static constexpr double lightRestoreWindow = 86'400;

    // A received gesture not yet played on the friend's card.
    struct Gift {
        core::Uuid id;
        std::string raw;
        bool operator==(const Gift&) const = default;
    };

    // Loads the file when there is one (`now` is the reference time of the pruning and expiry done
    // at load); without a file the log lives in memory only. `clock` gives the current date where
    // an operation needs one of its own (append's pruning, the status collapse).
    //
    // An entry of the file that does not decode is never lost: the first save after the load appends it,
    // as one line of JSON, to the file beside it named like it plus ".rejected" (see rejectedURL), and
    // while that fails the save carries it through unchanged. An entry nested deeper than any entry can be
    // is kept the same way, as the text it was written as. A file that cannot be read whole (cut short,
    // damaged, not UTF-8, not an array) gives every entry that still reads, and is copied beside itself
    // before the first save replaces it (see core::StoredFile); when that copy or the file itself cannot
    // be read or written, the log is never saved in this run. A failed save, every entry set aside and
    // every damaged file leave one line in `log`.
    static std::shared_ptr<HistoryLog> create(std::optional<std::filesystem::path> storageURL, Date now,
        DateSource clock = systemDate, core::LogSink log = core::LogSink::standardOutput());
    HistoryLog(Passkey, std::optional<std::filesystem::path> storageURL, DateSource clock, core::LogSink log);
    ~HistoryLog();

    // history.json in the folder "Vidar" of the user's data directory ($XDG_DATA_HOME, else
    // ~/.local/share), which is created owner-only if missing (a failure to create it is ignored);
    // none when there is no data directory at all.
    static std::optional<std::filesystem::path> defaultStorageURL();

    const std::optional<std::filesystem::path>& storageURL() const { return m_storageURL; }
    // Where entries that do not decode are kept: the storage file's name plus ".rejected".
    static std::filesystem::path rejectedURL(const std::filesystem::path& storageURL);

    // Queries: no side effects.
    const std::vector<HistoryEntry>& entries() const { return m_entries; }
    // Unread entries, oldest first.
    std::vector<HistoryEntry> unread() const;
    size_t unreadCount() const;
    // Unread entries that are not status changes.
    size_t unreadLoudCount() const;
    size_t unreadActionableCount() const;
    // Unread entries of one friend slot, newest first, whoever sent them.
    std::vector<HistoryEntry> unread(int64_t slot) const;
    // Unread incoming entries of people outside the given slots (friend requests, new friends and
    // appearances excepted), newest first: what happened with people who are not on the shelf.
    std::vector<HistoryEntry> unread(const std::set<int64_t>& outside) const;
    size_t unreadCount(const std::set<int64_t>& outside) const;
    std::optional<HistoryEntry> entry(const core::Uuid& id) const;
    // The gifts of a friend slot, oldest first: unread incoming gestures not yet performed, with a
    // raw gesture, at most `maxAge` seconds old.
    std::vector<Gift> unperformedGestures(int64_t slot, double maxAge, Date now) const;

    // Adds the entry unless its id is already stored (then returns the stored one and does
    // nothing else); sorts, prunes, schedules a save and, for an unread entry, calls onUnreadChange.
    HistoryEntry append(HistoryEntry);
    // Read markers. Each marks unread entries only, at `now`; when anything was marked it schedules
    // a save, calls onUnreadChange, then onDurableRead with the reportable ids (server-backed,
    // incoming, neither actionable nor an appearance) in stored order.
    bool markLightRead(Date now);
    void markLightRead(int64_t slot, Date now);
    // An empty set does nothing at all.
    void markLightRead(const std::set<core::Uuid>& ids, Date now);
    // Like markLightRead(slot, now) but keeps the slot's gifts of the last day unread.
    void markLightReadKeepingGifts(int64_t slot, Date now);
    // Any kind, actionable ones included.
    void markRead(const core::Uuid& id, Date now);
    // Marks a friend's earlier unread incoming status changes read at the current time when the
    // status change `incoming` arrives; the friend is matched by user id when both sides have one,
    // else by slot.
    void collapsePreviousStatus(
        const core::Uuid& incoming, std::optional<core::Uuid> friendUserId, std::optional<int64_t> slot);
    // Sets `performed`; read state untouched, no callback.
    void markPerformed(const std::set<core::Uuid>& ids);
    void markPerformed(const core::Uuid& id);
    // Rewrites the members, names and length of a room that is still open (no minutes yet).
    void updateRoom(const core::Uuid& id, std::vector<std::string> names, std::vector<int64_t> members,
        std::optional<int64_t> minutes);
    // Removes the first entry with that id; calls nothing, callers refresh their counts.
    void remove(const core::Uuid& id);
    // Drops entries older than the retention (unless unread and actionable), then the oldest
    // beyond the cap (skipping unread actionable ones). Neither saves nor calls back.
    void prune(Date now);

    // Cancels a pending save and writes the file at once (the live side calls it on quit).
    void saveNow();
    // Writes at once when a change has not reached the file yet. True when the file holds every entry
    // (or the log keeps no file): the inbox cursor may then move on disk past the events recorded here.
    bool saveIfPending();
    // Cancels a pending save and never writes again (sign-out, before the state files go).
    void stopPersisting();

    std::function<void()> onUnreadChange;
    std::function<void(const std::vector<core::Uuid>&)> onDurableRead;

private:
    void load(Date now);
    void expireOldLight(Date now);
    bool applyRead(Date now, const std::function<bool(const HistoryEntry&)>& selects);
    void scheduleSave();
    // Appends the entries that did not decode to the rejected file; false when that failed.
    bool setRejectedAside();
    void notifyUnreadChange();

    std::vector<HistoryEntry> m_entries;
    std::optional<std::filesystem::path> m_storageURL;
    DateSource m_clock;
    core::LogSink m_log;
    // The file, when there is one.
    std::optional<core::StoredFile> m_file;
    // Entries of the loaded file that did not decode, each as one line of JSON text, until they are set
    // aside.
    std::vector<std::string> m_rejected;
    core::Debouncer m_save;
    // A change the file does not hold yet (also after a write that failed).
    bool m_unsaved { false };
    bool m_persistenceOff { false };
};

} // namespace vidar
