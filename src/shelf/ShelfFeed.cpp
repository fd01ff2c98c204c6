/*
 * Decides the order of friend slots in the shelf row and which of them stand as single cards.
 * Nothing is stored: each function works from its arguments alone. The slot order and the members
 * picked by shownRoomMembers can both feed singleSlots, which skips those members so that they are
 * not shown a second time.
 */
#include "shelf/ShelfFeed.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace vidar {

namespace {

// Larger than any list position, so an id without a rank sorts last.
constexpr int64_t kMissing = std::numeric_limits<int64_t>::max();

std::map<core::Uuid, int64_t> ranks(std::span<const core::Uuid> order)
{
    std::map<core::Uuid, int64_t> table;
    // try_emplace keeps the first entry of a repeated id: A, B, A gives A rank 0 and B rank 1.
    for (size_t i = 0; i < order.size(); ++i)
        table.try_emplace(order[i], static_cast<int64_t>(i));
    return table;
}

int64_t rankOf(const std::map<core::Uuid, int64_t>& table, const core::Uuid& id)
{
    auto found = table.find(id);
    return found == table.end() ? kMissing : found->second;
}

} // namespace

std::vector<int64_t> sortedFeedOrder(int64_t cardCount, std::span<const std::optional<core::Uuid>> friendIds,
    std::span<const core::Uuid> pinnedOrder, std::span<const core::Uuid> circleOrder)
{
    const auto pinned = ranks(pinnedOrder);
    const auto circle = ranks(circleOrder);
    using Key = std::tuple<int64_t, int64_t, int64_t>;
    std::vector<Key> keys;
    for (int64_t slot = 0; slot < cardCount; ++slot) {
        const auto index = static_cast<size_t>(slot);
        if (index < friendIds.size() && friendIds[index])
            keys.emplace_back(rankOf(pinned, *friendIds[index]), rankOf(circle, *friendIds[index]), slot);
        else
            keys.emplace_back(kMissing, kMissing, slot);
    }
    // The slot makes each key unique, so equal ranks do not leave the order to std::sort, which is
    // not stable. With friends A, B, none, pinned B and circle A, B, the result is 1, 0, 2.
    std::sort(keys.begin(), keys.end());
    std::vector<int64_t> order;
    order.reserve(keys.size());
    for (const auto& key : keys)
        order.push_back(std::get<2>(key));
    return order;
}

std::vector<int64_t> shownRoomMembers(
    std::span<const int64_t> members, const std::optional<std::set<int64_t>>& presentSlots, int64_t cardCount)
{
    if (members.empty())
        return {};
    const bool hasOwner = std::find(members.begin(), members.end(), cardCount) != members.end();
    // The missing set is tested first, so the lambda dereferences presentSlots only when it
    // exists.
    const bool allPresent = !presentSlots
        || std::all_of(members.begin(), members.end(), [&](int64_t m) { return presentSlots->contains(m); });
    if (hasOwner || allPresent)
        return { members.begin(), members.end() };
    return {};
}

std::vector<int64_t> singleSlots(std::span<const int64_t> order,
    const std::optional<std::set<int64_t>>& presentSlots, std::span<const int64_t> shownMembers)
{
    std::vector<int64_t> kept;
    for (int64_t slot : order) {
        if (presentSlots && !presentSlots->contains(slot))
            continue;
        if (std::find(shownMembers.begin(), shownMembers.end(), slot) != shownMembers.end())
            continue;
        kept.push_back(slot);
    }
    return kept;
}

int64_t ladderCount(int64_t pins, bool waitingInvite)
{
    if (pins < 1)
        return 0;
    // One pin gives 2 and two give 1 either way; five give -2, raised to 0, or to 1 while an
    // invitation waits.
    return std::max<int64_t>(waitingInvite ? 1 : 0, 3 - pins);
}

} // namespace vidar
