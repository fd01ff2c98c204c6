#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherPickPanel.h"

#include <algorithm>

// The two doors into the room assembly panel: a new room with one friend picked (or, for a member of
// a shown open friends' room, the offer to walk in), and more guests for the owner's running room.

namespace vidar {

void ShelfSceneView::openTogetherPanel(int64_t friendIndex, std::optional<TogetherActivity> activity)
{
    const auto& room = togetherSession().shownRoom;
    if (room && std::ranges::find(room->members, friendIndex) != room->members.end() && room->openDoor
        && room->count < room->cap && !isOwnerTogether()) {
        showNotice(m_people->friendDisplayName(friendIndex) + " в «"
            + OwnerRoomRules::cutWords(roomWords(*room)) + "» — зайти к ним?");
        offerRoomEntry();
        return;
    }
    prepareSubPanel(friendIndex);
    m_panels.togetherPick->configure(roomGuestOptions(), friendIndex, activity);
    m_panels.togetherPick->show(subPanelOrigin(m_panels.togetherPick->frame().size, friendIndex));
    syncOverlayPanel();
    if (hasVisibleCard(friendIndex))
        setHovered(friendIndex);
}

bool ShelfSceneView::canInviteMore() const
{
    return isOwnerTogether() && m_people->ownerRoom()
        && static_cast<int64_t>(together()->members().size()) < roomCap;
}

void ShelfSceneView::openRoomInvitePanel()
{
    if (!isOwnerTogether())
        return;
    // A pair has no room to invite into, and it does not become one: nobody could be called.
    if (!m_people->ownerRoom()) {
        showNotice(std::string(kPairInviteNotice));
        return;
    }
    const auto members = static_cast<int64_t>(together()->members().size());
    if (members >= roomCap) {
        // The room's size, whoever is counted on the card.
        showRoomNotice("в комнате уже " + std::to_string(roomCap) + " — мест нет");
        return;
    }
    std::vector<TogetherPickPanel::Guest> guests;
    for (auto& guest : roomGuestOptions()) {
        if (!m_people->ownerRoom()
            || std::ranges::find(m_people->ownerRoom()->invited, guest.slot)
                == m_people->ownerRoom()->invited.end())
            guests.push_back(std::move(guest));
    }
    if (guests.empty()) {
        showRoomNotice("звать больше некого");
        return;
    }
    prepareSubPanel(std::nullopt);
    m_subIsRoom = true;
    m_panels.togetherPick->configureAdding(std::move(guests), roomCap - members);
    m_panels.togetherPick->show(roomSubPanelOrigin(m_panels.togetherPick->frame().size));
    syncOverlayPanel();
    setPairHovered(true);
}

void ShelfSceneView::inviteFromPanel(const std::vector<int64_t>& picked)
{
    auto protect = shared_from_this();
    const bool invited = !addGuests(picked).empty();
    closeSubPanels();
    if (invited || picked.empty())
        return;
    // The room changed while the panel was open: the owner learns why the pick went nowhere instead of
    // taking a closed panel for invitations sent.
    const auto members = static_cast<int64_t>(together()->members().size());
    if (!isOwnerTogether())
        showNotice("этой комнаты уже нет");
    else if (!m_people->ownerRoom())
        showNotice(std::string(kPairInviteNotice));
    else if (members >= roomCap)
        showNotice("в комнате уже " + std::to_string(members) + " — мест нет");
    else
        showNotice("звать больше некого");
}

} // namespace vidar
