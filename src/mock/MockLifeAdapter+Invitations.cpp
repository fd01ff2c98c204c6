#include "mock/MockLifeAdapter.h"
#include "model/HeadPresets.h"

#include <algorithm>
#include <utility>

// The simulated answer to an opened invitation link: the first person of the default incoming pool is
// the inviter, and joining puts them in the owner's list.

namespace vidar {

namespace {

// The owner's shelf is full of the simulated friends: a new friend lands in the list.
constexpr std::string_view kScope = "roster";

OwnerAppearance lookOf(const MockLifeAdapter::Candidate& candidate)
{
    const auto& looks = HeadPresets::all();
    const auto count = static_cast<int64_t>(looks.size());
    return looks[static_cast<size_t>(((candidate.presetStep % count) + count) % count)];
}

} // namespace

void MockLifeAdapter::previewInvite(const std::string&)
{
    auto scene = m_scene.lock();
    const auto& pool = defaultIncomingPool();
    if (!scene || pool.empty())
        return;
    m_invitePreview = pool.front();
    scene->showInviteScreen(m_invitePreview->name, lookOf(*m_invitePreview), std::string(kScope));
}

void MockLifeAdapter::acceptPendingInvite()
{
    if (!m_invitePreview)
        return;
    const Candidate inviter = *std::exchange(m_invitePreview, std::nullopt);
    after(0.6, 1.4, [inviter](MockLifeAdapter& self, ShelfSceneView& scene) {
        const bool known = std::ranges::any_of(self.m_people->addedFriends(),
            [&](const ShelfSceneView::AddedFriend& added) { return added.profile.handle == inviter.handle; });
        if (!known)
            scene.addFriend(inviter.name, inviter.handle, inviter.tagline, inviter.tags, inviter.presetStep,
                inviter.nowText, true, std::nullopt);
        scene.closeInviteJoin();
        scene.closeInvitePanel();
        self.m_log("[friend] " + inviter.name + " по приглашению — теперь в списке");
    });
}

} // namespace vidar
