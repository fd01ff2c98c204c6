#pragma once

#include <memory>

namespace vidar {

class CardActionTray;
class CardView;
class FriendSearchView;
class HeadStudioView;
class HistoryPanelView;
class InviteJoinView;
class InvitePanelView;
class MiniStripView;
class PingStripView;
class ProfileView;
class SettingsView;
class ShelfPlaceholderView;
class StudioCardView;
class StudioConsoleView;
class TogetherEndButton;
class TogetherHubView;
class TogetherInviteBanner;
class TogetherPickPanel;
class UnreadCardView;
class UnreadPanelView;

// The views the shelf scene makes once and shows around its row of cards: the owner's studio card and
// console, the trays and strips that rise over a card, the popovers and panels, the compact strip, the
// placeholder and the extra cards. The scene alone makes and replaces them; everyone else reads them
// through the scene. Main thread only.
struct ShelfPanels {
    std::shared_ptr<StudioCardView> studioCard;
    std::shared_ptr<StudioConsoleView> studioConsole;
    std::shared_ptr<CardActionTray> actionTray;
    std::shared_ptr<CardActionTray> roomTray;
    std::shared_ptr<TogetherEndButton> togetherEnd;
    std::shared_ptr<PingStripView> pingStrip;
    std::shared_ptr<TogetherPickPanel> togetherPick;
    std::shared_ptr<HistoryPanelView> historyPanel;
    std::shared_ptr<UnreadCardView> unreadCard;
    std::shared_ptr<UnreadPanelView> unreadPanel;
    std::shared_ptr<TogetherHubView> togetherHub;
    std::shared_ptr<TogetherInviteBanner> togetherInviteBanner;
    std::shared_ptr<FriendSearchView> friendSearch;
    std::shared_ptr<InvitePanelView> invitePanel;
    std::shared_ptr<InviteJoinView> inviteJoin;
    std::shared_ptr<ProfileView> profileView;
    std::shared_ptr<HeadStudioView> headStudio;
    std::shared_ptr<SettingsView> settingsView;
    std::shared_ptr<MiniStripView> miniStrip;
    std::shared_ptr<ShelfPlaceholderView> placeholder;
    std::shared_ptr<CardView> newCard;
};

} // namespace vidar
