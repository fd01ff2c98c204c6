/*
 * Answers membership questions from the together card's member list, in which the index
 * cardCount() stands for the owner and smaller non-negative ones for friends with cards. Nothing
 * is cached, so each answer follows the list as it is at the call.
 */
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

#include <algorithm>

// Who sits together: the owner's companions on the together card and the friends busy in any pair.

namespace vidar {

bool ShelfSceneView::isOwnerTogether() const
{
    return std::ranges::find(together()->members(), cardCount()) != together()->members().end();
}
std::vector<int64_t> ShelfSceneView::roomCompanions() const
{
    std::vector<int64_t> companions;
    for (int64_t member : together()->members()) {
        if (member != cardCount())
            companions.push_back(member);
    }
    return companions;
}
std::set<int64_t> ShelfSceneView::pairedFriends() const
{
    std::set<int64_t> paired;
    for (int64_t member : together()->members()) {
        if (member >= 0 && member < cardCount())
            paired.insert(member);
    }
    return paired;
}
bool ShelfSceneView::isBusyInAnyPair(int64_t index) const
{
    // With 5 cards, index 5 is the owner and fails this range check, leaving the answer to the
    // remote pairs.
    if (index >= 0 && index < cardCount() && isTogetherMember(index))
        return true;
    return m_people->isInRemotePair(index);
}

} // namespace vidar
