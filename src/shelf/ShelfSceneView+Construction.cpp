/*
 * Builds the shelf scene and its child views, and connects their callbacks to the scene's actions.
 * create() makes the object and then runs build(), which fixes the frame, builds and wires the
 * children in a set order, and finishes with the first layout pass. Children keep only weak links
 * to the scene, and a tap travels from child to callback to a scene method. Friends are known by
 * slots 0 up to the card count, and the card count itself stands for the owner. Later steps use
 * what earlier ones made: the profile wiring, for instance, needs the click catcher that
 * buildSubPanels() registers.
 */
#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/CardActionTray.h"
#include "cards/DemoCardView.h"
#include "cards/LadderSlotView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "model/HeadPresets.h"
#include "model/NowCatalog.h"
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
#include "rig/HeadStudioView.h"
#include "rig/KawaiiRig.h"
#include "rig/MiniStripView.h"
#include "rig/RiveHeadHost.h"
#include "shelf/ShelfPlaceholderView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"
#include "together/TogetherHubView.h"
#include "together/TogetherInviteBanner.h"
#include "together/TogetherPickPanel.h"

#include <algorithm>
#include <random>

namespace vidar {

namespace {

// Both the scene's frame and the sub-panel catcher take this height, so that the catcher covers
// the scene from top to bottom.
constexpr double kSceneHeight = 420;

// A child callback that holds the scene weakly: once the scene is gone it does nothing.
template <typename Action> auto guarded(std::weak_ptr<ShelfSceneView> weak, Action action)
{
    // The locked pointer lives until the action returns, so the scene can't be destroyed halfway
    // through its own callback. The lambda returns nothing, whatever the action returns, so a
    // callback whose caller needs a result has to be written by hand, as onDragBegin in wireCard()
    // is.
    return [weak = std::move(weak), action = std::move(action)](auto&&... args) {
        if (auto scene = weak.lock())
            action(*scene, std::forward<decltype(args)>(args)...);
    };
}

// Adds a child and, when z is given, sets its layer's depth first. Without z the depth stays as it
// was, which is how the studio console keeps the 150 it was given before being added.
void add(kit::View& parent, const std::shared_ptr<kit::View>& child, std::optional<double> z = std::nullopt)
{
    if (z)
        child->layer()->setZPosition(*z);
    parent.addSubview(child);
}

} // namespace

// Construction takes two steps because build() locks a weak reference to the scene, and that works
// only once a shared_ptr owns the object. A negative card count becomes zero: -3 gives a scene
// without friend cards, in which index 0 is the owner.
std::shared_ptr<ShelfSceneView> ShelfSceneView::create(int64_t cardCount, Setup setup)
{
    auto scene = std::shared_ptr<ShelfSceneView>(
        new ShelfSceneView(std::max<int64_t>(cardCount, 0), std::move(setup)));
    scene->build();
    return scene;
}

// Order matters here. The together card has to exist before buildChildren() places it, and the
// frame has to be set before the strip and the catcher take their size from it. The layout passes
// come last, when there are children to place.
void ShelfSceneView::build()
{
    auto weak = weakSelf();
    // From here on the scene follows every change of its people; the observer shares the scene's life.
    const auto self = weak.lock();
    // The pointer made here addresses the Observer part of the scene but counts on the scene's own
    // control block. Wrapping the raw pointer in a separate shared_ptr would create a second owner
    // and delete the scene twice.
    m_people->addObserver(
        std::shared_ptr<ShelfPeople::Observer>(self, static_cast<ShelfPeople::Observer*>(self.get())));
    // The together card asks this factory for heads. It captures the scene weakly because the
    // scene owns the card, and it answers null when the scene is gone or when makeTogetherRig()
    // has no rig to give.
    m_together = TogetherCardView::create(m_cardCount, [weak](int64_t index) -> std::shared_ptr<HeadPuppet> {
        auto scene = weak.lock();
        return scene ? scene->makeTogetherRig(index) : nullptr;
    });

    setFrame({ 0, 0, layout().contentBudget() + Tokens::Layout::leftMargin + Tokens::Layout::rightMargin,
        kSceneHeight });
    // Known before the children are placed, so that the owner's card starts where the first layout
    // pass will put it.
    m_studioOriginX = m_layout.studioX();

    buildChildren();

    // The feed starts in slot order: three cards give 0, 1, 2. The entries are slot numbers, so a
    // later change of order moves numbers here and leaves the vectors of cards and captions as
    // they are.
    const auto count = static_cast<size_t>(m_cardCount);
    m_feedOrder.resize(count);
    for (size_t i = 0; i < count; ++i)
        m_feedOrder[i] = static_cast<int64_t>(i);

    refreshInboxLight();
    restoreDormantInvites();

    relayout(false);
    // A scene that starts compact applies the layout directly, because setCompactMode() returns at
    // once when the mode is unchanged. This way neither onCompactChanged nor onOwnerProfileChanged
    // is called for a mode that was there from the start.
    if (isCompact())
        applyCompactLayout();
}

std::shared_ptr<HeadPuppet> ShelfSceneView::makeSlotRig(int64_t slot) const
{
    return KawaiiRig::create(RigPreset::slot(slot), kawaiiStyle(slot));
}

std::shared_ptr<HeadPuppet> ShelfSceneView::makeOwnerRig() const
{
    return KawaiiRig::create(m_people->owner().appearance.preset(), m_people->owner().appearance.style());
}

// Gives the together card a head for one member. With five cards, 0 to 4 are the friends' slots
// and 5 is the owner, who gets a rig from the current appearance instead of a slot preset. In rive
// mode there is no rig, so callers must accept null.
std::shared_ptr<HeadPuppet> ShelfSceneView::makeTogetherRig(int64_t index) const
{
    if (riveMode())
        return nullptr;
    if (index == m_cardCount)
        return makeOwnerRig();
    return makeSlotRig(index);
}

// Creates the subviews from back to front, as the numbers in the comments count them. Siblings of
// equal depth are drawn in the order they were added, so moving a step can change what covers
// what. Some steps also depend on earlier ones: buildOwnerCard() creates the history panel that is
// added below, and wireProfile() reads the action scrim set by buildSubPanels().
void ShelfSceneView::buildChildren()
{
    auto weak = weakSelf();

    buildBackdropAndLadder(weak);

    // 5: the cards, their heads and captions.
    for (int64_t slot = 0; slot < m_cardCount; ++slot)
        buildCard(slot);

    // 6-7: the together card and its caption.
    m_together->setFrameOrigin({ Tokens::Layout::leftMargin, ShelfGeometry::cardRowY });
    // The index follows the together card's numbering, so the card count means the owner and has
    // to be tested before the value is used as a friend's slot.
    m_together->onTap = guarded(weak, [](ShelfSceneView& s, int64_t index) {
        if (index == s.m_cardCount)
            s.openOwnerProfile();
        else
            s.openProfile(index);
    });
    add(*this, m_together);
    m_togetherCaption = CaptionView::create();
    add(*this, m_togetherCaption, 190);

    buildOwnerCard();
    buildTrays(weak);
    buildSubPanels(weak);

    // 19-30: the popovers.
    add(*this, m_panels.historyPanel, 220);
    wirePopovers();
    wireHubAndSearch();
    wireProfile();

    // 31: the compact strip, directly above the backdrop.
    m_panels.miniStrip = MiniStripView::create(bounds());
    // The strip starts hidden, and applyCompactLayout() shows it. Until then its taps can't
    // arrive, so the handlers below may assume compact mode.
    m_panels.miniStrip->setHidden(true);
    m_panels.miniStrip->layer()->setZPosition(5);
    m_panels.miniStrip->onTapHead
        = guarded(weak, [](ShelfSceneView& s, int index) { s.exitCompactAndOpen(index); });
    // Compact mode has to end before the panel opens. The switch runs applyCompactLayout(), which
    // hides the history panel and closes the profile, so opening first would close again what was
    // just opened. The owner's handler keeps the same order.
    m_panels.miniStrip->onTapHistory = guarded(weak, [](ShelfSceneView& s) {
        s.setCompactMode(false);
        s.openHistory();
    });
    m_panels.miniStrip->onTapOwner = guarded(weak, [](ShelfSceneView& s) {
        s.setCompactMode(false);
        s.openOwnerProfile();
    });
    addSubview(m_panels.miniStrip, kit::View::Ordering::above, m_backdrop.get());

    // Runs last, when the panels and both scrims exist.
    registerOverlays();
}

void ShelfSceneView::buildBackdropAndLadder(const std::weak_ptr<ShelfSceneView>& weak)
{
    // 1-4: the backdrop glow, the placeholder, the ladder and its note.
    m_backdrop = BackdropView::create({ 56, 122, layout().contentBudget() + 44, 152 });
    add(*this, m_backdrop);
    m_panels.placeholder = ShelfPlaceholderView::create();
    m_panels.placeholder->setHidden(true);
    m_panels.placeholder->onTap = guarded(weak, [](ShelfSceneView& s) { s.openFriendSearch(); });
    add(*this, m_panels.placeholder);
    // Three ladder slots are made once and stay hidden until a layout needs them. Each is kept in
    // m_ladderSlots in the order it was made, and compact mode hides them through that vector.
    for (int i = 0; i < 3; ++i) {
        auto slot = LadderSlotView::create();
        slot->setHidden(true);
        // The slot owns this callback, so a strong capture of the slot would be a cycle that keeps
        // it alive for good.
        std::weak_ptr<LadderSlotView> weakSlot = slot;
        slot->onTap = guarded(weak, [weakSlot](ShelfSceneView& s) {
            auto ladder = weakSlot.lock();
            if (!ladder)
                return;
            // The kind is read at the moment of the tap, not when the callback is made, so one
            // slot can change between waiting and free without being wired again. A waiting slot
            // leads to the invite panel, any other kind to the friend search.
            if (ladder->kind().isWaiting())
                s.openInvitePanel();
            else
                s.openFriendSearch();
        });
        add(*this, slot);
        m_ladderSlots.push_back(slot);
    }
    m_ladderNote = kit::Label::create("три друга — и лента оживает");
    m_ladderNote->setHidden(true);
    m_ladderNote->setFont(kit::Font::rounded(10, kit::FontWeight::medium));
    m_ladderNote->setTextColor(kit::Color::white(0.6));
    m_ladderNote->setAlignment(kit::TextAlignment::center);
    m_ladderNote->layer()->setBackgroundColor(kit::Color::fromRGB255(16, 16, 20, 0.72));
    m_ladderNote->layer()->setCornerRadius(7);
    m_ladderNote->layer()->setCornerCurve(kit::CornerCurve::continuous);
    add(*this, m_ladderNote);
}

// Builds the owner's half of the shelf. Card and console are placed from studioOriginX(), which
// build() has set by now; the console stands one card width and one gap to the right of the card's
// origin. The history panel is created here, before it joins the scene, because
// wireOwnerControls() sets its callbacks and would otherwise reach through a null pointer.
void ShelfSceneView::buildOwnerCard()
{
    // 8-10: the owner's card, caption, head and console.
    m_panels.studioCard = StudioCardView::create();
    m_panels.studioConsole = StudioConsoleView::create();
    m_panels.studioConsole->setFrameOrigin(
        { studioOriginX() + Tokens::Layout::studioW + Tokens::Layout::feedGap, ShelfGeometry::cardRowY });
    m_panels.studioConsole->layer()->setZPosition(150);
    m_panels.studioCard->setFrameOrigin({ studioOriginX(), ShelfGeometry::cardRowY });
    add(*this, m_panels.studioCard, 150);
    m_studioCaption = CaptionView::create();
    add(*this, m_studioCaption, 190);
    // In rive mode no owner rig is made here, so m_studioRig can be null and code that uses it
    // must check.
    if (!riveMode()) {
        m_studioRig = makeOwnerRig();
        m_panels.studioCard->host(*m_studioRig);
        if (ownerMood())
            m_studioRig->set(*ownerMood());
        // The owner's scene is looked up under the card count, the owner's index. It is set
        // without animation, as this is the first state and there is nothing to move from.
        m_studioRig->setScene(sceneFamily(m_cardCount), Animate::no);
    }
    add(*this, m_panels.studioConsole);
    m_panels.historyPanel = HistoryPanelView::create();
    wireOwnerControls();
}

void ShelfSceneView::buildTrays(const std::weak_ptr<ShelfSceneView>& weak)
{
    // 11-13: the trays and the together word.
    m_panels.actionTray = CardActionTray::create(
        { CardActionTray::Action::ping, CardActionTray::Action::message, CardActionTray::Action::together });
    add(*this, m_panels.actionTray, 205);
    m_panels.togetherEnd = TogetherEndButton::create();
    m_panels.togetherEnd->onTap = guarded(weak, [](ShelfSceneView& s) { s.tapTogetherWord(); });
    add(*this, m_panels.togetherEnd, 205);
    // The tray doesn't know whose card it lies over, so the friend is taken from hoveredIndex()
    // when the action arrives. The index is copied before a panel opens, because opening one may
    // change the hover. Without a hovered card, or in compact mode, the action is dropped.
    m_panels.actionTray->onAction = guarded(weak, [](ShelfSceneView& s, CardActionTray::Action action) {
        if (s.isCompact() || !s.hoveredIndex())
            return;
        const int64_t friendIndex = *s.hoveredIndex();
        switch (action) {
        case CardActionTray::Action::ping:
            s.openPingPanel(friendIndex);
            break;
        case CardActionTray::Action::message:
            s.openMessagePanel(friendIndex);
            break;
        case CardActionTray::Action::together:
            s.openTogetherPanel(friendIndex, std::nullopt);
            break;
        default:
            break;
        }
    });
    m_panels.roomTray = CardActionTray::create({ CardActionTray::Action::ping,
        CardActionTray::Action::message, CardActionTray::Action::invite, CardActionTray::Action::leave });
    // The room tray acts on the whole room and needs no hovered friend. It is created without the
    // together action, so that case has nothing to do.
    m_panels.roomTray->onAction = guarded(weak, [](ShelfSceneView& s, CardActionTray::Action action) {
        switch (action) {
        case CardActionTray::Action::ping:
            s.openRoomPingPanel();
            break;
        case CardActionTray::Action::message:
            s.openRoomComposer();
            break;
        case CardActionTray::Action::together:
            break;
        case CardActionTray::Action::invite:
            s.openRoomInvitePanel();
            break;
        case CardActionTray::Action::leave:
            s.leaveTogetherStep();
            break;
        }
    });
    add(*this, m_panels.roomTray, 205);
}

// Builds the panels that send something to a friend or to the room, with the catcher behind them.
// They share their target through scene fields: m_subIsRoom selects the room, otherwise
// m_subFriend names the friend, or m_composerFriend for the message composer. Whoever opens a
// panel has to set these before the user can send.
void ShelfSceneView::buildSubPanels(const std::weak_ptr<ShelfSceneView>& weak)
{
    // 14-18: the sub-panel catcher, the strip, the picker and both composers.
    auto catcher = ProfileScrim::create();
    catcher->setFrame({ 0, 0, frame().size.width, kSceneHeight });
    catcher->setHidden(true);
    // Clear to the eye but drawn: a window is shaped to what it draws, and takes clicks only there.
    catcher->layer()->setBackgroundColor(kit::Color::white(2.0 / 255));
    catcher->onClick = guarded(weak, [](ShelfSceneView& s) { s.closeSubPanels(); });
    // At 208 the catcher lies above the trays (205) and the invite banner (206) but below the
    // sub-panels (212). A click beside an open sub-panel therefore closes it and does not reach
    // the cards, while clicks on the panel itself go through.
    add(*this, catcher, 208);
    // The profile's scrim doesn't exist yet, so its place stays null until wireProfile() registers
    // both.
    m_overlays.setScrims(catcher, nullptr);
    m_panels.pingStrip = PingStripView::create();
    // The room is tested first, so it wins even if a friend is still set. With no target at all
    // nothing is sent and the strip stays open; the gesture handler below follows the same rule.
    m_panels.pingStrip->onPing = guarded(weak, [](ShelfSceneView& s, const std::string& emoji) {
        if (s.m_subIsRoom)
            s.sendRoomReaction(emoji);
        else if (s.m_subFriend)
            s.replyReaction(*s.m_subFriend, emoji);
        else
            return;
        s.closeSubPanels();
    });
    m_panels.pingStrip->onClose = guarded(weak, [](ShelfSceneView& s) { s.closeSubPanels(); });
    m_panels.pingStrip->onGesture = guarded(weak, [](ShelfSceneView& s, PingGesture gesture) {
        if (s.m_subIsRoom)
            s.sendRoomGesture(gesture);
        else if (s.m_subFriend)
            s.sendGesture(*s.m_subFriend, gesture);
        else
            return;
        s.closeSubPanels();
    });
    add(*this, m_panels.pingStrip, 212);
    m_panels.togetherPick = TogetherPickPanel::create();
    m_panels.togetherPick->onAssemble = guarded(weak,
        [](ShelfSceneView& s, TogetherActivity activity, const std::optional<std::string>& topic,
            const std::vector<int64_t>& invite, bool openDoor) {
            s.createRoom(activity, topic, invite, openDoor);
            s.closeSubPanels();
        });
    m_panels.togetherPick->onInviteMore = guarded(
        weak, [](ShelfSceneView& s, const std::vector<int64_t>& friends) { s.inviteFromPanel(friends); });
    m_panels.togetherPick->onClose = guarded(weak, [](ShelfSceneView& s) { s.closeSubPanels(); });
    add(*this, m_panels.togetherPick, 212);
    m_composer = BubbleComposerView::create();
    // Sending doesn't close the composer here. The target stays set until onHidden clears it, so
    // several messages can go to the same friend while it is open.
    m_composer->onSend = guarded(weak, [](ShelfSceneView& s, const std::string& text) {
        if (s.m_subIsRoom)
            s.sendRoomBubble(text);
        else if (s.m_composerFriend)
            s.sendBubble(*s.m_composerFriend, text);
    });
    add(*this, m_composer, 212);
    m_nowComposer = NowComposerView::create();
    nowComposer()->setHidden(true);
    nowComposer()->onCommit
        = guarded(weak, [](ShelfSceneView& s, const std::optional<OwnerNowStatus>& status) {
              s.applyOwnerNowStatus(status);
          });
    nowComposer()->onHeightChanged = guarded(weak, [](ShelfSceneView& s) { s.placeNowComposer(); });
    // Runs whenever the composer hides and undoes what opening it engaged. The return flag is
    // cleared before the profile opens, so the return happens once even if opening the profile
    // leads back here. Code that hides the composer without wanting the profile back must clear
    // the flag first.
    nowComposer()->onHidden = guarded(weak, [](ShelfSceneView& s) {
        s.actionScrim()->setHidden(true);
        s.m_panels.studioCard->setEngaged(std::nullopt);
        s.m_panels.studioConsole->setEngaged(std::nullopt);
        s.syncOverlayPanel();
        if (s.m_nowComposerReturnsToProfile) {
            s.m_nowComposerReturnsToProfile = false;
            s.openOwnerProfile();
        }
    });
    // Drops the target on hiding, however the composer was closed, so that no earlier friend or
    // room is left over for the next sub-panel.
    m_composer->onHidden = guarded(weak, [](ShelfSceneView& s) {
        s.m_composerFriend.reset();
        s.actionScrim()->setHidden(true);
        s.m_subFriend.reset();
        s.m_subIsRoom = false;
    });
    add(*this, nowComposer(), 212);
}

// Gives each card a random phase from 0 up to 4, so that cards made together don't all start with
// the same value. The generator is seeded once per thread and then reused.
std::shared_ptr<CardView> ShelfSceneView::makeFriendCard()
{
    thread_local std::mt19937 generator { std::random_device {}() };
    std::uniform_real_distribution<double> phase(0, 4);
    return CardView::create(phase(generator));
}

// Adds one friend card with its head and caption. It has to be called in ascending order from slot
// 0, because cards and captions are appended and later found by their position. The x set here,
// 100 points per slot, so 200 past the margin for slot 2, is provisional: build() runs a layout
// pass afterwards.
void ShelfSceneView::buildCard(int64_t slot)
{
    auto card = makeFriendCard();
    card->setFrameOrigin(
        { Tokens::Layout::leftMargin + 100 * static_cast<double>(slot), ShelfGeometry::cardRowY });
    wireCard(*card, slot);
    addSubview(card);
    m_cards.push_back(card);

    // Creating a rive host can fail, and the card then gets an ordinary rig, so no card is left
    // without a head. Failed slots add nothing to m_riveHosts, so a position in that vector is not
    // a slot number.
    bool hostedVector = false;
    if (riveMode()) {
        if (auto host = RiveHeadHost::create(RiveHeadHost::SpikeAsset::offRoadCar, {})) {
            card->host(host);
            m_riveHosts.push_back(host);
            hostedVector = true;
        }
    }
    if (!hostedVector) {
        auto rig = makeSlotRig(slot);
        // The card is handed a reference, while the shared pointer goes to m_headRigs under the
        // slot number. Slots with a rive host have no entry there.
        card->host(*rig);
        m_headRigs.add(slot, rig);
    }

    auto caption = CaptionView::create();
    add(*this, caption, 190);
    m_captions.push_back(caption);
}

// Connects one card to the scene. The slot is captured by value and stays with the card for life,
// so a callback concerns whoever occupies that slot when it fires.
void ShelfSceneView::wireCard(CardView& card, int64_t slot)
{
    auto weak = weakSelf();
    card.onTap = guarded(weak, [slot](ShelfSceneView& s) {
        if (s.isCompact())
            s.exitCompactAndOpen(slot);
        else
            s.toggleProfile(slot);
    });
    card.onDeleteSentNote = guarded(weak, [slot](ShelfSceneView& s) { s.deleteSentNote(slot); });
    card.onNoteTap = guarded(weak, [slot](ShelfSceneView& s) { s.tapCardNote(slot); });
    // Written without guarded() because the card needs an answer: beginCardDrag() decides whether
    // the drag may start, and a scene that is gone refuses it.
    card.onDragBegin = [weak, slot]() {
        auto scene = weak.lock();
        return scene ? scene->beginCardDrag(slot) : false;
    };
    card.onDragMove = guarded(weak, [](ShelfSceneView& s, double dx) { s.dragCardMoved(dx); });
    card.onDragEnd = guarded(weak, [](ShelfSceneView& s) { s.endCardDrag(); });
}

// Leaves the room for the owner, from the room tray or the hub. The card count among the members
// means that the owner is in the room; if it is missing, nothing happens, so a repeated tap does
// no harm once the owner has left. The application is told first, then the room is ended on
// screen. The member list is a reference into the card and isn't read after that point.
void ShelfSceneView::leaveTogetherStep()
{
    const auto& members = m_together->members();
    if (std::find(members.begin(), members.end(), m_cardCount) == members.end())
        return;
    if (onLeaveTogether)
        onLeaveTogether();
    endTogether(true);
}

void ShelfSceneView::wireOwnerControls()
{
    auto weak = weakSelf();
    m_panels.studioConsole->onSelect = guarded(weak, [](ShelfSceneView& s, StudioConsoleView::Cell cell) {
        // The friend search closes before any cell acts, so it can't stay open over the panel that
        // the cell toggles.
        s.closeIfOpen(OverlayKind::friendSearch);
        switch (cell) {
        case StudioConsoleView::Cell::status:
            s.toggleNowComposer();
            break;
        case StudioConsoleView::Cell::history:
            s.toggleHistory();
            break;
        case StudioConsoleView::Cell::friends:
            s.toggleTogetherHub();
            break;
        case StudioConsoleView::Cell::settings:
            s.toggleSettings();
            break;
        }
    });
    m_panels.studioCard->onTapHead = guarded(weak, [](ShelfSceneView& s) { s.toggleOwnerProfile(); });
    // Not every entry leads to a profile: unreadProfileIndex() may give nothing, and the pick is
    // then ignored.
    m_panels.historyPanel->onPickEntry = guarded(weak, [](ShelfSceneView& s, const HistoryEntry& entry) {
        if (auto index = s.unreadProfileIndex(entry))
            s.openProfile(*index);
    });
    m_panels.historyPanel->onClose = guarded(weak, [](ShelfSceneView& s) { s.closeHistory(); });
    m_panels.historyPanel->onAcceptActionable
        = guarded(weak, [](ShelfSceneView& s, const HistoryEntry& entry) { s.acceptActionable(entry); });
    m_panels.historyPanel->onDeclineActionable
        = guarded(weak, [](ShelfSceneView& s, const HistoryEntry& entry) { s.declineActionable(entry); });
    m_history->onUnreadChange = guarded(weak, [](ShelfSceneView& s) { s.refreshInboxLight(); });
    // The scene's own handler is looked up on each call, so the application may set
    // onSawDurableEvents after the scene was created. Until it does, the ids go nowhere.
    m_history->onDurableRead = guarded(weak, [](ShelfSceneView& s, const std::vector<core::Uuid>& ids) {
        if (s.onSawDurableEvents)
            s.onSawDurableEvents(ids);
    });
}

void ShelfSceneView::wirePopovers()
{
    auto weak = weakSelf();
    // The unread card's and the new-slot card's captions join the scene only with their cards.
    m_unreadCaption = CaptionView::create();
    m_newCaption = CaptionView::create();
    m_panels.unreadPanel = UnreadPanelView::create();
    m_panels.unreadPanel->onClose = guarded(weak, [](ShelfSceneView& s) { s.closeUnreadPanel(); });
    // The index is worked out before the panel closes, while the entry passed by reference can
    // still be read. An entry without a profile leaves the panel open.
    m_panels.unreadPanel->onPick = guarded(weak, [](ShelfSceneView& s, const HistoryEntry& entry) {
        if (auto index = s.unreadProfileIndex(entry)) {
            s.closeUnreadPanel();
            s.openProfile(*index);
        }
    });
    m_panels.unreadPanel->onAcceptActionable
        = guarded(weak, [](ShelfSceneView& s, const HistoryEntry& entry) { s.acceptActionable(entry); });
    m_panels.unreadPanel->onDeclineActionable
        = guarded(weak, [](ShelfSceneView& s, const HistoryEntry& entry) { s.declineActionable(entry); });
    add(*this, m_panels.unreadPanel, 220);
}

void ShelfSceneView::wireHubAndSearch()
{
    auto weak = weakSelf();
    m_panels.togetherHub = TogetherHubView::create();
    // The hub already knows the activity and passes it on, whereas the card tray and the profile
    // open the same panel with none chosen.
    m_panels.togetherHub->onInvite
        = guarded(weak, [](ShelfSceneView& s, int64_t index, TogetherActivity activity) {
              s.openTogetherPanel(index, activity);
          });
    m_panels.togetherHub->onLeave = guarded(weak, [](ShelfSceneView& s) { s.leaveTogetherStep(); });
    m_panels.togetherHub->onOpenProfile
        = guarded(weak, [](ShelfSceneView& s, int64_t index) { s.openProfile(index); });
    m_panels.togetherHub->onAddFriend = guarded(weak, [](ShelfSceneView& s) { s.openFriendSearch(); });
    m_panels.togetherHub->onAcceptIncoming
        = guarded(weak, [](ShelfSceneView& s, int64_t id) { s.acceptIncomingFriend(id); });
    m_panels.togetherHub->onDeclineIncoming
        = guarded(weak, [](ShelfSceneView& s, int64_t id) { s.declineIncomingFriend(id); });
    m_panels.togetherHub->onSetOnShelf
        = guarded(weak, [](ShelfSceneView& s, int64_t index, bool on) { s.setFriendOnShelf(index, on); });
    m_panels.togetherHub->onReorderFriend
        = guarded(weak, [](ShelfSceneView& s, int64_t slot, int64_t rank) { s.movePinned(slot, rank); });
    // The hub is reloaded only if it is still shown, since it may have closed during the carry.
    // The pending event is flushed in both cases, or it would stay waiting after a carry that
    // ended with the hub closed.
    m_panels.togetherHub->onCarryFinished = guarded(weak, [](ShelfSceneView& s) {
        if (s.m_panels.togetherHub->isShown())
            s.reloadTogetherHub();
        s.flushPendingNewEvent();
    });
    m_panels.togetherHub->onSwitchTab
        = guarded(weak, [](ShelfSceneView& s, TogetherHubView::Tab tab) { s.switchTogetherHubTab(tab); });
    m_panels.togetherHub->onClose = guarded(weak, [](ShelfSceneView& s) { s.closeTogetherHub(); });
    add(*this, m_panels.togetherHub, 220);

    m_panels.togetherInviteBanner = TogetherInviteBanner::create();
    m_panels.togetherInviteBanner->onAccept
        = guarded(weak, [](ShelfSceneView& s) { s.acceptIncomingTogether(); });
    m_panels.togetherInviteBanner->onDecline
        = guarded(weak, [](ShelfSceneView& s) { s.declineIncomingTogether(); });
    add(*this, m_panels.togetherInviteBanner, 206);

    m_panels.friendSearch = FriendSearchView::create();
    m_panels.friendSearch->onAdd
        = guarded(weak, [](ShelfSceneView& s, const std::string& handle) { s.sendFriendRequest(handle); });
    m_panels.friendSearch->onCancelRequest
        = guarded(weak, [](ShelfSceneView& s, const std::string& handle) { s.sendCancelRequest(handle); });
    m_panels.friendSearch->onQuery = guarded(weak, [](ShelfSceneView& s, const std::string& text) {
        if (s.onQueryFriends)
            s.onQueryFriends(text);
    });
    m_panels.friendSearch->onClose = guarded(weak, [](ShelfSceneView& s) { s.closeFriendSearch(); });
    m_panels.friendSearch->onInviteByLink = guarded(weak, [](ShelfSceneView& s) { s.openInvitePanel(); });
    add(*this, m_panels.friendSearch, 220);

    m_panels.invitePanel = InvitePanelView::create();
    m_panels.invitePanel->onCreate = guarded(weak, [](ShelfSceneView& s) { s.sendCreateInvite(); });
    m_panels.invitePanel->onJoin
        = guarded(weak, [](ShelfSceneView& s, const std::string& code) { s.sendJoinByCode(code); });
    m_panels.invitePanel->onClose = guarded(weak, [](ShelfSceneView& s) { s.closeInvitePanel(); });
    m_panels.invitePanel->onNotice
        = guarded(weak, [](ShelfSceneView& s, const std::string& text) { s.showNotice(text); });
    add(*this, m_panels.invitePanel, 220);

    m_panels.inviteJoin = InviteJoinView::create();
    m_panels.inviteJoin->onJoin = guarded(weak, [](ShelfSceneView& s) { s.sendAcceptInviteScreen(); });
    m_panels.inviteJoin->onDismiss = guarded(weak, [](ShelfSceneView& s) { s.closeInviteJoin(); });
    // At 232 the join screen lies above the profile (230) and its scrim (225), so an open profile
    // can't cover it.
    add(*this, m_panels.inviteJoin, 232);

    // Takes the first head preset, so the preset list must not be empty.
    m_demoCard = DemoCardView::create(HeadPresets::all().front());
    m_demoCard->setHidden(true);
    // The flag is cleared and the dismissal stored before ownerProfileData() is gathered, so that
    // the report is made from the new state. The layout comes last, when the card is already
    // hidden and m_demoShown is false.
    m_demoCard->onDismiss = guarded(weak, [](ShelfSceneView& s) {
        s.m_demoShown = false;
        s.m_demoCard->setHidden(true);
        s.storeDemoDismissed();
        if (s.onOwnerProfileChanged)
            s.onOwnerProfileChanged(s.ownerProfileData());
        s.relayout(true);
    });
    add(*this, m_demoCard);
}

// Wires the profile and what opens from it. Its scrim at 225 darkens the popovers (220), the head
// studio (222) and the settings (224), while the profile stands above it at 230. buildSubPanels()
// must have run, because the frame is copied from the action scrim.
void ShelfSceneView::wireProfile()
{
    auto weak = weakSelf();
    auto scrim = ProfileScrim::create();
    scrim->setFrame(actionScrim()->frame());
    scrim->setHidden(true);
    scrim->layer()->setBackgroundColor(kit::Color::black(0.45));
    scrim->onClick = guarded(weak, [](ShelfSceneView& s) { s.closeProfile(); });
    add(*this, scrim, 225);
    // This second call replaces the first registration, so the action scrim has to be passed again
    // together with the new one.
    m_overlays.setScrims(actionScrim(), scrim);

    m_panels.profileView = ProfileView::create();
    // The actions on the friend the profile shows; nothing when it shows none.
    auto onShownFriend = [weak](auto action) {
        // The friend's index is copied before the profile closes, since closing may clear it, and
        // the action then opens its panel with no profile above it. For friend 2, a ping closes
        // the profile and calls openPingPanel(2).
        return guarded(weak, [action](ShelfSceneView& s) {
            if (auto f = s.m_panels.profileView->friendIndex()) {
                s.closeProfile();
                action(s, *f);
            }
        });
    };
    m_panels.profileView->onPing = onShownFriend([](ShelfSceneView& s, int64_t f) { s.openPingPanel(f); });
    m_panels.profileView->onBubble
        = onShownFriend([](ShelfSceneView& s, int64_t f) { s.openMessagePanel(f); });
    m_panels.profileView->onTogether
        = onShownFriend([](ShelfSceneView& s, int64_t f) { s.openTogetherPanel(f, std::nullopt); });
    m_panels.profileView->onPickMutual
        = guarded(weak, [](ShelfSceneView& s, int64_t index) { s.openProfile(index); });
    m_panels.profileView->onEditLook
        = guarded(weak, [](ShelfSceneView& s) { s.openStudio(StudioMode::appearance, true); });
    m_panels.profileView->onEditProfile
        = guarded(weak, [](ShelfSceneView& s) { s.openStudio(StudioMode::identity, true); });
    m_panels.profileView->onOpenNowComposer
        = guarded(weak, [](ShelfSceneView& s) { s.openNowComposer(true); });
    m_panels.profileView->onToggleDND = guarded(weak, [](ShelfSceneView& s, bool on) { s.setOwnerDND(on); });
    m_panels.profileView->onOpenSettings = guarded(weak, [](ShelfSceneView& s) { s.openSettings(); });
    m_panels.profileView->onClose = guarded(weak, [](ShelfSceneView& s) { s.closeProfile(); });
    // One button works both ways, so the present state is worked out and its opposite requested.
    // The range is tested before slots() is indexed. With five cards, friend 2 in a filled slot is
    // taken off the shelf, while friend 7 counts as not on it and is put on.
    m_panels.profileView->onSetOnShelf = guarded(weak, [](ShelfSceneView& s) {
        auto f = s.m_panels.profileView->friendIndex();
        if (!f)
            return;
        // Only a shelf slot has an identity to test; anyone past the shelf is not on it.
        const bool onShelf
            = *f >= 0 && *f < s.m_cardCount && s.slots()[static_cast<size_t>(*f)].friendId.has_value();
        s.setFriendOnShelf(*f, !onShelf);
    });
    add(*this, m_panels.profileView, 230);

    m_panels.headStudio = HeadStudioView::create();
    m_panels.headStudio->onSave
        = guarded(weak, [](ShelfSceneView& s, const OwnerAppearance& look) { s.saveAppearance(look); });
    m_panels.headStudio->onBack = guarded(weak, [](ShelfSceneView& s) { s.backFromStudio(); });
    add(*this, m_panels.headStudio, 222);

    m_panels.settingsView = SettingsView::create();
    m_panels.settingsView->onToggle = guarded(
        weak, [](ShelfSceneView& s, SettingsView::Toggle toggle, bool on) { s.setSetting(toggle, on); });
    m_panels.settingsView->onPrivacy = guarded(
        weak, [](ShelfSceneView& s, AppSettings::NowPrivacy privacy) { s.people()->setNowPrivacy(privacy); });
    m_panels.settingsView->onClose = guarded(weak, [](ShelfSceneView& s) { s.closeSettings(); });
    add(*this, m_panels.settingsView, 224);
}

} // namespace vidar
