#pragma once

#include "core/Uuid.h"
#include "model/OwnerAppearance.h"
#include "shelf/ShelfSceneView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vidar {

// The shelf as the friend-graph coordinator drives it: friends' profiles and heads, the off-shelf list,
// incoming and outgoing friend requests, search results and notices. The coordinator holds it weakly and
// does nothing with the shelf once it is gone. Main thread only.
class FriendGraphScene {
public:
    virtual ~FriendGraphScene() = default;

    // Element i is slot i's profile, for every i within both the array and the shelf.
    virtual void setFriendProfiles(const std::vector<ShelfSceneView::FriendProfile>&) = 0;
    virtual void setFriendAppearance(const OwnerAppearance&, int64_t slot) = 0;
    virtual void clearFriendAppearance(int64_t slot) = 0;
    virtual void setListFriendAppearance(const core::Uuid& userId, const OwnerAppearance&) = 0;
    // Replaces the off-shelf list; the handles of the inputs that were not in it before, in input order.
    virtual std::vector<std::string> setListFriends(const std::vector<ShelfSceneView::AddedFriendInput>&) = 0;
    virtual void announceListFriend(const std::string& handle) = 0;
    virtual void removeListFriend(const std::string& handle) = 0;
    // An id already shown is ignored.
    virtual void receiveFriendInvite(const ShelfSceneView::IncomingInvite&) = 0;
    // Removes the request and reports it through the decline callback with the same id.
    virtual void declineIncomingFriend(int64_t id) = 0;
    // Marks an outgoing request pending, only when none is.
    virtual void requestFriend(const std::string& handle) = 0;
    virtual void clearFriendPending() = 0;
    virtual void declineFriend() = 0;
    virtual void setFriendCandidates(const std::vector<ShelfSceneView::FriendCandidate>&) = 0;
    // A short Russian notice for the owner.
    virtual void showNotice(const std::string& text) = 0;
};

} // namespace vidar
