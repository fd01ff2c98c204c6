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
std::string list(const std::vector<int64_t>& values)
{
    std::string line;
    for (auto v : values)
        line.append(line.empty() ? "" : " ").append(std::to_string(v));
    return line;
}
} // namespace

void ShelfSceneView::letIn(int64_t friendIndex)
{
    later("letIn(" + text(friendIndex) + ")");
}
void ShelfSceneView::clearRoomChat()
{
    later("clearRoomChat()");
}
void ShelfSceneView::playAwaitedRoomGestures()
{
    later("playAwaitedRoomGestures()");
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
void ShelfSceneView::openTogetherPanel(int64_t friendIndex, std::optional<TogetherActivity> activity)
{
    later("openTogetherPanel(" + text(friendIndex) + ", "
        + (activity ? std::string(activity->rawValue()) : std::string("nil")) + ")");
}
bool ShelfSceneView::restoreOwnerRoom(TogetherActivity activity, const std::optional<std::string>& topic,
    bool openDoor, const std::vector<int64_t>& members, const std::vector<int64_t>& invited,
    std::optional<Date>)
{
    later("restoreOwnerRoom(" + std::string(activity.rawValue()) + ", " + topic.value_or("nil") + ", "
        + flag(openDoor) + ", " + list(members) + ", " + list(invited) + ")");
    return false;
}
void ShelfSceneView::beginRoomRecord(
    const std::optional<std::string>& topic, const std::vector<int64_t>& members)
{
    later("beginRoomRecord(" + topic.value_or("nil") + ", " + list(members) + ")");
}
void ShelfSceneView::finishRoomRecord()
{
    later("finishRoomRecord()");
}
void ShelfSceneView::appendRoomMessage(int64_t author, const std::string& line)
{
    later("appendRoomMessage(" + text(author) + ", " + line + ")");
}

bool ShelfSceneView::enterRoom(bool force)
{
    later("enterRoom(" + flag(force) + ")");
    return false;
}
void ShelfSceneView::roomGuestJoined(int64_t friendIndex)
{
    later("roomGuestJoined(" + text(friendIndex) + ")");
}
void ShelfSceneView::roomGuestLeft(int64_t friendIndex)
{
    later("roomGuestLeft(" + text(friendIndex) + ")");
}
void ShelfSceneView::roomInviteDeclined(int64_t friendIndex)
{
    later("roomInviteDeclined(" + text(friendIndex) + ")");
}
void ShelfSceneView::receiveInRoomReaction(int64_t from, const std::string& emoji)
{
    later("receiveInRoomReaction(" + text(from) + ", " + emoji + ")");
}
void ShelfSceneView::receiveInRoomGesture(int64_t from, PingGesture gesture)
{
    later("receiveInRoomGesture(" + text(from) + ", " + std::string(gesture.rawValue()) + ")");
}
void ShelfSceneView::receiveInRoomBubble(int64_t from, const std::string& bubble)
{
    later("receiveInRoomBubble(" + text(from) + ", " + bubble + ")");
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
void ShelfSceneView::receiveRoomKnock(int64_t from, const std::optional<std::string>& topic)
{
    later("receiveRoomKnock(" + text(from) + ", " + topic.value_or("nil") + ")");
}

} // namespace vidar
