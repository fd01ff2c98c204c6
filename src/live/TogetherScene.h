#pragma once

#include "model/Date.h"
#include "model/PingGesture.h"
#include "model/TogetherActivity.h"
#include "shelf/ShelfSceneView.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vidar {

// The shelf as the together coordinator drives it: friends' invitations, the owner's pair and room, guests,
// knocks and notices; the owner's outgoing request it reads from ShelfPeople. Slots are shelf slot indices.
// The coordinator holds it weakly. Main thread only.
class TogetherScene {
public:
    virtual ~TogetherScene() = default;

    virtual void receiveTogetherInvite(int64_t from, TogetherActivity) = 0;
    virtual void acceptTogether(int64_t friendSlot, TogetherActivity, std::optional<Date> startedAt) = 0;
    virtual void declineTogether(int64_t friendSlot) = 0;
    virtual void clearIncomingTogether(int64_t from) = 0;
    virtual void roomGuestJoined(int64_t slot) = 0;
    virtual void roomGuestLeft(int64_t slot) = 0;
    virtual void endTogether() = 0;
    virtual void receiveRoomKnock(int64_t from, const std::optional<std::string>& topic) = 0;
    // Rebuilds the owner's own group room; false, with nothing changed, when the together card already
    // shows the owner.
    virtual bool restoreOwnerRoom(TogetherActivity, const std::optional<std::string>& topic, bool openDoor,
        const std::vector<int64_t>& members, const std::vector<int64_t>& invited,
        std::optional<Date> startedAt)
        = 0;
    // A room member's touch inside the owner's room; the shelf applies its own guards.
    virtual void receiveInRoomReaction(int64_t from, const std::string& emoji) = 0;
    virtual void receiveInRoomGesture(int64_t from, PingGesture) = 0;
    virtual void receiveInRoomBubble(int64_t from, const std::string& text) = 0;
    virtual void showNotice(const std::string& text) = 0;
};

} // namespace vidar
