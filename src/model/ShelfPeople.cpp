/*
 * Keeps one record per shelf slot and folds into it what arrives from several sides: whole card
 * states, single now-status events, profiles, friend ids, looks and the set of present slots. Card
 * states and single events meet in the same stored now-status and time, so an older message from
 * either side cannot undo a newer one. A change of friend id wipes that status and time, and the
 * next message for the slot then starts without an age to beat. Most writers store first and then
 * notify, so an observer that reads back sees the new values; the alive flags are the exception
 * and follow after the slots.
 */
#include "model/ShelfPeople.h"

#include "model/HandleText.h"

#include <algorithm>

// The slots: what the drivers say about each friend's presence and now-status, who sits where, and which
// slots hold a present friend.

namespace vidar {

namespace {

// A card is fully alive only for a well-rested friend who is right at the computer.
constexpr double kAliveEnergy = 0.9;

// Both limits are exact: energy 0.9 with dim 0 is alive, while 0.89, or a dim of 0.1 at full
// energy, is not.
bool isAlive(const CardState& state)
{
    return state.mode.isAwake() && state.mode.energy() >= kAliveEnergy && state.dim == 0;
}

std::optional<std::string> trimmed(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = text->find_first_not_of(space);
    // Text of nothing but whitespace ends here as none; substr would throw on npos. For "  hi "
    // first is 2 and last is 3, which gives "hi".
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text->find_last_not_of(space);
    return text->substr(first, last - first + 1);
}

// A carried now-status replaces the held one unless it is older; one without a time keeps the held
// time only while it says the same.
void takeNowStatus(SlotRecord& record, const CardState& state)
{
    if (!state.speaksOfNowStatus()) {
        // The state says nothing about the now-status; only its time may move.
        if (state.nowUpdatedAt)
            record.nowStatusAt = state.nowUpdatedAt;
        return;
    }
    const auto held = record.nowStatusAt;
    const auto incoming = state.nowUpdatedAt;
    // Only a strictly older time loses. Equal times, or a time missing on either side, let the
    // incoming status through.
    if (held && incoming && *incoming < *held)
        return;
    // Compared before the next line overwrites the held status. With a held time of 10, the same
    // status without a time keeps 10; a different one ends up with no time, so the next timed
    // message is accepted whatever its age.
    const bool same = record.nowStatus == state.nowStatus;
    record.nowStatus = state.nowStatus;
    record.nowStatusAt = incoming ? incoming : (same ? held : std::nullopt);
}

// The line under the card: the now-status' activity line (none when it is empty), else the status.
std::optional<std::string> statusLine(const SlotRecord& record, const std::optional<std::string>& status)
{
    std::optional<std::string> activityLine;
    if (record.nowStatus)
        activityLine = OwnerNowStatus::line(NowElementKind::activity, record.nowStatus->activity);
    // An empty activity line differs from a missing one: empty shows nothing at all, missing falls
    // through to the plain status.
    if (activityLine)
        return activityLine->empty() ? std::nullopt : activityLine;
    return trimmed(status);
}

// Gives the list exactly one entry per slot, so it can be compared with friendIds() and indexed
// alongside the slots. With five cards, three ids gain two empty entries and seven ids lose the
// last two.
std::vector<std::optional<core::Uuid>> normalisedFriendIds(
    const std::vector<std::optional<core::Uuid>>& ids, int64_t cardCount)
{
    const size_t count = static_cast<size_t>(std::max<int64_t>(cardCount, 0));
    std::vector<std::optional<core::Uuid>> result(ids.begin(), ids.begin() + std::min(ids.size(), count));
    result.resize(count);
    return result;
}

} // namespace

std::shared_ptr<ShelfPeople> ShelfPeople::create(int64_t cardCount, OwnerProfileData owner)
{
    return std::shared_ptr<ShelfPeople>(new ShelfPeople(cardCount, std::move(owner)));
}

ShelfPeople::ShelfPeople(int64_t cardCount, OwnerProfileData owner)
    : m_cardCount(std::max<int64_t>(cardCount, 0))
    , m_slots(static_cast<size_t>(m_cardCount))
    , m_owner(std::move(owner))
{
    // Reads the member, because the parameter has already been moved from.
    if (m_owner.nowStatus && m_owner.nowStatus->mood)
        m_ownerMood = NowCatalog::moodBucket(m_owner.nowStatus->mood->key);
}

void ShelfPeople::addObserver(std::weak_ptr<Observer> observer)
{
    // Expired observers are dropped only here; notify() merely skips them.
    std::erase_if(m_observers, [](const std::weak_ptr<Observer>& held) { return held.expired(); });
    m_observers.push_back(std::move(observer));
}

std::vector<bool> ShelfPeople::aliveFlags() const
{
    std::vector<bool> flags;
    flags.reserve(m_slots.size());
    for (const auto& slot : m_slots)
        flags.push_back(slot.alive);
    return flags;
}

void ShelfPeople::apply(const std::vector<CardState>& states)
{
    // The alive flags change together once every state is in, so that a follower redraws once.
    std::vector<bool> alives = aliveFlags();
    // Slots beyond the end of a shorter list keep their records untouched.
    for (size_t i = 0; i < states.size() && i < m_slots.size(); ++i) {
        const auto& state = states[i];
        auto& record = m_slots[i];
        record.name = state.name;
        const bool botChanged = record.isBot != state.isBot;
        record.isBot = state.isBot;
        record.now = state.now;
        record.night = state.mode.kind() == VitalMode::Kind::night;
        // Held back in the local list, so during slotStateApplied the record still shows the old
        // alive flag.
        alives[i] = isAlive(state);
        // Must run before statusLine, which reads the now-status just settled. If the carried one
        // was too old, the line comes from the held one.
        takeNowStatus(record, state);
        record.status = statusLine(record, state.status);
        record.music = state.headphones;
        record.dim = state.dim;
        notify(&Observer::slotStateApplied, static_cast<int64_t>(i), state, botChanged);
    }

    const bool aliveChanged = alives != aliveFlags();
    if (aliveChanged) {
        for (size_t i = 0; i < alives.size(); ++i)
            m_slots[i].alive = alives[i];
    }
    notify(&Observer::statesApplied, aliveChanged);
}

void ShelfPeople::applyFriendNowStatus(
    int64_t slot, std::optional<OwnerNowStatus> status, std::optional<Date> at)
{
    if (!isShelfSlot(slot))
        return;
    auto& record = m_slots[static_cast<size_t>(slot)];
    if (at && record.nowStatusAt && *at < *record.nowStatusAt)
        return;
    // Copied, not moved, since the status is read again below to choose the line.
    record.nowStatus = status;
    record.nowStatusAt = at;
    if (!status) {
        record.status.reset();
    } else if (auto line = OwnerNowStatus::line(NowElementKind::activity, status->activity)) {
        record.status = std::move(line);
    }
    // A status whose activity has no line keeps the line the card already shows.
    notify(&Observer::friendNowStatusApplied, slot);
}

// Sends no notice, and slots past the end of the list keep their profile.
void ShelfPeople::setFriendProfiles(const std::vector<FriendProfile>& profiles)
{
    const size_t count = std::min(profiles.size(), m_slots.size());
    for (size_t i = 0; i < count; ++i) {
        m_slots[i].profile = profiles[i];
        m_slots[i].profile.handle = displayHandle(profiles[i].handle);
    }
}

void ShelfPeople::applyFriendIds(
    const std::vector<std::optional<core::Uuid>>& ids, const std::vector<core::Uuid>& circleOrder)
{
    // Cut and padded before the comparison, so surplus ids or missing trailing empties do not
    // count as a change.
    const auto normalised = normalisedFriendIds(ids, m_cardCount);
    if (normalised == friendIds() && circleOrder == m_circleOrder)
        return;

    std::vector<int64_t> reseated;
    for (size_t i = 0; i < normalised.size(); ++i) {
        auto& record = m_slots[i];
        if (normalised[i] == record.friendId)
            continue;
        // The slot now holds someone else: nothing known of the previous friend may carry over.
        record.nowStatus.reset();
        record.nowStatusAt.reset();
        record.status.reset();
        ++record.epoch;
        record.friendId = normalised[i];
        reseated.push_back(static_cast<int64_t>(i));
    }
    m_circleOrder = circleOrder;
    // The list is empty when only the circle order changed; the notice still goes out.
    notify(&Observer::friendIdsApplied, reseated);
}

std::vector<std::optional<core::Uuid>> ShelfPeople::friendIds() const
{
    std::vector<std::optional<core::Uuid>> ids;
    ids.reserve(m_slots.size());
    for (const auto& slot : m_slots)
        ids.push_back(slot.friendId);
    return ids;
}

std::optional<int64_t> ShelfPeople::seatOf(const core::Uuid& userId) const
{
    // The searched value always holds an id, so slots without a friend never match. If two slots
    // held the same id, the lower one would win.
    const auto seat = std::ranges::find(m_slots, std::optional(userId), &SlotRecord::friendId);
    if (seat == m_slots.end())
        return std::nullopt;
    return seat - m_slots.begin();
}

void ShelfPeople::setFriendAppearance(const OwnerAppearance& appearance, int64_t slot)
{
    if (!isShelfSlot(slot))
        return;
    const auto held = m_friendAppearances.find(slot);
    // Noted before the insert, after which the slot has a look in either case.
    const bool had = held != m_friendAppearances.end();
    if (had && held->second == appearance)
        return;
    m_friendAppearances.insert_or_assign(slot, appearance);
    notify(&Observer::friendAppearanceSet, slot, had);
}

void ShelfPeople::clearFriendAppearance(int64_t slot)
{
    if (!isShelfSlot(slot) || !m_friendAppearances.erase(slot))
        return;
    notify(&Observer::friendAppearanceCleared, slot);
}

void ShelfPeople::setPresentSlots(std::optional<std::set<int64_t>> slots)
{
    updatePresentSlots([&](std::optional<std::set<int64_t>>& present) { present = std::move(slots); });
}

void ShelfPeople::updatePresentSlots(const std::function<void(std::optional<std::set<int64_t>>&)>& change)
{
    // A copy, because the change edits the set in place. None and a full set compare as different:
    // with three slots, going from none to {0, 1, 2} sends a notice though the same slots are
    // present.
    const auto old = m_presentSlots;
    change(m_presentSlots);
    if (old == m_presentSlots)
        return;
    notify(&Observer::presentSlotsChanged);
}

std::set<int64_t> ShelfPeople::occupiedSlots() const
{
    // An empty set is returned as it is and means nobody is present; only a missing set expands to
    // every slot.
    if (m_presentSlots)
        return *m_presentSlots;
    std::set<int64_t> slots;
    for (int64_t slot = 0; slot < m_cardCount; ++slot)
        slots.insert(slot);
    return slots;
}

} // namespace vidar
