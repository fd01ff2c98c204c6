#pragma once

#include <optional>
#include <string>

namespace vidar {

// The owner's friend-graph actions that went out and have no answer yet, and the link the owner waits on.
// While an action is on its way the same tap sends nothing again; its answer, or the screen that would
// show the answer closing, frees it, so a lost answer never locks the owner out.
class OutgoingFriendActions {
public:
    // Each `begin…` says whether the action may go out now and, when it may, marks it in flight.
    // A friend request goes out only when none is on its way and none is pending.
    bool beginRequest(const std::string& handle, bool requestPending);
    // Withdrawing is refused only for the handle already being withdrawn.
    bool beginCancel(const std::string& handle);
    bool beginCreateInvite();
    bool beginJoin(const std::string& code);
    bool beginAcceptScreen();

    // The request reached a state (pending, accepted): it is no longer on its way.
    void requestAnswered() { m_request.reset(); }
    // The request failed, was refused or withdrawn.
    void requestSettled();
    // Fresh search results carry each row's relation as the server sees it now.
    void candidatesRefreshed() { m_cancel.reset(); }
    void inviteCreated() { m_createInvite = false; }
    // The join card for a previewed link is up: the code join and any earlier accept are over.
    void inviteScreenShown();
    void inviteFailed();
    void invitePanelClosed();
    void inviteJoinClosed() { m_acceptScreen = false; }

    // Whether anything changed.
    bool setWaiting(bool waiting, const std::optional<std::string>& name);

    const std::optional<std::string>& request() const { return m_request; }
    const std::optional<std::string>& cancel() const { return m_cancel; }
    bool createInvite() const { return m_createInvite; }
    const std::optional<std::string>& joinCode() const { return m_joinCode; }
    bool acceptScreen() const { return m_acceptScreen; }
    bool waiting() const { return m_waiting; }
    const std::optional<std::string>& waitingName() const { return m_waitingName; }

private:
    std::optional<std::string> m_request;
    std::optional<std::string> m_cancel;
    bool m_createInvite { false };
    std::optional<std::string> m_joinCode;
    bool m_acceptScreen { false };
    bool m_waiting { false };
    std::optional<std::string> m_waitingName;
};

} // namespace vidar
