#pragma once

#include "core/Debouncer.h"
#include "core/LogSink.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace vidar {

// The highest inbox sequence number already applied, so that no event is applied twice, also across
// restarts, and so that the realtime channel can say where to resume. Persisted as inbox-cursor.json
// ({"appliedSeq": n}) 1.0 s after the last change, and at the latest 3 s after the first unsaved one. The
// cursor on disk may never pass an event whose effect is not on disk too, or a crash between the two saves
// would lose that event for good (the server sends nothing below the cursor again): the write gate is asked
// first. Main thread only; its delayed save runs on the main queue and goes with the store, so releasing
// the store without flush() loses the last changes.
class EventCursorStore final : public std::enable_shared_from_this<EventCursorStore> {
public:
    static constexpr double kSaveDelay = 1.0;
    static constexpr double kLongestSaveWait = 3.0;

    // Loads the cursor; a missing, corrupt or negative value starts at 0, and temporary files of saves a
    // crash interrupted are removed. A save that fails leaves one line in `log`.
    static std::shared_ptr<EventCursorStore> create(
        std::optional<std::filesystem::path> url, core::LogSink log = core::LogSink::standardOutput());
    // "inbox-cursor.json" in the mock mode's folder under the data home ($XDG_DATA_HOME or ~/.local/share,
    // then "Vidar"), created; nothing when no data home is known.
    static std::optional<std::filesystem::path> defaultStorageURL();

    std::int64_t cursor() const { return m_appliedSeq; }
    // True, and the cursor moves there, only for a number above the cursor.
    bool admit(std::int64_t seq);
    // Sets the cursor (a negative number gives 0), also backwards.
    void reset(std::int64_t seq);
    // Writes now, dropping the pending save.
    void flush();
    // Ends all writing for good; the cursor goes on working in memory.
    void stopPersisting();
    // Asked before every write: it saves what the events up to the cursor changed, and answers whether
    // that is on disk now. When it is not, the file keeps the cursor it has and the next change tries again.
    void setWriteGate(std::function<bool()> gate) { m_writeGate = std::move(gate); }

    // Right after each write that reached the disk, with the cursor written.
    std::function<void(std::int64_t appliedSeq)> onWritten;

    EventCursorStore(const EventCursorStore&) = delete;
    EventCursorStore& operator=(const EventCursorStore&) = delete;

private:
    EventCursorStore(std::optional<std::filesystem::path> url, core::LogSink log);
    void scheduleSave();
    void write();

    std::int64_t m_appliedSeq { 0 };
    std::optional<std::filesystem::path> m_url;
    core::LogSink m_log;
    core::Debouncer m_save;
    std::function<bool()> m_writeGate;
    bool m_persistenceOff { false };
    bool m_gateLogged { false };
};

} // namespace vidar
