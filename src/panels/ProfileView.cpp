#include "panels/ProfileView.h"

#include "kit/Font.h"
#include "kit/TextLayout.h"
#include "model/Tokens.h"

#include <cmath>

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
    const std::vector<int64_t>&, std::shared_ptr<HeadPuppet>, bool, std::optional<bool>,
    std::function<std::optional<kit::Image>(int64_t)>)
{
    PopoverStandIn::record(
        "configure(friend: " + std::to_string(friendIndex) + ", name: " + name + ", handle: " + handle + ")");
    m_friend = friendIndex;
    m_isOwner = false;
}

void ProfileView::setFriend(int64_t friendIndex)
{
    m_friend = friendIndex;
    m_isOwner = false;
}

void ProfileView::setOwner()
{
    m_friend.reset();
    m_isOwner = true;
}

void ProfileView::reset()
{
    m_built.clear();
    m_rig.reset();
    m_centerIsBot = false;
}

void ProfileView::setCenter(std::shared_ptr<HeadPuppet> rig, bool isBot)
{
    m_rig = std::move(rig);
    m_centerIsBot = isBot;
}

std::optional<ProfileView::Built> ProfileView::headerPlate(
    const std::string& name, const std::string& handle) const
{
    return Built { .content = HeaderContent { .name = name, .handle = handle }, .size = {} };
}

std::optional<ProfileView::Built> ProfileView::nowPlate(const std::vector<Facet>& facets) const
{
    if (facets.empty())
        return std::nullopt;
    return Built { .content = NowContent { .facets = facets }, .size = {} };
}

std::optional<ProfileView::Built> ProfileView::ownerNowPlate(const std::optional<std::string>& line) const
{
    return Built { .content = OwnerNowContent { .line = line }, .size = {} };
}

std::optional<ProfileView::Built> ProfileView::stackPlate(
    std::vector<Row> rows, double width, double rowGap) const
{
    if (rows.empty())
        return std::nullopt;
    return Built { .content = StackContent { .rows = std::move(rows), .width = width, .rowGap = rowGap },
        .size = { width, 0 } };
}

std::optional<ProfileView::Built> ProfileView::aboutPlate(
    const std::optional<std::string>& tagline, const std::vector<std::string>& tags) const
{
    if ((!tagline || tagline->empty()) && tags.empty())
        return std::nullopt;
    return Built { .content = AboutContent { .tagline = tagline, .tags = tags }, .size = {} };
}

ProfileView::Row ProfileView::share(std::vector<ActionButton> buttons, double total, double gap, bool subdued)
{
    return ActionRow { .buttons = std::move(buttons), .total = total, .gap = gap, .subdued = subdued };
}

ProfileView::StatusChip ProfileView::statusChip(std::string text, bool active)
{
    // Padding, the 8-point dot and its gap around the word.
    constexpr double kChrome = 10 + 8 + 6 + 10;
    kit::TextStyle style;
    style.font = kit::Font::system(12, kit::FontWeight::semibold);
    const double word = kit::measureText(text, style).width;
    return StatusChip { .text = std::move(text), .active = active, .width = std::ceil(word + kChrome) };
}

ProfileView::Row ProfileView::controls(
    std::vector<std::variant<StatusChip, ActionButton>> controls, double gap, bool subdued)
{
    return ControlRow { .controls = std::move(controls), .gap = gap, .subdued = subdued };
}

void ProfileView::tap(Action action)
{
    const auto fire = [](const std::function<void()>& callback) {
        if (callback)
            callback();
    };
    switch (action) {
    case Action::ping:
        return fire(onPing);
    case Action::bubble:
        return fire(onBubble);
    case Action::together:
        return fire(onTogether);
    case Action::setOnShelf:
        return fire(onSetOnShelf);
    case Action::unfriend:
        return fire(onUnfriend);
    case Action::block:
        return fire(onBlock);
    case Action::openSettings:
        return fire(onOpenSettings);
    case Action::editLook:
        return fire(onEditLook);
    case Action::editProfile:
        return fire(onEditProfile);
    }
}

void ProfileView::tap(const StatusChip& chip)
{
    if (onToggleDND)
        onToggleDND(!chip.active);
}

ProfileView::Row ProfileView::mutualRow(
    std::vector<int64_t> indexes, std::function<std::optional<kit::Image>(int64_t)> headImage)
{
    return MutualRow { .indexes = std::move(indexes), .headImage = std::move(headImage) };
}

void ProfileView::setPlate(ProfileBento::Plate plate, std::optional<Built> built)
{
    if (built)
        m_built.insert_or_assign(plate, std::move(*built));
    else
        m_built.erase(plate);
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
