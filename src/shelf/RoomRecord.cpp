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

} // namespace

RoomRecord::Began RoomRecord::begin(
    HistoryLog& log, const Begin& begin, const Names& names, const Stamp& stamp)
{
    std::vector<int64_t> seen { begin.owner };
    addUnseen(seen, begin.members);

    // Only the newest open room entry is a candidate; an older open one stays as it is.
    const auto& entries = log.entries();
    const auto open = std::find_if(entries.rbegin(), entries.rend(), [](const HistoryEntry& entry) {
        const auto* room = entry.kind.as<HistoryEntry::Kind::Room>();
        return room && !room->minutes;
    });
    if (open != entries.rend() && begin.startedAt && std::abs(open->ts - *begin.startedAt) < continuation) {
        addUnseen(seen, open->kind.as<HistoryEntry::Kind::Room>()->members);
        m_open = Open { .id = open->id, .seen = std::move(seen) };
        rewrite(log, names, std::nullopt);
        return Began::continued;
    }

    std::optional<std::string> topic;
    if (begin.topic) {
        if (std::string trimmed = core::trimWhitespaceAndNewlines(*begin.topic); !trimmed.empty())
            topic = std::move(trimmed);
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
    // The owner alone: an empty room closed within a minute leaves no trace.
    if (minutes == 0 && m_open->seen.size() <= 1)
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
