#include "cards/StudioConsoleView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <algorithm>

// The together hub from the shelf's side: which friends, requests, session and lines it shows, where it
// opens and when it is rebuilt. The shelf is the hub's only source; the hub keeps nothing of its own.

namespace vidar {

namespace {

constexpr double kHubEdge = 4;

} // namespace

std::vector<int64_t> ShelfSceneView::hubFriendIndices() const
{
    std::vector<int64_t> indices;
    for (int64_t slot : feedOrder()) {
        if (!presentSlots() || presentSlots()->contains(slot))
            indices.push_back(slot);
    }
    for (size_t i = 0; i < addedFriends().size(); ++i)
        indices.push_back(cardCount() + static_cast<int64_t>(i));
    return indices;
}

std::vector<TogetherHubView::FriendItem> ShelfSceneView::hubFriendItems() const
{
    const bool shelfManaged = static_cast<bool>(onSetFriendOnShelf);
    std::vector<TogetherHubView::FriendItem> items;
    for (int64_t index : hubFriendIndices()) {
        const AddedFriend* listed = nullptr;
        if (index >= cardCount() && index - cardCount() < static_cast<int64_t>(addedFriends().size()))
            listed = &addedFriends()[static_cast<size_t>(index - cardCount())];
        const SlotRecord* slot = isShelfSlot(index) ? &slots()[static_cast<size_t>(index)] : nullptr;
        const bool onShelf = slot && slot->friendId.has_value();
        // Nobody busy in a pair or room is offered, and no friend off the shelf: the room's panel takes
        // shelf friends only. A slot whose friend has no id yet is offered unless the live side seats.
        bool alive = listed ? listed->alive : slot && slot->alive;
        if (alive && isBusyInAnyPair(index))
            alive = false;
        else if (alive && !onShelf)
            alive = !listed && !shelfManaged;
        items.push_back({
            .index = index,
            .name = listed ? listed->name
                : slot     ? slot->name
                           : std::string(),
            .alive = alive,
            .nowText = m_people->friendRosterLine(index),
            .sleeping = !listed && slot && slot->night,
            .pinnable = onShelf,
            .onShelf = onShelf,
            .shelfToggle = shelfManaged,
        });
    }
    return items;
}

void ShelfSceneView::reloadTogetherHub()
{
    // Rows are never replaced under a carry; its end or cancel rebuilds.
    if (m_panels.togetherHub->carry())
        return;

    std::optional<TogetherHubView::SceneInfo> scene;
    if (const auto& members = together()->members(); !members.empty()) {
        scene = TogetherHubView::SceneInfo {
            .title = togetherTitle(members),
            .members = members,
            .includesOwner = std::ranges::find(members, cardCount()) != members.end(),
        };
    }
    std::vector<TogetherHubView::IncomingItem> incoming;
    for (const auto& invite : incomingInvites())
        incoming.push_back({ .id = invite.id, .name = invite.name, .handle = invite.handle });
    std::optional<std::string> pendingName;
    if (m_people->pendingInvite() && isShelfSlot(m_people->pendingInvite()->friendIndex))
        pendingName = slots()[static_cast<size_t>(m_people->pendingInvite()->friendIndex)].name;

    auto weak = weakSelf();
    m_panels.togetherHub->configure(m_togetherHubTab, hubFriendItems(), incoming, scene, pendingName,
        m_people->pendingFriendHandle(), otherPairLines(),
        [weak](int64_t index) -> std::optional<kit::Image> {
            auto scene = weak.lock();
            return scene ? scene->headToken(index) : std::nullopt;
        });

    if (m_panels.togetherHub->isShown()) {
        m_panels.togetherHub->show(hubOrigin());
        syncOverlayPanel();
    }
}

kit::Point ShelfSceneView::hubOrigin() const
{
    // The hub's right edge lines up with the owner card's, never nearer the shelf's left edge than 4.
    const kit::Size size = m_panels.togetherHub->frame().size;
    return { std::max(kHubEdge, studioOriginX() + Tokens::Layout::studioW - size.width),
        popoverY(size.height) };
}

void ShelfSceneView::openTogetherHub(bool onTogetherTab)
{
    if (onTogetherTab)
        m_togetherHubTab = TogetherHubView::Tab::together;
    closeExcluded(OverlayStack::Opening::hub);
    reloadTogetherHub();
    m_panels.togetherHub->show(hubOrigin());
    syncOverlayPanel();
    m_panels.studioConsole->setEngaged(StudioConsoleView::Cell::friends);
}

void ShelfSceneView::switchTogetherHubTab(TogetherHubView::Tab tab)
{
    m_togetherHubTab = tab;
    reloadTogetherHub();
}

} // namespace vidar
