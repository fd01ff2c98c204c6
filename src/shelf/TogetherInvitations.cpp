/*
 * Moves invitations between one banner slot, which has a reveal timer and an expiry timer, and a
 * map of dormant ones keyed by history id. A new banner pushes the earlier one into the map. Each
 * take method removes what it returns, so an invitation can be claimed once. Timers belong to the
 * slot alone: emptying it or destroying the object cancels them.
 */
#include "shelf/TogetherInvitations.h"

#include <algorithm>
#include <utility>

namespace vidar {

TogetherInvitations::~TogetherInvitations()
{
    cancelTimers();
}

bool TogetherInvitations::holdsInvitationFrom(int64_t friendIndex) const
{
    if (m_bannered && m_bannered->friendIndex == friendIndex)
        return true;
    return std::ranges::any_of(
        m_dormant, [&](const auto& pair) { return pair.second.friendIndex == friendIndex; });
}

void TogetherInvitations::banner(
    Bannered invitation, std::function<void()> reveal, std::function<void()> expire)
{
    // One banner slot: the earlier invitation stays answerable from the history.
    if (auto displaced = takeBannered())
        addDormant(
            displaced->historyId, { .friendIndex = displaced->friendIndex, .activity = displaced->activity });
    m_bannered = invitation;
    // Both delays count from this call, so the reveal is due at 0.15 s and the expiry at 22 s. The
    // old timers are already cancelled, because takeBannered does that even when the slot is
    // empty.
    m_revealWork = core::MainQueue::main().asyncAfter(bannerDelay, std::move(reveal));
    m_timeoutWork = core::MainQueue::main().asyncAfter(bannerTimeout, std::move(expire));
}

std::optional<TogetherInvitations::Bannered> TogetherInvitations::takeBannered()
{
    cancelTimers();
    return std::exchange(m_bannered, std::nullopt);
}

void TogetherInvitations::addDormant(const core::Uuid& historyId, Dormant invitation)
{
    // A repeated history id overwrites the earlier entry.
    m_dormant.insert_or_assign(historyId, invitation);
}

std::optional<TogetherInvitations::Dormant> TogetherInvitations::takeDormant(const core::Uuid& historyId)
{
    // An unknown id yields an empty node and leaves the map as it was.
    auto node = m_dormant.extract(historyId);
    if (node.empty())
        return std::nullopt;
    return node.mapped();
}

std::vector<core::Uuid> TogetherInvitations::takeDormantFrom(int64_t friendIndex)
{
    std::vector<core::Uuid> taken;
    std::erase_if(m_dormant, [&](const auto& pair) {
        if (pair.second.friendIndex != friendIndex)
            return false;
        // The id is copied out before returning true, since the entry is then erased.
        taken.push_back(pair.first);
        return true;
    });
    return taken;
}

void TogetherInvitations::cancelTimers()
{
    for (auto* work : { &m_revealWork, &m_timeoutWork }) {
        if (*work) {
            (*work)->cancel();
            work->reset();
        }
    }
}

} // namespace vidar
