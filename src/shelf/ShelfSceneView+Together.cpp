#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

#include <algorithm>

// The room operations of features built later (the owner's room, guests, in-room touches, the hub, the
// invitation banner's answers): each records its call in laterCalls() and shows nothing yet.

namespace vidar {

namespace {
std::string text(int64_t value)
{
    return std::to_string(value);
}
std::string flag(bool value)
{
    return value ? "true" : "false";
}
} // namespace

void ShelfSceneView::acceptIncomingTogether()
{
    later("acceptIncomingTogether()");
}
void ShelfSceneView::declineIncomingTogether()
{
    later("declineIncomingTogether()");
}
void ShelfSceneView::openTogetherHub(bool onTogetherTab)
{
    later("openTogetherHub(" + flag(onTogetherTab) + ")");
}
void ShelfSceneView::reconcileRemotePair()
{
    later("reconcileRemotePair()");
}
void ShelfSceneView::applyRemotePairs(const std::vector<RemoteRoom>& pairs)
{
    remotePairs = pairs;
    reconcileRemotePair();
}
void ShelfSceneView::clearIncomingTogether(int64_t from)
{
    later("clearIncomingTogether(" + text(from) + ")");
}
void ShelfSceneView::reloadTogetherHub()
{
    later("reloadTogetherHub()");
}
void ShelfSceneView::restoreDormantInvites()
{
    later("restoreDormantInvites()");
}

bool ShelfSceneView::isOwnerTogether() const
{
    return std::ranges::find(m_together->members(), m_cardCount) != m_together->members().end();
}
std::vector<int64_t> ShelfSceneView::roomCompanions() const
{
    std::vector<int64_t> companions;
    for (int64_t member : m_together->members()) {
        if (member != m_cardCount)
            companions.push_back(member);
    }
    return companions;
}
std::set<int64_t> ShelfSceneView::pairedFriends() const
{
    std::set<int64_t> paired;
    for (int64_t member : m_together->members()) {
        if (member >= 0 && member < m_cardCount)
            paired.insert(member);
    }
    return paired;
}
bool ShelfSceneView::isBusyInAnyPair(int64_t index) const
{
    if (index >= 0 && index < m_cardCount && isTogetherMember(index))
        return true;
    // Of a friends' pair only its two people count; further members of a room are not asked for.
    return std::ranges::any_of(remotePairs, [&](const RemoteRoom& pair) {
        const auto& members = pair.members;
        return (!members.empty() && members[0] == index) || (members.size() > 1 && members[1] == index);
    });
}
void ShelfSceneView::receiveTogetherInvite(int64_t from, TogetherActivity activity)
{
    later("receiveTogetherInvite(" + text(from) + ", " + std::string(activity.rawValue()) + ")");
}

} // namespace vidar
