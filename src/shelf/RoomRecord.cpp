#include "shelf/RoomRecord.h"

#include "core/Unicode.h"
#include "model/HistoryLog.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

std::vector<int64_t> withoutOwner(const std::vector<int64_t>& seen, int64_t owner)
{
    std::vector<int64_t> others;
    for (int64_t index : seen) {
        if (index != owner)
            others.push_back(index);
    }
    return others;
}

void addUnseen(std::vector<int64_t>& seen, const std::vector<int64_t>& members)
{
    for (int64_t member : members) {
        if (std::ranges::find(seen, member) == seen.end())
            seen.push_back(member);
    }
}

std::optional<std::string> trimmedTopic(const std::optional<std::string>& topic)
{
    if (!topic)
        return std::nullopt;
    std::string trimmed = core::trimWhitespaceAndNewlines(*topic);
    if (trimmed.empty())
        return std::nullopt;
    return trimmed;
}

// An open entry is the same room when it has the session's topic and already saw everybody the
// session starts with: another room begun within the same two minutes keeps an entry of its own.
bool sameRoom(const HistoryEntry::Kind::Room& room, const std::optional<std::string>& topic,
    const std::vector<int64_t>& members)
{
    return room.topic == topic && std::ranges::all_of(members, [&](int64_t member) {
        return std::ranges::find(room.members, member) != room.members.end();
    });
}

} // namespace

RoomRecord::Began RoomRecord::begin(
    HistoryLog& log, const Begin& begin, const Names& names, const Stamp& stamp)
{
    std::vector<int64_t> seen { begin.owner };
    addUnseen(seen, begin.members);
    const std::optional<std::string> topic = trimmedTopic(begin.topic);

    // Only the newest open room entry is a candidate; an older open one stays as it is.
    const auto& entries = log.entries();
    const auto open = std::find_if(entries.rbegin(), entries.rend(), [](const HistoryEntry& entry) {
        const auto* room = entry.kind.as<HistoryEntry::Kind::Room>();
        return room && !room->minutes;
    });
    if (open != entries.rend() && begin.startedAt && std::abs(open->ts - *begin.startedAt) < continuation
        && sameRoom(*open->kind.as<HistoryEntry::Kind::Room>(), topic, withoutOwner(seen, begin.owner))) {
        addUnseen(seen, open->kind.as<HistoryEntry::Kind::Room>()->members);
        m_open = Open { .id = open->id, .seen = std::move(seen) };
        rewrite(log, names, std::nullopt);
        return Began::continued;
    }

    HistoryEntry entry = stamp(HistoryEntry {
        .id = core::randomUuid(),
        .ts = begin.startedAt.value_or(begin.now),
        .friendIndex = begin.owner,
        .name = "",
        .mine = true,
        .readAt = begin.now,
        .kind = HistoryEntry::Kind::room(topic, withoutOwner(seen, begin.owner), names(seen)),
    });
    m_open = Open { .id = entry.id, .seen = std::move(seen) };
    log.append(std::move(entry));
    return Began::written;
}

bool RoomRecord::note(HistoryLog& log, int64_t index, const Names& names)
{
    if (!m_open || std::ranges::find(m_open->seen, index) != m_open->seen.end())
        return false;
    m_open->seen.push_back(index);
    rewrite(log, names, std::nullopt);
    return true;
}

void RoomRecord::finish(HistoryLog& log, std::optional<Date> startedAt, Date now, const Names& names)
{
    if (!m_open)
        return;
    const double elapsed = std::max(0.0, now - startedAt.value_or(now));
    const auto minutes = static_cast<int64_t>(std::trunc(elapsed / 60));
    // Whoever the stored entry names stays named, and an entry that holds minutes or guests is never
    // removed, whatever this session saw.
    const auto stored = log.entry(m_open->id);
    const auto* room = stored ? stored->kind.as<HistoryEntry::Kind::Room>() : nullptr;
    if (room)
        addUnseen(m_open->seen, room->members);
    const bool holdsSomething = room && (room->minutes || !room->members.empty());
    // The owner alone: an empty room closed within a minute leaves no trace.
    if (minutes == 0 && m_open->seen.size() <= 1 && !holdsSomething)
        log.remove(m_open->id);
    else
        rewrite(log, names, minutes);
    m_open.reset();
}

void RoomRecord::rewrite(HistoryLog& log, const Names& names, std::optional<int64_t> minutes) const
{
    const int64_t owner = m_open->seen.front();
    log.updateRoom(m_open->id, names(m_open->seen), withoutOwner(m_open->seen, owner), minutes);
}

} // namespace vidar
