#include "shelf/ShelfSceneView.h"

// The scene's handling of pairs and rooms. Until it is built, each operation the scene core calls
// records its call and does nothing visible; a room is never created and nobody is added.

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
std::string list(const std::vector<int64_t>& values)
{
    std::string line;
    for (auto v : values)
        line.append(line.empty() ? "" : " ").append(std::to_string(v));
    return line;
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
std::vector<int64_t> ShelfSceneView::addGuests(const std::vector<int64_t>& indices)
{
    later("addGuests(" + list(indices) + ")");
    return {};
}
bool ShelfSceneView::createRoom(TogetherActivity activity, const std::optional<std::string>& topic,
    const std::vector<int64_t>& invite, bool openDoor)
{
    later("createRoom(" + std::string(activity.rawValue()) + ", " + topic.value_or("nil") + ", "
        + list(invite) + ", " + flag(openDoor) + ")");
    return false;
}
void ShelfSceneView::endTogether(bool resumeCircle)
{
    later("endTogether(" + flag(resumeCircle) + ")");
}
void ShelfSceneView::layoutTogetherCaption(double centerX, bool animated)
{
    later("layoutTogetherCaption(" + core::CallRecord::number(centerX) + ", " + flag(animated) + ")");
}
void ShelfSceneView::openRoomPingPanel()
{
    later("openRoomPingPanel()");
}
void ShelfSceneView::openRoomComposer()
{
    later("openRoomComposer()");
}
void ShelfSceneView::openRoomInvitePanel()
{
    later("openRoomInvitePanel()");
}
void ShelfSceneView::openTogetherHub(bool onTogetherTab)
{
    later("openTogetherHub(" + flag(onTogetherTab) + ")");
}
void ShelfSceneView::openTogetherPanel(int64_t friendIndex, std::optional<TogetherActivity> activity)
{
    later("openTogetherPanel(" + text(friendIndex) + ", "
        + (activity ? std::string(activity->rawValue()) : std::string("nil")) + ")");
}
void ShelfSceneView::reconcileRemotePair()
{
    later("reconcileRemotePair()");
}
void ShelfSceneView::reloadTogetherHub()
{
    later("reloadTogetherHub()");
}
void ShelfSceneView::restoreDormantInvites()
{
    later("restoreDormantInvites()");
}
void ShelfSceneView::sendRoomReaction(const std::string& emoji)
{
    later("sendRoomReaction(" + emoji + ")");
}
void ShelfSceneView::sendRoomGesture(PingGesture gesture)
{
    later("sendRoomGesture(" + std::string(gesture.rawValue()) + ")");
}
void ShelfSceneView::sendRoomBubble(const std::string& bubble)
{
    later("sendRoomBubble(" + bubble + ")");
}
void ShelfSceneView::tapTogetherWord()
{
    later("tapTogetherWord()");
}
void ShelfSceneView::updateTogetherActions(std::optional<double> centerX, bool animated)
{
    later("updateTogetherActions(" + (centerX ? core::CallRecord::number(*centerX) : std::string("nil"))
        + ", " + flag(animated) + ")");
}

} // namespace vidar
