#include "cards/CardView.h"
#include "cards/StudioConsoleView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherInviteBanner.h"

#include <algorithm>

// A friend's invitation to do something together: written to the history at once, shown on the banner
// beside the friend's card a moment later unless the owner is muted, dormant after the banner's
// timeout, and answerable from the banner or the history until it is answered or withdrawn.

namespace vidar {

namespace {

// Where the inviting friend's head looks when the banner comes, and for how long.
constexpr kit::Point kInviteGlancePoint { 40, 30 };
constexpr double kInviteGlanceHold = 1.2;
constexpr double kBannerMargin = 4;
// The banner never stands higher than this.
constexpr double kBannerTopLimit = 262;

} // namespace

void ShelfSceneView::receiveTogetherInvite(int64_t from, TogetherActivity activity)
{
    // The inbox context belongs to this call alone: it is gone when the call returns, written or not.
    const auto identity = takeEntryIdentity(EntryAuthor::incoming);
    if (!isShelfSlot(from))
        return;
    // A friend shown in a friends' session may still ask, as long as the server put it there.
    if (isTogetherMember(from) && !togetherSession().remotePairShown)
        return;
    if (isOwnerTogether() || m_invitations.holdsInvitationFrom(from))
        return;
    auto protect = shared_from_this();

    const HistoryEntry entry = incomingEntry(
        identity, from, HistoryEntry::Kind::togetherInvite(std::string(activity.labelButton())));
    recordIncoming(entry);

    if (m_people->inboxIsSilent()) {
        m_invitations.addDormant(entry.id, { .friendIndex = from, .activity = activity });
        refreshInboxLight();
        return;
    }

    auto weak = weakSelf();
    const bool displaces = m_invitations.bannered().has_value();
    m_invitations.banner(
        { .friendIndex = from, .activity = activity, .historyId = entry.id },
        [weak, from, activity] {
            if (auto scene = weak.lock())
                scene->revealInviteBanner(from, activity);
        },
        [weak] {
            if (auto scene = weak.lock())
                scene->dismissIncomingTogether();
        });
    // The displaced invitation went dormant. Its banner goes at once, so that no click meant for it
    // answers the newer one before that one's banner comes.
    if (displaces) {
        m_panels.togetherInviteBanner->hide();
        refreshInboxLight();
    }
}

void ShelfSceneView::revealInviteBanner(int64_t friendIndex, TogetherActivity activity)
{
    const auto& bannered = m_invitations.bannered();
    if (!bannered || bannered->friendIndex != friendIndex)
        return;
    if (const auto rig = slotHeadRig(friendIndex))
        rig->glance(kInviteGlancePoint, kInviteGlanceHold);
    card(friendIndex)->bloom();
    m_panels.studioConsole->receiveGlow();
    m_panels.togetherInviteBanner->configure(
        friendIndex, m_people->friendDisplayName(friendIndex), activity, headToken(friendIndex));
    m_panels.togetherInviteBanner->show(inviteBannerOrigin(friendIndex));
}

kit::Point ShelfSceneView::inviteBannerOrigin(int64_t friendIndex) const
{
    const kit::Size banner = TogetherInviteBanner::size;
    double centre = 0;
    if (isShelfSlot(friendIndex) && !card(friendIndex)->isHidden()) {
        centre = card(friendIndex)->frame().midX();
    } else {
        // No card to stand by: the middle of the friends' part of the row.
        centre = layout().feedX() + layout().feedMaxWidth() / 2;
    }
    const kit::Size scene = frame().size;
    const double x = std::min(
        std::max(centre - banner.width / 2, kBannerMargin), scene.width - banner.width - kBannerMargin);
    const double y = std::min(scene.height - banner.height - kBannerMargin, kBannerTopLimit);
    return { x, y };
}

void ShelfSceneView::followInviteBanner(int64_t slot)
{
    const auto& bannered = m_invitations.bannered();
    if (!bannered || bannered->friendIndex != slot || !m_panels.togetherInviteBanner->isShown())
        return;
    m_panels.togetherInviteBanner->setFrameOrigin(
        { inviteBannerOrigin(slot).x, m_panels.togetherInviteBanner->frame().origin.y });
}

void ShelfSceneView::acceptIncomingTogether()
{
    const auto& bannered = m_invitations.bannered();
    if (!bannered)
        return;
    // A second session cannot start while the owner sits in one; the invitation stays answerable.
    if (isOwnerTogether()) {
        showNotice(std::string(kAlreadyInRoomNotice));
        return;
    }
    auto protect = shared_from_this();
    const auto invitation = *m_invitations.takeBannered();
    m_panels.togetherInviteBanner->hide();
    history()->markRead(invitation.historyId, now());
    if (onAcceptIncomingTogether)
        onAcceptIncomingTogether(invitation.friendIndex);
    acceptTogether(invitation.friendIndex, invitation.activity, std::nullopt);
}

void ShelfSceneView::declineIncomingTogether()
{
    const auto invitation = m_invitations.takeBannered();
    if (!invitation)
        return;
    auto protect = shared_from_this();
    m_panels.togetherInviteBanner->hide();
    history()->markRead(invitation->historyId, now());
    if (onDeclineIncomingTogether)
        onDeclineIncomingTogether(invitation->friendIndex);
}

void ShelfSceneView::dismissIncomingTogether()
{
    const auto invitation = m_invitations.takeBannered();
    if (!invitation)
        return;
    m_panels.togetherInviteBanner->hide();
    m_invitations.addDormant(
        invitation->historyId, { .friendIndex = invitation->friendIndex, .activity = invitation->activity });
    refreshInboxLight();
}

void ShelfSceneView::clearIncomingTogether(int64_t from)
{
    const Date moment = now();
    if (m_invitations.bannered() && m_invitations.bannered()->friendIndex == from) {
        const auto invitation = *m_invitations.takeBannered();
        m_panels.togetherInviteBanner->hide();
        history()->markRead(invitation.historyId, moment);
    }
    for (const auto& id : m_invitations.takeDormantFrom(from))
        history()->markRead(id, moment);
    refreshInboxLight();
}

void ShelfSceneView::restoreDormantInvites()
{
    for (const auto& entry : history()->entries()) {
        if (entry.isRead() || m_invitations.dormant().contains(entry.id))
            continue;
        const auto* invite = std::get_if<HistoryEntry::Kind::TogetherInvite>(&entry.kind.value());
        if (!invite)
            continue;
        const auto activities = TogetherActivity::allCases();
        const auto match = std::ranges::find_if(
            activities, [&](TogetherActivity a) { return a.labelButton() == invite->activity; });
        m_invitations.addDormant(entry.id,
            { .friendIndex = entry.friendIndex,
                .activity = match != activities.end() ? *match : TogetherActivity(TogetherActivity::idle) });
    }
}

void ShelfSceneView::acceptTogetherInvite(const HistoryEntry& entry)
{
    if (m_invitations.isBannered(entry.id)) {
        acceptIncomingTogether();
        return;
    }
    // Refused while the owner sits in a session, and then still answerable.
    if (m_invitations.dormant().contains(entry.id) && isOwnerTogether()) {
        showNotice(std::string(kAlreadyInRoomNotice));
        return;
    }
    const auto dormant = m_invitations.takeDormant(entry.id);
    history()->markRead(entry.id, now());
    if (!dormant)
        return;
    const int64_t friendIndex = dormant->friendIndex;
    // As on arrival: a friend shown in a session only when the server put the session there.
    if (!isShelfSlot(friendIndex) || (isTogetherMember(friendIndex) && !togetherSession().remotePairShown))
        return;
    auto protect = shared_from_this();
    if (onAcceptIncomingTogether)
        onAcceptIncomingTogether(friendIndex);
    acceptTogether(friendIndex, dormant->activity, std::nullopt);
}

void ShelfSceneView::declineTogetherInvite(const HistoryEntry& entry)
{
    if (m_invitations.isBannered(entry.id)) {
        declineIncomingTogether();
        return;
    }
    const auto dormant = m_invitations.takeDormant(entry.id);
    history()->markRead(entry.id, now());
    if (dormant && onDeclineIncomingTogether)
        onDeclineIncomingTogether(dormant->friendIndex);
}

} // namespace vidar
