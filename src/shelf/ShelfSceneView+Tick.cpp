/*
 * Gives the scene its part in the frame clock. registerIn hands the clock the scene itself along
 * with the views and rigs that tickables gathers, and advance is the scene's own share of each
 * tick: it keeps an open profile beside its anchor and refreshes the time badges at intervals. The
 * fade helper and the window hook stand apart from that loop.
 */
#include "cards/CaptionView.h"
#include "cards/DemoCardView.h"
#include "cards/TimeBadge.h"
#include "kit/ViewAnimationGroup.h"
#include "panels/InviteJoinView.h"
#include "panels/ProfileView.h"
#include "rig/HeadStudioView.h"
#include "rig/RiveHeadHost.h"
#include "rig/TickLoop.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

#include <cmath>

namespace vidar {

std::vector<std::shared_ptr<Tickable>> ShelfSceneView::tickables()
{
    std::vector<std::shared_ptr<Tickable>> list;
    list.push_back(std::static_pointer_cast<ShelfSceneView>(shared_from_this()));
    list.insert(list.end(), cards().begin(), cards().end());
    list.insert(list.end(), m_riveHosts.begin(), m_riveHosts.end());
    list.insert(list.end(), headRigs().begin(), headRigs().end());
    if (m_studioRig)
        list.push_back(m_studioRig);
    list.push_back(together());
    list.push_back(m_panels.profileView);
    list.push_back(m_panels.headStudio);
    list.push_back(m_panels.inviteJoin);
    list.push_back(demoCard());
    return list;
}

void ShelfSceneView::registerIn(const std::shared_ptr<TickLoop>& clock)
{
    // Remembered weakly, for the heads that features create later.
    m_tickLoop = clock;
    for (const auto& tickable : tickables())
        clock->add(tickable);
}

void ShelfSceneView::advance(double)
{
    if (m_panels.profileView->isShown()) {
        auto anchor = profileAnchor(profileIsOwner() ? std::nullopt : profileFriendShown());
        // A missing last anchor counts as a change, so the cluster is also placed when no position
        // has been remembered yet.
        if (!m_lastProfileAnchor || m_lastProfileAnchor != anchor)
            repositionProfileCluster();
    }
    const Date now = this->now();
    // Measured from the last refresh, not the last tick: a difference of 19 does nothing, 20
    // refreshes and restarts the count.
    if (now - m_lastBadgeRefresh >= 20) {
        m_lastBadgeRefresh = now;
        refreshTimeBadges();
    }
}

void ShelfSceneView::viewDidMoveToWindow()
{
    kit::View::viewDidMoveToWindow();
    syncPanelInsets();
}

void ShelfSceneView::fadeView(kit::View& view, double alpha)
{
    if (view.isHidden())
        return;
    // Close enough counts as arrived, so repeated calls with one target start no new animation:
    // 0.995 to 1 is skipped, 0.9 to 1 runs.
    if (std::abs(view.alpha() - alpha) <= 0.01)
        return;
    kit::ViewAnimationGroup::run(0.12, [&] { view.setAlpha(alpha); });
}

} // namespace vidar
