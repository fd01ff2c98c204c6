/*
 * Keeps one marker for each kind of action in flight. A begin call either sets its marker and
 * returns true, or returns false and changes nothing; the calls that report an outcome or a closed
 * screen clear it.
 */
#include "shelf/OutgoingFriendActions.h"

namespace vidar {

bool OutgoingFriendActions::beginRequest(const std::string& handle, bool requestPending)
{
    if (m_request || requestPending)
        return false;
    m_request = handle;
    return true;
}

bool OutgoingFriendActions::beginCancel(const std::string& handle)
{
    // One handle is remembered at a time: after "a" and then "b", a second "a" is let through.
    if (m_cancel == handle)
        return false;
    m_cancel = handle;
    return true;
}

bool OutgoingFriendActions::beginCreateInvite()
{
    if (m_createInvite)
        return false;
    m_createInvite = true;
    return true;
}

bool OutgoingFriendActions::beginJoin(const std::string& code)
{
    if (m_joinCode == code)
        return false;
    m_joinCode = code;
    return true;
}

bool OutgoingFriendActions::beginAcceptScreen()
{
    if (m_acceptScreen)
        return false;
    m_acceptScreen = true;
    return true;
}

void OutgoingFriendActions::requestSettled()
{
    m_request.reset();
    m_cancel.reset();
}

void OutgoingFriendActions::inviteScreenShown()
{
    m_joinCode.reset();
    m_acceptScreen = false;
}

void OutgoingFriendActions::inviteFailed()
{
    m_createInvite = false;
    m_joinCode.reset();
    m_acceptScreen = false;
}

void OutgoingFriendActions::invitePanelClosed()
{
    // An accept stays in flight here; inviteJoinClosed() is what frees it when its screen closes.
    m_createInvite = false;
    m_joinCode.reset();
}

bool OutgoingFriendActions::setWaiting(bool waiting, const std::optional<std::string>& name)
{
    // A new name during the same wait counts as a change too.
    if (waiting == m_waiting && name == m_waitingName)
        return false;
    m_waiting = waiting;
    m_waitingName = name;
    return true;
}

} // namespace vidar
