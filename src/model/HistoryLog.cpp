/*
 * Holds a time-ordered list of history entries and mirrors it to a JSON array on disk. create
 * builds the log and loads the file; after that append, the read markers and the other changes to
 * m_entries call scheduleSave, which marks the log unsaved and starts the debounced saveNow. The
 * read markers go through applyRead, which marks first and calls the callbacks last, so they see
 * the finished state. Stored order matters: queries walk it forwards or backwards, and prune drops
 * from its front. Entries that did not decode wait in m_rejected for the next save.
 */
#include "model/HistoryLog.h"

#include "core/AtomicFile.h"
#include "core/DataFolder.h"
#include "core/StoredJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace vidar {

namespace {

constexpr double kSaveDelay = 1.0;
// Events that keep coming every half second must not keep the save away for good.
constexpr double kLongestSaveWait = 3.0;
// 7 days times 86,400 gives 604,800 seconds, the unit in which dates are subtracted here.
constexpr double kRetentionSeconds = HistoryLog::retentionDays * 86'400.0;

// Light means needing no answer. The light markers and the expiry at load all test this, so an
// actionable entry stays unread through them and needs markRead.
bool isLight(const HistoryEntry& entry)
{
    return !entry.kind.isActionable();
}

bool isUnreadActionable(const HistoryEntry& entry)
{
    return !entry.isRead() && entry.kind.isActionable();
}

// Server-backed, incoming, and neither actionable nor an appearance.
bool isReportable(const HistoryEntry& entry)
{
    return entry.friendUserId && !entry.mine && !entry.kind.isActionable()
        && !entry.kind.is<HistoryEntry::Kind::Appeared>();
}

// Time, then sequence number (none first), then identifier. Comparing the identifiers' bytes
// orders them exactly as their upper-case texts would, hyphens being at the same places.
bool precedes(const HistoryEntry& a, const HistoryEntry& b)
{
    // With equal times, an entry without a number sorts before one numbered 5, and two without
    // numbers fall through to the identifiers. The last step makes the order the same whatever
    // order the entries arrived in.
    if (a.ts != b.ts)
        return a.ts < b.ts;
    const int64_t seqA = a.seq.value_or(std::numeric_limits<int64_t>::min());
    const int64_t seqB = b.seq.value_or(std::numeric_limits<int64_t>::min());
    if (seqA != seqB)
        return seqA < seqB;
    return a.id < b.id;
}

// A value as one line of JSON text; texts with a stray invalid byte are written with U+FFFD.
std::string oneLine(const nlohmann::json& value)
{
    // Without the replace handler, dump throws on text that is not valid UTF-8, and one such entry
    // would end the whole save.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// JSON text as it was written, on one line: outside strings a line break is only white space, and inside
// them it cannot stand unescaped.
std::string oneLine(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return text;
}

} // namespace

std::shared_ptr<HistoryLog> HistoryLog::create(
    std::optional<std::filesystem::path> storageURL, Date now, DateSource clock, core::LogSink lines)
{
    auto log
        = std::make_shared<HistoryLog>(Passkey {}, std::move(storageURL), std::move(clock), std::move(lines));
    // Loading runs before the caller gets the log, so no callback is set yet and pruning or expiry
    // at load is not announced.
    log->load(now);
    return log;
}

HistoryLog::HistoryLog(
    Passkey, std::optional<std::filesystem::path> storageURL, DateSource clock, core::LogSink log)
    : m_storageURL(std::move(storageURL))
    , m_clock(clock ? std::move(clock) : DateSource(systemDate))
    , m_log(std::move(log))
    , m_save(
          kSaveDelay, [this] { saveNow(); }, core::Debouncer::Deadline::afterLastRequest, kLongestSaveWait)
{
}

HistoryLog::~HistoryLog() = default;

std::filesystem::path HistoryLog::rejectedURL(const std::filesystem::path& storageURL)
{
    auto rejected = storageURL;
    rejected += ".rejected";
    return rejected;
}

std::optional<std::filesystem::path> HistoryLog::defaultStorageURL()
{
    return programDataFile("history.json");
}

void HistoryLog::load(Date now)
{
    if (!m_storageURL)
        return;
    // m_file is set even if nothing can be read below, because saveNow needs it to write later.
    // Without a storage path it stays empty and saveNow returns early.
    m_file.emplace(*m_storageURL, "[history]", m_log);
    const auto opened = m_file->open("история начата пустой");
    if (opened.found != core::StoredFile::Found::read)
        return;
    using Shape = core::StoredJson::Shape;
    auto document = core::StoredJson::read(opened.contents);
    if (document.shape == Shape::array) {
        // Entries are read one by one so that a single bad entry costs only itself, and is kept aside.
        m_entries.reserve(document.parts.size());
        // The index counts the elements of the file, rejected ones included, so the path "Index 3"
        // names the fourth element as it stands on disk. Nothing is sorted here: entries keep the
        // file's order until the next append.
        for (size_t index = 0; index < document.parts.size(); ++index) {
            auto& part = document.parts[index];
            if (!part.value) {
                // Nested deeper than an entry can be: never made a value, kept as written.
                m_rejected.push_back(oneLine(std::move(part.text)));
                continue;
            }
            auto entry = HistoryEntry::fromJson(*part.value, { "Index " + std::to_string(index) });
            if (entry)
                m_entries.push_back(std::move(*entry));
            else
                m_rejected.push_back(oneLine(*part.value));
        }
    }
    // This can hold for an array too, whose readable entries were taken above. It comes after the
    // loop so that the message can give the number of entries read, and it passes on the original
    // contents, not the decoded ones.
    if (document.damaged(Shape::array))
        m_file->setAside(opened.contents, document.describe(Shape::array),
            "прочитано записей: " + std::to_string(m_entries.size()));
    // Neither step schedules a save, so what they change reaches the file with the next save made
    // for another reason.
    prune(now);
    expireOldLight(now);
}

std::vector<HistoryEntry> HistoryLog::unread() const
{
    std::vector<HistoryEntry> result;
    std::copy_if(m_entries.begin(), m_entries.end(), std::back_inserter(result),
        [](const HistoryEntry& entry) { return !entry.isRead(); });
    return result;
}

size_t HistoryLog::unreadCount() const
{
    return std::count_if(
        m_entries.begin(), m_entries.end(), [](const HistoryEntry& entry) { return !entry.isRead(); });
}

size_t HistoryLog::unreadLoudCount() const
{
    return std::count_if(m_entries.begin(), m_entries.end(),
        [](const HistoryEntry& entry) { return !entry.isRead() && !entry.kind.isAmbient(); });
}

size_t HistoryLog::unreadActionableCount() const
{
    return std::count_if(m_entries.begin(), m_entries.end(), isUnreadActionable);
}

std::vector<HistoryEntry> HistoryLog::unread(int64_t slot) const
{
    std::vector<HistoryEntry> result;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (!it->isRead() && it->friendIndex == slot)
            result.push_back(*it);
    }
    return result;
}

std::vector<HistoryEntry> HistoryLog::unread(const std::set<int64_t>& outside) const
{
    using Kind = HistoryEntry::Kind;
    std::vector<HistoryEntry> result;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it) {
        if (it->isRead() || it->mine || outside.contains(it->friendIndex))
            continue;
        if (it->kind.is<Kind::FriendRequest>() || it->kind.is<Kind::FriendJoined>()
            || it->kind.is<Kind::Appeared>())
            continue;
        result.push_back(*it);
    }
    return result;
}

size_t HistoryLog::unreadCount(const std::set<int64_t>& outside) const
{
    // Counting the list itself keeps the number and the entries shown under the same rules, at the
    // cost of copying them.
    return unread(outside).size();
}

std::optional<HistoryEntry> HistoryLog::entry(const core::Uuid& id) const
{
    auto found = std::find_if(
        m_entries.begin(), m_entries.end(), [&](const HistoryEntry& entry) { return entry.id == id; });
    if (found == m_entries.end())
        return std::nullopt;
    return *found;
}

std::vector<HistoryLog::Gift> HistoryLog::unperformedGestures(int64_t slot, double maxAge, Date now) const
{
    std::vector<Gift> gifts;
    for (const auto& entry : m_entries) {
        if (entry.isRead() || entry.friendIndex != slot)
            continue;
        // An age of exactly maxAge still counts. With 86,400, a gesture 86,400 seconds old is a
        // gift and one 86,401 seconds old is not.
        if (entry.performed || entry.mine || !entry.gestureRaw || now - entry.ts > maxAge)
            continue;
        gifts.push_back({ entry.id, *entry.gestureRaw });
    }
    return gifts;
}

HistoryEntry HistoryLog::append(HistoryEntry entry)
{
    if (auto stored = this->entry(entry.id))
        return *stored;
    // A callback may release the last outside owner of the log; this reference keeps it alive
    // until the method returns. It needs the log to be owned by a shared_ptr, as create ensures.
    auto self = shared_from_this();
    m_entries.push_back(entry);
    std::stable_sort(m_entries.begin(), m_entries.end(), precedes);
    // Pruning can drop the entry just added, for instance a read one dated eight days back. The
    // method therefore returns its own copy instead of looking the entry up again, and an unread
    // one is announced either way.
    prune(m_clock());
    scheduleSave();
    if (!entry.isRead())
        notifyUnreadChange();
    return entry;
}

// Calls `selects` for unread entries only, so a second call with the same filter marks nothing,
// saves nothing and returns false. The callbacks run after the loop because they may change
// m_entries, which would invalidate the iteration.
bool HistoryLog::applyRead(Date now, const std::function<bool(const HistoryEntry&)>& selects)
{
    auto self = shared_from_this();
    std::vector<core::Uuid> reported;
    bool marked = false;
    for (auto& entry : m_entries) {
        if (entry.isRead() || !selects(entry))
            continue;
        // The identifiers are collected as copies, so the report stays valid even if
        // onUnreadChange removes entries before it is delivered.
        if (isReportable(entry))
            reported.push_back(entry.id);
        entry.readAt = now;
        marked = true;
    }
    if (marked) {
        scheduleSave();
        notifyUnreadChange();
    }
    if (!reported.empty()) {
        if (auto callback = onDurableRead)
            callback(reported);
    }
    return marked;
}

bool HistoryLog::markLightRead(Date now)
{
    return applyRead(now, isLight);
}

void HistoryLog::markLightRead(int64_t slot, Date now)
{
    applyRead(now, [&](const HistoryEntry& entry) { return isLight(entry) && entry.friendIndex == slot; });
}

void HistoryLog::markLightRead(const std::set<core::Uuid>& ids, Date now)
{
    if (ids.empty())
        return;
    applyRead(now, [&](const HistoryEntry& entry) { return isLight(entry) && ids.contains(entry.id); });
}

void HistoryLog::markLightReadKeepingGifts(int64_t slot, Date now)
{
    // The gifts are gathered before anything is marked, since a gesture already read no longer
    // counts as one. Light gestures outside the window, or already performed, are marked with the
    // rest.
    std::set<core::Uuid> kept;
    for (const auto& gift : unperformedGestures(slot, lightRestoreWindow, now))
        kept.insert(gift.id);
    applyRead(now, [&](const HistoryEntry& entry) {
        return isLight(entry) && entry.friendIndex == slot && !kept.contains(entry.id);
    });
}

void HistoryLog::markRead(const core::Uuid& id, Date now)
{
    applyRead(now, [&](const HistoryEntry& entry) { return entry.id == id; });
}

void HistoryLog::collapsePreviousStatus(
    const core::Uuid& incoming, std::optional<core::Uuid> friendUserId, std::optional<int64_t> slot)
{
    applyRead(m_clock(), [&](const HistoryEntry& entry) {
        // The incoming status may already be in the log, so it is left out by its identifier and
        // stays unread.
        if (!entry.kind.isAmbient() || entry.mine || entry.id == incoming)
            return false;
        // When both identifiers are known they alone decide: a different user in the same slot is
        // not matched. The slot is compared only if one of them is missing, and without a slot
        // nothing matches.
        if (friendUserId && entry.friendUserId)
            return *entry.friendUserId == *friendUserId;
        return slot && entry.friendIndex == *slot;
    });
}

void HistoryLog::markPerformed(const std::set<core::Uuid>& ids)
{
    if (ids.empty())
        return;
    bool changed = false;
    for (auto& entry : m_entries) {
        if (!entry.performed && ids.contains(entry.id)) {
            entry.performed = true;
            changed = true;
        }
    }
    if (changed)
        scheduleSave();
}

void HistoryLog::markPerformed(const core::Uuid& id)
{
    markPerformed(std::set<core::Uuid> { id });
}

void HistoryLog::updateRoom(const core::Uuid& id, std::vector<std::string> names,
    std::vector<int64_t> members, std::optional<int64_t> minutes)
{
    using Room = HistoryEntry::Kind::Room;
    auto found = std::find_if(
        m_entries.begin(), m_entries.end(), [&](const HistoryEntry& entry) { return entry.id == id; });
    if (found == m_entries.end())
        return;
    const auto* room = found->kind.as<Room>();
    // A room with a length is over; its record is final.
    if (!room || room->minutes)
        return;
    // The new Room is built in full, topic copied, before the assignment replaces the value `room`
    // points into; `room` must not be used afterwards. Passing no minutes leaves the room open for
    // further updates, while any value closes it.
    found->kind = Room { room->topic, std::move(members), std::move(names), minutes };
    scheduleSave();
}

void HistoryLog::remove(const core::Uuid& id)
{
    auto found = std::find_if(
        m_entries.begin(), m_entries.end(), [&](const HistoryEntry& entry) { return entry.id == id; });
    if (found == m_entries.end())
        return;
    m_entries.erase(found);
    scheduleSave();
}

void HistoryLog::prune(Date now)
{
    const Date cutoff = now - kRetentionSeconds;
    // The comparison is strict, so an entry exactly seven days old stays.
    std::erase_if(m_entries,
        [&](const HistoryEntry& entry) { return entry.ts < cutoff && !isUnreadActionable(entry); });
    if (m_entries.size() <= static_cast<size_t>(cap))
        return;
    // Oldest first, but an entry that still needs an answer is never dropped for room.
    size_t excess = m_entries.size() - cap;
    std::vector<HistoryEntry> kept;
    kept.reserve(cap);
    for (auto& entry : m_entries) {
        if (excess > 0 && !isUnreadActionable(entry)) {
            --excess;
            continue;
        }
        kept.push_back(std::move(entry));
    }
    m_entries = std::move(kept);
}

void HistoryLog::expireOldLight(Date now)
{
    const Date cutoff = now - lightRestoreWindow;
    for (auto& entry : m_entries) {
        // The border matches unperformedGestures: an entry exactly one day old stays unread in
        // both. The entry's own time serves as its read time, and no callback or read report
        // follows.
        if (!entry.isRead() && isLight(entry) && entry.ts < cutoff)
            entry.readAt = entry.ts;
    }
}

void HistoryLog::notifyUnreadChange()
{
    // A copy, so that a callback replacing itself does not destroy the function it runs in.
    if (auto callback = onUnreadChange)
        callback();
}

void HistoryLog::scheduleSave()
{
    if (!m_storageURL || m_persistenceOff)
        return;
    // Set only when the log keeps a file, so a log held in memory alone always answers true in
    // saveIfPending.
    m_unsaved = true;
    m_save.schedule();
}

void HistoryLog::saveNow()
{
    // The write below covers whatever the timer was waiting for, so a pending one is dropped even
    // if this call came directly.
    m_save.cancel();
    if (!m_file || m_persistenceOff || !m_file->isWritable())
        return;
    std::string text = "[";
    for (const auto& entry : m_entries) {
        // A length above 1 means something already follows the bracket. The same test serves the
        // second loop, so commas come out right when there are no decoded entries; with nothing at
        // all the text is "[]".
        if (text.size() > 1)
            text += ',';
        // Names and texts come from other people; a stray invalid byte must not stop the save.
        text += oneLine(entry.toJson());
    }
    // This save drops the entries that did not decode from the file: they go beside it first.
    if (!setRejectedAside()) {
        for (const auto& rejected : m_rejected) {
            if (text.size() > 1)
                text += ',';
            text += rejected;
        }
    }
    text += ']';
    // After a failed write the flag stays set, so saveIfPending tries again and returns false
    // until a write succeeds.
    if (m_file->write(text))
        m_unsaved = false;
}

bool HistoryLog::saveIfPending()
{
    if (m_unsaved)
        saveNow();
    return !m_unsaved;
}

bool HistoryLog::setRejectedAside()
{
    if (m_rejected.empty())
        return true;
    std::string lines;
    for (const auto& rejected : m_rejected) {
        lines += rejected;
        // Each record ends with a line break, so a later append starts on a line of its own.
        lines += '\n';
    }
    const auto aside = rejectedURL(*m_storageURL);
    if (auto appended = core::AtomicFile::append(aside, lines); !appended) {
        m_log("[history] не удалось отложить нечитаемые записи в " + aside.string() + ": "
            + appended.error().message() + " — они остаются в " + m_storageURL->filename().string());
        return false;
    }
    m_log("[history] нечитаемых записей: " + std::to_string(m_rejected.size()) + ", отложены в "
        + aside.string());
    // Cleared only after the append succeeded; otherwise the next save would add the same records
    // again.
    m_rejected.clear();
    return true;
}

void HistoryLog::stopPersisting()
{
    m_save.cancel();
    // Both scheduleSave and saveNow test this flag, so even a direct saveNow writes nothing from
    // here on. A change still pending stays marked unsaved.
    m_persistenceOff = true;
}

} // namespace vidar
