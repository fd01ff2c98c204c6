#pragma once

#include "shelf/ShelfSceneView.h"

namespace test {

// The scene's private state and steps that the shelf tests set up or drive directly: what other
// features would have written (pending requests, together invitations, the new-slot event) and the
// unread card's own operations.
struct ShelfSceneProbe {
    using Scene = vidar::ShelfSceneView;

    static std::vector<Scene::IncomingInvite>& incomingInvites(Scene& s) { return s.m_incomingInvites; }
    static std::map<int64_t, core::Uuid>& incomingInviteHistoryId(Scene& s)
    {
        return s.m_incomingInviteHistoryId;
    }
    static vidar::TogetherInvitations& invitations(Scene& s) { return s.m_invitations; }
    static vidar::NewSlotController& newSlot(Scene& s) { return s.m_newSlot; }
    static vidar::TogetherSession& togetherSession(Scene& s) { return s.m_togetherSession; }
    // The server's list of friends' pairs as if it had come while no pair choice could run: nothing is
    // put on the card for it.
    static void listPairs(Scene& s, const std::vector<vidar::RemoteRoom>& pairs)
    {
        auto& people = *s.people();
        const bool authoritative = people.serverAuthoritativeTogether();
        people.setServerAuthoritativeTogether(false);
        people.applyRemotePairs(pairs);
        people.setServerAuthoritativeTogether(authoritative);
    }

    static bool unreadLeaving(const Scene& s) { return s.m_unread->isLeaving(); }
    static int64_t unreadEpoch(const Scene& s) { return s.m_unread->epoch(); }
    static bool unreadRefreshScheduled(const Scene& s) { return s.m_unread->isRefreshScheduled(); }
    static bool unreadDeferredByDrag(const Scene& s) { return s.m_unread->isHeldByDrag(); }
    static std::vector<vidar::HistoryEntry> unreadOutside(const Scene& s) { return s.unreadOutside(); }
    static void scheduleUnreadRefresh(Scene& s) { s.scheduleUnreadRefresh(); }
    static void teardownUnreadCard(Scene& s) { s.teardownUnreadCard(); }
    static void cancelCardDrag(Scene& s) { s.cancelCardDrag(); }
    static void openInboxForDecision(Scene& s) { s.openInboxForDecision(); }
    // The state that opening a sub-panel, hovering a pair or lifting a profile would have written.
    static void setSubFriend(Scene& s, std::optional<int64_t> friendIndex) { s.m_subFriend = friendIndex; }
    static void setSubIsRoom(Scene& s, bool room) { s.m_subIsRoom = room; }
    static void setPairHovered(Scene& s, bool hovered) { s.m_pairHovered = hovered; }
    static void muteCaptions(Scene& s) { s.m_captionsMuted = true; }
    // A card where the new-slot or unread feature would have put one.
    static void setNewCard(Scene& s, std::shared_ptr<vidar::CardView> card)
    {
        s.m_panels.newCard = std::move(card);
    }
    static void setUnreadCard(Scene& s, std::shared_ptr<vidar::UnreadCardView> card)
    {
        s.m_panels.unreadCard = std::move(card);
    }
    // Where the scene's own log lines go.
    static void catchLog(Scene& s, core::LogSink sink) { s.m_log = std::move(sink); }
    static void letIn(Scene& s, int64_t slot) { s.letIn(slot); }
    static void forgetHeadToken(Scene& s, int64_t index) { s.forgetHeadToken(index); }
};

} // namespace test
