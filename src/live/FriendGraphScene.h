#pragma once

#include "shelf/ShelfSceneView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vidar {

// The shelf as the friend-graph coordinator drives it: announcements of friends who joined, incoming friend
// requests, search results and notices. What the coordinator learns of friends' profiles, looks, the
// off-shelf list and the owner's pending request goes into ShelfPeople. The coordinator holds it weakly and
// does nothing with the shelf once it is gone. Main thread only.
class FriendGraphScene {
public:
    virtual ~FriendGraphScene() = default;

    // A history entry for the list friend with that handle, who newly joined.
    virtual void announceListFriend(const std::string& handle) = 0;
    // An id already shown is ignored.
    virtual void receiveFriendInvite(const ShelfSceneView::IncomingInvite&) = 0;
    // Removes the request and reports it through the decline callback with the same id.
    virtual void declineIncomingFriend(int64_t id) = 0;
    virtual void setFriendCandidates(const std::vector<ShelfSceneView::FriendCandidate>&) = 0;
    // A short Russian notice for the owner.
    virtual void showNotice(const std::string& text) = 0;
};

} // namespace vidar
