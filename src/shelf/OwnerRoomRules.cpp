/*
 * Filters a room's topic, guests and notice words, and times how long an entry offer stands. The
 * rule functions keep no state: they build a new value from their arguments, and the two guest
 * choosers walk the slots in order until the room is full. RoomEntryOffer holds one delayed
 * main-queue item, cancelled when the offer is armed again or destroyed.
 */
#include "shelf/OwnerRoomRules.h"

#include "core/Unicode.h"

#include <algorithm>

namespace vidar {

namespace OwnerRoomRules {

namespace {

// 21 characters plus the ellipsis make 22, so a cut text is as long as the longest uncut one.
constexpr size_t kWordsShown = 21;
constexpr size_t kWordsLimit = 22;

bool contains(const std::vector<int64_t>& list, int64_t value)
{
    return std::ranges::find(list, value) != list.end();
}

} // namespace

std::optional<std::string> normalizedTopic(const std::optional<std::string>& topic)
{
    if (!topic)
        return std::nullopt;
    std::string trimmed = core::trimWhitespaceAndNewlines(*topic);
    if (trimmed.empty())
        return std::nullopt;
    return core::graphemePrefix(trimmed, topicLimit);
}

std::vector<int64_t> chooseGuests(
    const std::vector<int64_t>& invite, int64_t cardCount, const std::function<bool(int64_t)>& isBusy)
{
    std::vector<int64_t> kept;
    for (int64_t slot : invite) {
        if (kept.size() >= maxGuests)
            break;
        if (slot < 0 || slot >= cardCount || isBusy(slot) || contains(kept, slot))
            continue;
        kept.push_back(slot);
    }
    return kept;
}

std::vector<int64_t> chooseMoreGuests(const std::vector<int64_t>& slots, int64_t cardCount,
    const std::vector<int64_t>& onCard, const std::vector<int64_t>& invited, int64_t freeSeats)
{
    std::vector<int64_t> kept;
    for (int64_t slot : slots) {
        // The cast keeps the comparison signed: unsigned, a negative `freeSeats` would turn huge
        // and admit everyone, whereas here zero or less admits nobody.
        if (static_cast<int64_t>(kept.size()) >= freeSeats)
            break;
        if (slot < 0 || slot >= cardCount || contains(onCard, slot) || contains(invited, slot)
            || contains(kept, slot))
            continue;
        kept.push_back(slot);
    }
    return kept;
}

std::string cutWords(const std::string& words)
{
    if (core::graphemeCount(words) <= kWordsLimit)
        return words;
    return core::graphemePrefix(words, kWordsShown) + "…";
}

} // namespace OwnerRoomRules

RoomEntryOffer::~RoomEntryOffer()
{
    if (m_work)
        m_work->cancel();
}

void RoomEntryOffer::arm(std::function<void()> fire)
{
    if (m_work)
        m_work->cancel();
    m_work = core::MainQueue::main().asyncAfter(duration, std::move(fire));
}

} // namespace vidar
