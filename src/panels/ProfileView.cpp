#include "panels/ProfileView.h"

#include "model/Tokens.h"

namespace vidar {

const kit::Color& ProfileView::presenceDot()
{
    return Tokens::Availability::open();
}

const kit::Color& ProfileView::dndDot()
{
    return Tokens::Availability::silent();
}

using core::CallRecord;

void ProfileView::configure(int64_t friendIndex, const std::string& name, const std::string& handle,
    const std::optional<std::string>&, const std::vector<Facet>&, const std::vector<std::string>&,
    const std::vector<int64_t>&, std::shared_ptr<HeadPuppet> rig, bool, std::optional<bool>,
    std::function<std::optional<kit::Image>(int64_t)>)
{
    m_rig = std::move(rig);
    PopoverStandIn::record(
        "configure(friend: " + std::to_string(friendIndex) + ", name: " + name + ", handle: " + handle + ")");
    m_friend = friendIndex;
    m_isOwner = false;
}

void ProfileView::record(const char* name, const kit::Rect& anchor, kit::Size scene)
{
    PopoverStandIn::record(std::string(name) + "(anchor: " + CallRecord::number(anchor.origin.x) + " "
        + CallRecord::number(anchor.origin.y) + " " + CallRecord::number(anchor.size.width) + " "
        + CallRecord::number(anchor.size.height) + ", scene: " + CallRecord::number(scene.width) + " "
        + CallRecord::number(scene.height) + ")");
}

void ProfileView::place(const kit::Rect& anchor, kit::Size scene, std::optional<Band>, std::optional<Room>)
{
    record("place", anchor, scene);
    m_plan = ProfileBento::Plan { .liftsCard = false, .union_ = anchor };
}

void ProfileView::show(const kit::Rect& anchor, kit::Size scene, std::optional<Band>, std::optional<Room>)
{
    record("show", anchor, scene);
    m_plan = ProfileBento::Plan { .liftsCard = false, .union_ = anchor };
    setHidden(false);
    m_isShown = true;
}

void ProfileView::hide()
{
    if (!m_isShown)
        return;
    hideRecorded();
    m_friend.reset();
    m_plan.reset();
}

bool ProfileView::hits(kit::Point) const
{
    return false;
}

} // namespace vidar
