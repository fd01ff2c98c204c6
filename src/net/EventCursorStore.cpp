/*
 * Holds one sequence number in memory and mirrors it to a small JSON file. The constructor loads
 * it, admit and reset change it and ask the debouncer for a save, and write, reached from the
 * debouncer or from flush, consults the gate, replaces the file and then tells onWritten. Without
 * a path, or after stopPersisting, only the number in memory changes.
 */
#include "net/EventCursorStore.h"

#include "core/AtomicFile.h"
#include "core/JsonReader.h"
#include "net/BackendConfig.h"
#include "net/Files.h"
#include "wire/WireCoding.h"

namespace vidar {

std::shared_ptr<EventCursorStore> EventCursorStore::create(
    std::optional<std::filesystem::path> url, core::LogSink log)
{
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<EventCursorStore>(new EventCursorStore(std::move(url), std::move(log)));
}

EventCursorStore::EventCursorStore(std::optional<std::filesystem::path> url, core::LogSink log)
    : m_url(std::move(url))
    , m_log(std::move(log))
    , m_save(
          kSaveDelay, [this] { write(); }, core::Debouncer::Deadline::afterLastRequest, kLongestSaveWait)
{
    if (!m_url)
        return;
    core::AtomicFile::removeStaleTemporaries(*m_url);
    auto bytes = files::readWhole(*m_url);
    if (!bytes)
        return;
    auto json = parseJSONText(*bytes);
    if (!json)
        return;
    core::JsonReader reader(*json);
    const auto stored = reader.required<std::int64_t>("appliedSeq");
    if (!reader.failed())
        m_appliedSeq = std::max<std::int64_t>(0, stored);
}

std::optional<std::filesystem::path> EventCursorStore::defaultStorageURL()
{
    BackendConfig config
        = BackendConfig::fromEnvironment(BackendConfig::processEnvironment(), core::LogSink {});
    if (!config.dataHome)
        return std::nullopt;
    const auto directory = *config.dataHome / "Vidar";
    files::createPrivateDirectories(directory);
    return directory / "inbox-cursor.json";
}

bool EventCursorStore::admit(std::int64_t seq)
{
    // An equal number counts as a repeat. With the cursor at 7, 7 is refused and 9 accepted, after
    // which a late 8 is refused too.
    if (seq <= m_appliedSeq)
        return false;
    m_appliedSeq = seq;
    scheduleSave();
    return true;
}

void EventCursorStore::reset(std::int64_t seq)
{
    m_appliedSeq = std::max<std::int64_t>(0, seq);
    scheduleSave();
}

void EventCursorStore::scheduleSave()
{
    if (!m_url || m_persistenceOff)
        return;
    m_save.schedule();
}

void EventCursorStore::write()
{
    if (!m_url || m_persistenceOff)
        return;
    if (m_writeGate && !m_writeGate()) {
        if (!m_gateLogged)
            m_log("[inbox] курсор не сохранён: история событий ещё не на диске");
        // Never cleared, so a gate that keeps refusing logs once per store, not once per attempt.
        m_gateLogged = true;
        return;
    }
    nlohmann::json json = nlohmann::json::object();
    json["appliedSeq"] = m_appliedSeq;
    if (auto written = core::AtomicFile::write(*m_url, dumpJSON(json), std::filesystem::perms(0600));
        !written) {
        m_log("[inbox] не удалось сохранить курсор в " + m_url->string() + ": " + written.error().message());
        // Leaves before onWritten, which must not hear of a cursor that did not reach the disk.
        return;
    }
    // Called through a copy, so the handler may reassign onWritten while it runs.
    if (auto callback = onWritten)
        callback(m_appliedSeq);
}

void EventCursorStore::flush()
{
    // Cancelled first, or the pending timer would write the same cursor again.
    m_save.cancel();
    write();
}

void EventCursorStore::stopPersisting()
{
    m_save.cancel();
    m_persistenceOff = true;
}

} // namespace vidar
