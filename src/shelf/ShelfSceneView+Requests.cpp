/*
 * Moves friend requests and invitations between the panels, m_people and the callbacks set on the
 * scene. A tap enters through a send method, which has m_friendActions begin the action and then
 * fires the matching callback. The outcome returns through methods such as friendRequestPending,
 * friendRequestEnded or showInviteJoinError, which first update m_friendActions and then the
 * views. An incoming request is held in m_incomingInvites and as an unread history entry, and
 * m_incomingInviteHistoryId ties the two until the owner answers.
 */
#include "cards/DemoCardView.h"
#include "cards/TimeBadge.h"
#include "kit/Label.h"
#include "panels/FriendSearchView.h"
#include "panels/InviteJoinView.h"
#include "panels/InvitePanelView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickPanel.h"

#include <algorithm>

// The friend graph as the shelf sees it: incoming requests and their history entries, the owner's one
// outgoing request, friends accepted without a server, the search results, the invitation screens,
// the unlocked activities and the demo card.

namespace vidar {

namespace {

// The join card of a received invitation link.
constexpr double kInviteJoinWidth = 340;
// Both sizes serve only to place the card in showInviteScreen; nothing here resizes the view to
// them.
constexpr double kInviteJoinHeight = 268;

} // namespace

void ShelfSceneView::receiveFriendInvite(const IncomingInvite& invite)
{
    // The same request can be delivered again; a known id must add neither a second invite nor a
    // second history entry.
    if (std::ranges::any_of(
            incomingInvites(), [&](const IncomingInvite& known) { return known.id == invite.id; }))
        return;
    m_incomingInvites.push_back(invite);

    const auto identity = takeEntryIdentity(EntryAuthor::incoming);
    // The sender has no slot yet, so friendIndex is -1 and the entry carries the name itself. An
    // empty readAt leaves it unread until resolveIncomingInviteHistory marks it.
    HistoryEntry entry {
        .id = identity.id,
        .ts = now(),
        .friendIndex = -1,
        .name = invite.name,
        .mine = false,
        .readAt = std::nullopt,
        .kind = HistoryEntry::Kind::friendRequest(invite.handle),
        .friendUserId = identity.friendUserId,
        .seq = identity.seq,
        .gestureRaw = std::nullopt,
        .performed = false,
    };
    recordIncoming(entry);
    // Without this link, accepting or declining the request could not find the entry to mark as
    // read.
    m_incomingInviteHistoryId[invite.id] = entry.id;
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
}

// Accepting and declining both end here after removing the invite. The link is dropped on first
// use, so a second call for the same id, or one for an unknown id, changes nothing.
void ShelfSceneView::resolveIncomingInviteHistory(int64_t requestId)
{
    const auto found = m_incomingInviteHistoryId.find(requestId);
    if (found == m_incomingInviteHistoryId.end())
        return;
    // Copied before the erase, which invalidates the iterator.
    const core::Uuid entryId = found->second;
    m_incomingInviteHistoryId.erase(found);
    history()->markRead(entryId, now());
}

void ShelfSceneView::requestFriend(const std::string& handle)
{
    m_people->requestFriend(handle);
}

void ShelfSceneView::friendRequestPending(bool taken)
{
    // The request in flight is answered whether or not it was taken; only a taken one changes what
    // the panels show.
    m_friendActions.requestAnswered();
    if (!taken)
        return;
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    if (m_panels.friendSearch->isShown())
        reloadFriendSearch();
}

void ShelfSceneView::declineFriend()
{
    m_people->declineFriend();
}

void ShelfSceneView::friendRequestEnded(ShelfPeople::FriendRequestEnd end)
{
    if (end == ShelfPeople::FriendRequestEnd::accepted) {
        // The friend joins the list next, which reloads what shows the request.
        m_friendActions.requestAnswered();
        return;
    }
    // Any end other than acceptance adds no friend, so no later reload would come and the open
    // panels are refreshed here.
    m_friendActions.requestSettled();
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    if (m_panels.friendSearch->isShown())
        reloadFriendSearch();
}

// Ends the outgoing request before listing the friend, so that the reloads at the end see both
// changes at once. The returned index is the new friend's, which acceptIncomingFriend uses for its
// history entry.
int64_t ShelfSceneView::addFriend(const std::string& name, const std::string& handle,
    const std::optional<std::string>& tagline, const std::vector<std::string>& tags, int64_t presetStep,
    const std::string& nowText, bool alive, std::optional<core::Uuid> userId)
{
    m_people->endFriendRequest(ShelfPeople::FriendRequestEnd::accepted);
    const int64_t index = m_people->addListFriend(AddedFriend {
        .name = name,
        .profile = FriendProfile { .handle = handle, .tagline = tagline, .tags = tags },
        .presetStep = presetStep,
        .nowText = nowText,
        .alive = alive,
        .userId = userId ? *userId : syntheticListFriendId(handle),
        .appearance = std::nullopt,
        .isBot = false,
    });
    recordAppeared(index);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    if (m_panels.friendSearch->isShown())
        reloadFriendSearch();
    return index;
}

void ShelfSceneView::setFriendCandidates(const std::vector<FriendCandidate>& candidates)
{
    // The list is replaced as a whole and kept even while the search is closed, since
    // reloadFriendSearch reads it from here.
    m_friendCandidates.clear();
    m_friendCandidates.reserve(candidates.size());
    for (const auto& candidate : candidates) {
        m_friendCandidates.push_back(FriendSearchView::Candidate {
            .name = candidate.name,
            .handle = candidate.handle,
            .tagline = candidate.tagline,
            .presetStep = candidate.presetStep,
            .relation = candidate.relation,
        });
    }
    m_friendActions.candidatesRefreshed();
    if (m_panels.friendSearch->isShown())
        reloadFriendSearch();
}

void ShelfSceneView::reloadFriendSearch()
{
    // Handles come from both the added friends and the slots; the set absorbs anyone present in
    // both. Slots with an empty handle are skipped so that they match no candidate.
    std::set<std::string> befriended;
    for (const auto& listed : addedFriends())
        befriended.insert(listed.profile.handle);
    for (const auto& slot : slots()) {
        if (!slot.profile.handle.empty())
            befriended.insert(slot.profile.handle);
    }
    m_panels.friendSearch->candidates = m_friendCandidates;
    m_panels.friendSearch->pendingHandle = m_people->pendingFriendHandle();
    m_panels.friendSearch->addedHandles = std::move(befriended);
    // The panel keeps this callback, so it holds the scene weakly: a strong pointer would form a
    // cycle through m_panels. Once the scene is gone, it yields no image.
    auto weak = weakSelf();
    m_panels.friendSearch->headToken = [weak](int64_t presetStep) -> std::optional<kit::Image> {
        if (auto scene = weak.lock())
            return scene->candidateToken(presetStep);
        return std::nullopt;
    };
    // Comes last because the rows are built from the fields assigned above.
    m_panels.friendSearch->rebuild();
}

void ShelfSceneView::sendFriendRequest(const std::string& handle)
{
    // One outgoing request at a time: while one is on its way or pending, another tap sends nothing.
    if (!onInviteCandidate
        || !m_friendActions.beginRequest(handle, m_people->pendingFriendHandle().has_value()))
        return;
    onInviteCandidate(handle);
}

void ShelfSceneView::sendCancelRequest(const std::string& handle)
{
    // The callback is tested first, here and in the other send methods: with none set, the begin
    // call is skipped and no action is left waiting for an answer.
    if (!onCancelCandidate || !m_friendActions.beginCancel(handle))
        return;
    onCancelCandidate(handle);
}

void ShelfSceneView::sendCreateInvite()
{
    if (!onCreateInvite || !m_friendActions.beginCreateInvite())
        return;
    onCreateInvite();
}

void ShelfSceneView::sendJoinByCode(const std::string& code)
{
    if (!onJoinByCode || !m_friendActions.beginJoin(code))
        return;
    onJoinByCode(code);
}

void ShelfSceneView::sendAcceptInviteScreen()
{
    if (!onAcceptInviteScreen || !m_friendActions.beginAcceptScreen())
        return;
    onAcceptInviteScreen();
}

void ShelfSceneView::showCreatedInvite(
    const std::string& url, const std::string& code, const std::string& scope)
{
    m_friendActions.inviteCreated();
    m_panels.invitePanel->showInvite(url, code, scope);
}

void ShelfSceneView::showInviteScreen(
    const std::string& name, const OwnerAppearance& appearance, const std::string& scope)
{
    m_friendActions.inviteScreenShown();
    // The invite panel gives way to the join card, so the two are not open together.
    if (m_panels.invitePanel->isShown()) {
        m_panels.invitePanel->hide();
        syncOverlayPanel();
    }
    m_panels.inviteJoin->configure(name, appearance, scope);
    // Centred horizontally: in a frame 1000 wide, x is (1000 - 340) * 0.5 = 330.
    m_panels.inviteJoin->show({ (frame().size.width - kInviteJoinWidth) * 0.5, popoverY(kInviteJoinHeight) });
    syncOverlayPanel();
}

// The message goes where the owner is looking: the join card's error label if that card is open,
// otherwise the hint of the invite panel, which is opened first if needed.
void ShelfSceneView::showInviteJoinError(const std::string& message)
{
    m_friendActions.inviteFailed();
    std::shared_ptr<kit::Label> label;
    if (m_panels.inviteJoin->isShown()) {
        label = m_panels.inviteJoin->error();
    } else {
        if (!m_panels.invitePanel->isShown())
            openInvitePanel();
        label = m_panels.invitePanel->joinHint();
    }
    label->setText(message);
    label->setHidden(false);
}

void ShelfSceneView::setWaitingForInvite(bool waiting, const std::optional<std::string>& name)
{
    // The layout is redone only when setWaiting returns true.
    if (m_friendActions.setWaiting(waiting, name))
        relayout(true);
}

void ShelfSceneView::setUnlocks(const std::set<std::string>& keys)
{
    m_people->setUnlocks(keys);
}

void ShelfSceneView::unlock(const std::string& key)
{
    m_people->unlock(key);
}

// Both panels receive the keys even while hidden, so they are current when next opened; only a
// visible hub needs rebuilding at once.
void ShelfSceneView::unlocksChanged()
{
    const auto& keys = m_people->unlockedKeys();
    m_panels.togetherPick->setUnlocks(keys);
    m_panels.togetherHub->unlocks = keys;
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
}

void ShelfSceneView::setDemoCardShown(bool shown)
{
    // A repeated value stops here, so it is neither stored nor announced again.
    if (shown == demoShown())
        return;
    // Set before the callback below, so that code reached from it already sees the new state.
    m_demoShown = shown;
    storeDemoPending(shown);
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
    // Only hiding is done directly; nothing here unhides the card, and the relayout follows in
    // both cases.
    if (!shown)
        demoCard()->setHidden(true);
    relayout(false);
}

} // namespace vidar
