#include "shelf/ShelfSceneView.h"

#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/CardActionTray.h"
#include "cards/DemoCardView.h"
#include "cards/LadderSlotView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/UnreadCardView.h"
#include "kit/Label.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/InviteJoinView.h"
#include "panels/InvitePanelView.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "rig/BackdropView.h"
#include "rig/MiniStripView.h"
#include "rig/RiveHeadHost.h"
#include "shelf/ShelfPlaceholderView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"
#include "together/TogetherHubView.h"
#include "together/TogetherInviteBanner.h"
#include "together/TogetherPickPanel.h"

#include <algorithm>

namespace vidar {

bool CardNote::hasUnreadIncoming() const
{
    const auto* chat = std::get_if<Chat>(&value);
    return chat && std::any_of(chat->messages.begin(), chat->messages.end(), [](const CardMessage& m) {
        return !m.mine && !m.read;
    });
}

ShelfSceneView::ShelfSceneView(int64_t cardCount, Setup setup)
    : kit::View({})
    , m_now(setup.now ? std::move(setup.now) : DateSource(systemDate))
    , m_heads(setup.heads)
    , m_people(
          setup.people ? std::move(setup.people) : ShelfPeople::create(cardCount, std::move(setup.owner)))
    , m_cardCount(cardCount)
    , m_layout(cardCount)
    , m_history(setup.history ? std::move(setup.history) : HistoryLog::create(std::nullopt, m_now(), m_now))
{
}

ShelfSceneView::~ShelfSceneView() = default;

void ShelfSceneView::setPresentSlots(std::optional<std::set<int64_t>> slots)
{
    m_people->setPresentSlots(std::move(slots));
}

void ShelfSceneView::updatePresentSlots(const std::function<void(std::optional<std::set<int64_t>>&)>& change)
{
    m_people->updatePresentSlots(change);
}

kit::Point ShelfSceneView::historyCellCentre() const
{
    return m_panels.studioConsole->frame().origin
        + StudioConsoleView::cellRect(StudioConsoleView::Cell::history).center();
}

void ShelfSceneView::setWaitingInvite(bool waiting, std::optional<std::string> name)
{
    m_friendActions.setWaiting(waiting, name);
}

} // namespace vidar
