#pragma once

#include "core/LogSink.h"
#include "core/StoredFile.h"
#include "core/Uuid.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

namespace vidar {

// Which shelf slot each friend of the owner's circle sits in. The server lists the circle in its own order
// and may reorder it at will; the map keeps every friend in the slot it has for as long as the friend stays
// among the first shelf-size members, and gives a newcomer the lowest free slot, so heads never jump between
// cards. Every live coordinator turns slots into user ids and back through it.
//
// The assignment survives restarts in identity.json: {"slots": [UUID or null, ...]}, one element per slot,
// upper-case UUIDs, written whole, atomically and owner-only (0600) after each change; nothing else writes
// it. Like every stored file: temporary files of interrupted saves go at the start; a file that does not
// read whole (not JSON, too deep, a friend seated twice, elements that are no ids) keeps the seats that
// read and is first copied aside; something that is not a regular file is never read nor written over;
// each case, and a write that fails, leaves one line. One per live transport, shared by the coordinators;
// main thread only.
class IdentityMap final {
public:
    // `capacity` is the shelf size (a negative one counts as 0); without a storage location the map lives in
    // memory only. Loading never writes.
    IdentityMap(int64_t capacity, std::optional<std::filesystem::path> storageURL,
        core::LogSink log = core::LogSink::standardOutput());

    // identity.json in the live mode's folder under the data home ($XDG_DATA_HOME or ~/.local/share, then
    // "Vidar/live", created): the folder sign-out clears. Nothing when no data home is known.
    static std::optional<std::filesystem::path> defaultStorageURL();
    static std::optional<std::filesystem::path> defaultStorageURL(
        const std::optional<std::filesystem::path>& dataHome);

    // Seats the first `capacity` distinct members of the circle: members that left that top free their
    // slots first, then newcomers take the lowest free slots in circle order, and members already seated
    // stay. Returns whether any slot changed; a change is saved (unless persistence is off).
    bool reconcile(const std::vector<core::Uuid>& circle);

    int64_t capacity() const { return m_capacity; }
    std::set<int64_t> occupiedSlots() const;
    // None for an index outside the shelf or a free slot.
    std::optional<core::Uuid> uuid(int64_t slot) const;
    // The lowest slot holding the friend; none off the shelf.
    std::optional<int64_t> slot(const core::Uuid& friendId) const;
    const std::vector<std::optional<core::Uuid>>& slots() const { return m_slots; }

    // Set by sign-out: later changes stay in memory and the file is never written again.
    bool persistenceOff() const { return m_persistenceOff; }
    void setPersistenceOff(bool off) { m_persistenceOff = off; }

private:
    void load();
    // The slots a file's text holds, as far as they read; `problem` says what kept the rest from reading.
    std::vector<std::optional<core::Uuid>> read(const std::string& text, std::string& problem) const;
    void save();

    std::vector<std::optional<core::Uuid>> m_slots;
    int64_t m_capacity;
    std::optional<std::filesystem::path> m_storageURL;
    std::optional<core::StoredFile> m_file;
    bool m_persistenceOff { false };
};

} // namespace vidar
