#pragma once

#include "cards/CardView.h"
#include "cards/NewSlotController.h"
#include "core/LogSink.h"
#include "core/MainQueue.h"
#include "core/Uuid.h"
#include "kit/Color.h"
#include "kit/Image.h"
#include "kit/View.h"
#include "model/AppCategory.h"
#include "model/AppSettings.h"
#include "model/Date.h"
#include "model/FriendIdentity.h"
#include "model/HistoryEntry.h"
#include "model/HistoryLog.h"
#include "model/Mood.h"
#include "model/NowCatalog.h"
#include "model/OwnerAppearance.h"
#include "model/OwnerNowStatus.h"
#include "model/OwnerProfileData.h"
#include "model/PingGesture.h"
#include "model/RemoteRoom.h"
#include "model/RigPreset.h"
#include "model/ShelfPeople.h"
#include "model/ShelfRecords.h"
#include "model/TogetherActivity.h"
#include "model/Tokens.h"
#include "model/VitalMode.h"
#include "panels/FriendSearchView.h"
#include "panels/ProfileView.h"
#include "panels/SettingsView.h"
#include "rig/HeadPuppet.h"
#include "rig/HeadStudioView.h"
#include "rig/SceneFamily.h"
#include "rig/Tickable.h"
#include "shelf/CardDragSession.h"
#include "shelf/ChatNoteTimers.h"
#include "shelf/ClickThroughController.h"
#include "shelf/HeadChoice.h"
#include "shelf/OutgoingFriendActions.h"
#include "shelf/OverlayStack.h"
#include "shelf/OwnerRoomRules.h"
#include "shelf/RoomChatColumn.h"
#include "shelf/RoomGestureQueue.h"
#include "shelf/RoomRecord.h"
#include "shelf/ShelfGeometry.h"
#include "shelf/ShelfHeadRigs.h"
#include "shelf/ShelfLayout.h"
#include "shelf/ShelfPanels.h"
#include "shelf/ShelfSceneRecords.h"
#include "shelf/TogetherInvitations.h"
#include "shelf/TogetherSession.h"
#include "shelf/UnreadCardController.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickPanel.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kit {
class Label;
}

namespace test {
// Reaches the scene's private state from the shelf tests.
struct ShelfSceneProbe;
} // namespace test

namespace vidar {

class BackdropView;
class BubbleComposerView;
class CaptionView;
class CardActionTray;
class CardPanel;
class DemoCardView;
class LadderSlotView;
class PingStripView;
class StudioCardView;
class StudioConsoleView;
class UnreadCardView;
class HistoryPanelView;
class InviteJoinView;
class InvitePanelView;
class MiniStripView;
class NowComposerView;
class ProfileScrim;
class RiveHeadHost;
class ShelfPlaceholderView;
class TickLoop;
class TogetherCardView;
class TogetherEndButton;
class TogetherInviteBanner;
class TogetherPickPanel;
class UnreadPanelView;

// The one view that fills the shelf window: every friend card, caption, tray, popover, panel and
// per-slot record of the shelf lives in it. The application creates exactly one at launch, puts it
// into the shelf window, registers it in the frame clock and drives it through its methods and
// callbacks for the life of the process. Its methods are grouped by feature over several files
// (ShelfSceneView+Feature.cpp). Not flipped: y grows upwards from the lower-left corner.
//
// Friend indices: 0 to cardCount - 1 are shelf slots, cardCount is the owner, cardCount + i the i-th
// friend of the off-shelf list. Every per-slot list has exactly cardCount entries.
//
// Main thread only; the frame clock holds it weakly and every child callback holds it weakly.
class ShelfSceneView final : public kit::View,
                             public Tickable,
                             public ClickThroughScene,
                             private ShelfPeople::Observer,
                             private OverlayStack::Delegate,
                             private CardDragSession::Delegate,
                             private UnreadCardController::Delegate,
                             private ChatNoteTimers::Delegate {
    friend struct ::test::ShelfSceneProbe;

public:
    // ---- Nested types ----

    // The records of the people on the shelf; ShelfPeople keeps them.
    using FriendProfile = vidar::FriendProfile;
    using SlotRecord = vidar::SlotRecord;
    // What the shelf shows for one friend slot; made by the mock adapter and the roster reconciler.
    using CardState = vidar::CardState;
    // A friends' pair or room, or the owner's, as the shelf shows it.
    using RemoteRoom = vidar::RemoteRoom;
    // One off-shelf friend as the roster delivers it, and as it is stored.
    using AddedFriendInput = ShelfPeople::AddedFriendInput;
    using AddedFriend = ShelfPeople::AddedFriend;
    // One line of the room chat; `author` is a friend index, the owner as the shelf size.
    using RoomMessage = vidar::RoomMessage;
    // The owner's outgoing together request, and the owner's own room.
    using PendingInvite = vidar::PendingInvite;
    using OwnerRoom = vidar::OwnerRoom;
    // The invitation the together banner shows, and one waiting without a banner.
    using IncomingTogether = TogetherInvitations::Bannered;
    using DormantInvite = TogetherInvitations::Dormant;
    // The scene's own records (shelf/ShelfSceneRecords.h).
    using OverlayExtent = vidar::OverlayExtent;
    using IncomingInvite = vidar::IncomingInvite;
    using FriendCandidate = vidar::FriendCandidate;
    using CardMessage = vidar::CardMessage;
    using CardNote = vidar::CardNote;
    using FeedItem = vidar::FeedItem;
    using PendingDurable = vidar::PendingDurable;
    using PendingNewEvent = vidar::PendingNewEvent;
    using RoomOccupancy = vidar::RoomOccupancy;

    // ---- Construction ----

    // What the scene is built from, gathered once at the edge of the program.
    struct Setup {
        // The log the scene reads and appends to; none makes one without a file, dated by `now`.
        std::shared_ptr<HistoryLog> history {};
        // The people the scene shows and follows; none makes one for `owner`.
        std::shared_ptr<ShelfPeople> people {};
        // The owner as stored; the default profile when there is none. Only for a scene that makes its
        // own people.
        OwnerProfileData owner { OwnerProfileData::default_() };
        // The shelf's one clock: relative times, captions, notices and the history entries it writes.
        DateSource now { systemDate };
        // Vector-animation heads or procedural ones, and their style.
        HeadChoice heads {};
    };

    // The whole scene in one pass (ShelfSceneView+Construction.cpp). The result is laid out once, in no
    // window and no frame clock yet, and no callback is set.
    static std::shared_ptr<ShelfSceneView> create(int64_t cardCount, Setup setup);
    ~ShelfSceneView() override;

    // ---- Frame tick and heads (ShelfSceneView+Tick.cpp) ----

    // Registers the scene, then its cards, heads, the owner's head, the together card, the profile
    // popover, the head studio, the invite-join card and the demo card, in that order. Called once.
    void registerIn(const std::shared_ptr<TickLoop>& clock);
    // What registerIn() adds, in that order: the scene, its cards, vector-animation heads, procedural
    // heads, the owner's head, the together card, the profile popover, the head studio, the invite-join
    // card and the demo card.
    std::vector<std::shared_ptr<Tickable>> tickables();
    std::shared_ptr<TickLoop> tickLoop() const { return m_tickLoop.lock(); }
    // When the relative times on the shelf were last rewritten.
    Date lastBadgeRefresh() const { return m_lastBadgeRefresh; }
    // Keeps the profile popover on its moving card and rewrites relative times every 20 seconds.
    void advance(double seconds) override;
    // Heads are drawn by the vector-animation runtime.
    bool riveMode() const { return m_heads.vectorHeads; }
    // The procedural head style of a slot.
    RigStyle kawaiiStyle(int64_t index) const { return m_heads.rigStyle(index); }
    // The shelf's current moment.
    Date now() const { return m_now(); }
    // Fades a shown view to an alpha over 0.12 s; nothing for a hidden view or one within 0.01.
    static void fadeView(kit::View& view, double alpha);

    // ---- Layout (ShelfSceneView+Layout.cpp) ----

    // The one pass that arranges the row from the layout plan.
    void relayout(bool animated);
    const NewSlotController& newSlot() const { return m_newSlot; }

    // ---- Feed order and friend identities (ShelfSceneView+Feed.cpp) ----

    // The user id of each slot's friend (one per slot) and the order of the owner's circle.
    void applyFriendIds(
        const std::vector<std::optional<core::Uuid>>& ids, const std::vector<core::Uuid>& circleOrder);
    // A new pinned order: re-sorts the row (animated) and reports the owner profile once.
    void applyPinnedOrder(const std::vector<core::Uuid>& order);
    // The slots of `order` shown as single friend cards, in that order.
    std::vector<int64_t> singleSlots(const std::vector<int64_t>& order) const;
    // The row's feed: the single cards in feed order, then the pair when a pair or room is shown.
    std::vector<FeedItem> feedItems() const;
    std::vector<std::optional<core::Uuid>> friendIds() const { return m_people->friendIds(); }
    const std::vector<core::Uuid>& pinnedOrder() const { return m_people->owner().pinnedOrder; }
    const std::vector<core::Uuid>& circleOrder() const { return m_people->circleOrder(); }

    // ---- Hover (ShelfSceneView+Hover.cpp) ----

    // Hovers a friend card (it grows, the other cards and the together card slide 30 points away, the
    // owner's cards and the unread card step 30 points right, the tray follows after 0.12 s and a
    // 0.7 s dwell unwraps the friend's gifts), or clears the card and pair hover with none.
    void setHovered(std::optional<int64_t> index);
    // Hovers or un-hovers the together card; no dwell is armed for it.
    void setPairHovered(bool on);
    void hoverPair() { setPairHovered(true); }
    // Compact mode: shows a card above its head in the strip, or ends the peek.
    void setPeek(std::optional<int64_t> index);
    // The pointer left the window: drops the hover state.
    void clearHover();

    // ---- Pointer resolution and hit testing (ShelfSceneView+HitTesting.cpp) ----

    // Whether the window should take mouse events at a point of the scene; updates every hover on the
    // way (cards, the together card, the owner's card and console, the unread and new-slot cards, the
    // placeholder, the ladder, chat notes and, in compact mode, the peek).
    bool resolvePointer(kit::Point point) override;
    // The view that takes a click at a point of the scene, or none; changes nothing.
    kit::View* hitView(kit::Point point);
    // The nearest card head within 260 points looks at the pointer (screen points); the others at
    // nothing. A glancing head is left alone.
    void updateLook(std::optional<kit::Point> screenLocation) override;
    // A card is being dragged or a hub row carried.
    bool isReordering() const override;
    void cancelStuckRowCarry() override;
    kit::Point scenePointFromScreen(kit::Point screenPoint) const override
    {
        return convertPointFromScreen(screenPoint);
    }
    // The card under a point: the hovered card over its enlarged area, the tray keeping it, else the
    // first visible card whose slid frame holds the point.
    std::optional<int64_t> hoverIndex(kit::Point point) const;
    // The note above a card, in scene coordinates; none without one.
    std::optional<kit::Rect> noteSceneRect(int64_t slot) const;

    // ---- Compact mode (ShelfSceneView+Compact.cpp) ----

    // The one switch between the full shelf and the compact strip: lays the scene out for the new
    // mode, then reports the owner profile (the setting is saved with it) and the new mode. The mode
    // already set does nothing and reports nothing.
    void setCompactMode(bool compact);

    // ---- History panel ----

    // Opens the history panel with what is new highlighted.
    void openHistory();
    // Leaves compact mode when it is on, then opens the history.
    void openInboxForDecision();

    // ---- The owner's now-status and do-not-disturb (ShelfSceneView+NowStatus.cpp) ----

    // The one entry for a new now-status, whoever sets it; none clears it. The same status again
    // changes nothing and reports nothing.
    void applyOwnerNowStatus(const std::optional<OwnerNowStatus>&);
    // Switches do-not-disturb and writes it into the stored status's availability; reports the
    // profile, never the now-status.
    void setOwnerDND(bool);
    // The free status line, trimmed; blank is none.
    void setOwnerStatus(const std::optional<std::string>& text);
    const std::optional<OwnerNowStatus>& ownerNowStatus() const { return m_people->owner().nowStatus; }
    const std::optional<Date>& ownerNowAt() const { return m_ownerNowAt; }
    void openNowComposer(bool returningToProfile);
    void closeNowComposer();
    // Set before the first run's changes, so that every profile report after it carries the flag.
    void setOwnerOnboarded(bool onboarded) { m_people->setOwnerOnboarded(onboarded); }
    const OwnerProfileData& ownerProfileData() const { return m_people->owner(); }

    // ---- The owner's studio, profile and settings (ShelfSceneView+Studio.cpp) ----

    void openStudio(StudioMode mode, bool returnToProfile);
    void openSettings();
    void closeSettings();
    // A switch of the settings popover; every one but compact mode reports the profile.
    void setSetting(SettingsView::Toggle, bool);
    // Trimmed, blank is none; reports only a change.
    void setOwnerTagline(const std::optional<std::string>& tagline);
    // Name trimmed, handle with one leading "@"; always reports.
    void setOwnerIdentity(const std::optional<std::string>& name, const std::optional<std::string>& handle,
        std::vector<std::string> tags);
    // A new look for the owner's head; nothing is reported.
    void applyOwnerAppearance(const OwnerAppearance& look);
    // The owner's profile as the server holds it: taken over without reporting it back.
    void applyOwnerProfile(const OwnerProfileData& profile);
    void toggleCompact();
    // Compact mode only: peeks a head of the strip (none ends the peek).
    void peekCompact(std::optional<int64_t> index);
    // A handle trimmed, none when blank or only "@", otherwise with exactly one leading "@".
    static std::optional<std::string> normalizedHandle(const std::optional<std::string>& handle);

    // ---- The owner's caption and notices (ShelfSceneView+Notices.cpp) ----

    // A short notice in the owner's caption for 6 s; with the together hub open it goes to the hub.
    void showNotice(const std::string& text);
    // A notice for the together card's caption while the owner sits in it, else a studio notice.
    void showRoomNotice(const std::string& text);
    // The notice the owner's caption shows now, if any.
    std::optional<std::string> studioNotice() const;
    // The notice the together card's caption shows now, if any.
    std::optional<std::string> roomNotice() const;

    // ---- Popovers (ShelfSceneView+Popovers.cpp) ----
    // Every opener closes the popovers it excludes first, and every open or close ends with one report
    // of the overlay extent. The invitation and invitation-join panels close only through their own
    // close operations.

    void openFriendSearch();
    void closeFriendSearch();
    void openInvitePanel();
    void closeInvitePanel();
    void closeInviteJoin();
    // A friend's profile, anchored at the friend's card; an index outside the shelf and the list
    // does nothing. Over an open profile it refills the same view without hiding it.
    void openProfile(int64_t friendIndex);
    void openOwnerProfile();
    void closeProfile();
    void toggleProfile(int64_t friendIndex);
    void toggleOwnerProfile();
    void closeStudio();
    void closeHistory();
    void closeTogetherHub();
    void toggleNowComposer();
    void toggleHistory();
    void toggleTogetherHub();
    void toggleSettings();
    bool profileIsOwner() const { return m_profileIsOwner; }
    const std::optional<int64_t>& profileFriendShown() const { return m_profileFriendShown; }

    // ---- Card sub-panels (ShelfSceneView+SubPanels.cpp) ----
    // The reaction strip and the message composer open beside a card behind a clear catcher; at most
    // one sub-panel is shown at a time.

    void openPingPanel(int64_t friendIndex);
    void openMessagePanel(int64_t friendIndex);
    // Shows the message composer centred on a visible shelf card; nothing for any other index. It
    // neither shows the catcher nor reports the overlay extent.
    void showComposer(int64_t friendIndex);
    const std::optional<int64_t>& composerFriend() const { return m_composerFriend; }

    // ---- Overlay extent and popover geometry (ShelfSceneView+OverlayExtent.cpp) ----

    // The lower edge of a popover `height` tall: hanging from y 134 when the screen leaves room under
    // the shelf, else as low as the screen allows or on y 4.
    double popoverY(double height) const;
    // The tallest popover that fits, hanging or standing.
    double popoverHeightCap() const;
    bool isCompact() const { return m_people->owner().settings.compact; }
    kit::Size fullPanelSize() const;
    kit::Size compactPanelSize() const;

    // ---- Friends' card states and presence (ShelfSceneView+Presence.cpp) ----

    // One state per slot, element i for slot i; states beyond the slots are left out.
    void apply(const std::vector<CardState>& states);
    // A friend came back: a history entry and, unless the shelf is muted, a nod, the golden window and
    // the caption "появился". Nothing for a slot outside the shelf or one shown in the pair or room.
    void receiveAppeared(int64_t slot);
    void refreshAvailabilityDot(int64_t slot);
    // The dot of a friend at the computer whose now-status names a known availability; none otherwise.
    std::optional<kit::Color> availabilityDotColor(int64_t index) const;
    // The card's line under the head: the name, and the status after " · " when there is one.
    void refreshFooter(int64_t slot);
    std::optional<SceneFamily> sceneFamily(int64_t index) const;
    // Ring colours of the compact mini strip.
    kit::Color miniRing(int64_t index) const;
    kit::Color ownerRing() const;
    // Centres a slot's card over its head in the mini strip; a slot not in the strip stays put.
    void positionPeekCard(int64_t index);

    // One record per slot, element i for slot i.
    const std::vector<SlotRecord>& slots() const { return m_people->slots(); }
    const std::map<int64_t, std::string>& lastFooter() const { return m_lastFooter; }
    const std::vector<AddedFriend>& addedFriends() const { return m_people->addedFriends(); }

    // ---- Captions, footer and time badges (ShelfSceneView+Captions.cpp) ----

    // A timed caption under a slot's card, dated `at`: fresh, aged after 120 s when it lives longer,
    // and the footer back when its time to live has run out (counted from now).
    void setCaption(int64_t slot, const std::string& text, double ttl, Date at);
    // The resting footer, cross-faded in; an empty one fades the caption out.
    void presentFooter(int64_t slot, const std::string& text);
    // How long ago the moment of a slot's caption was: its timed caption, else its dated status line.
    std::optional<std::string> badgeText(int64_t slot) const;
    // Rewrites every relative time on the shelf.
    void refreshTimeBadges();
    const std::map<int64_t, Date>& captionAt() const { return m_captionAt; }
    bool hasTimedCaption(int64_t slot) const { return m_captionWorks.contains(slot); }

    // ---- Friend profiles and appearances (ShelfSceneView+Profiles.cpp) ----

    // Element i replaces slot i's profile for every i inside both lists; nothing is redrawn.
    void setFriendProfiles(const std::vector<FriendProfile>& profiles);
    // A friend's own look for a slot: the slot's head morphs into it or is rebuilt. The same look again
    // changes nothing.
    void setFriendAppearance(const OwnerAppearance& appearance, int64_t slot);
    // Drops a slot's own look and gives it its default head back; nothing for a slot without one.
    void clearFriendAppearance(int64_t slot);
    // One slot's now-status from a single event; an event older than the held status is ignored.
    void applyFriendNowStatus(int64_t slot, std::optional<OwnerNowStatus> status, std::optional<Date> at);
    // The lines of the profile's now plate.
    std::vector<ProfileView::Facet> friendFacets(int64_t index) const;
    std::vector<ProfileView::Facet> nowFacets(int64_t index) const;
    // Fills the profile popover with a friend's plates.
    void configureFriendProfile(int64_t index);
    // An open friend's profile closes once its index names someone else or nobody, so that nothing
    // pressed in it reaches another friend.
    void closeProfileOfMovedFriend();
    // The rectangle the profile popover hangs from; none stands for the owner. Always a rectangle.
    std::optional<kit::Rect> profileAnchor(std::optional<int64_t> friendIndex) const;
    // Lifts the anchor card of a profile, cuts its hole into the scrims and mutes the captions around it.
    void engageProfileAnchor(std::optional<int64_t> friendIndex, bool lift);
    void releaseProfileAnchor();
    const std::optional<int64_t>& profileAnchorSlot() const { return m_profileAnchorSlot; }
    bool profileAnchorPair() const { return m_profileAnchorPair; }
    const std::optional<kit::Rect>& lastProfileAnchor() const { return m_lastProfileAnchor; }
    const std::optional<kit::Rect>& profileHoleScene() const { return m_overlays.profileHole(); }

    // ---- Emoji chips and head tokens (ShelfSceneView+Chips.cpp) ----

    // A 34-point speech-bubble disc with the emoji in it: warm orange for the owner's own touch, light
    // for a friend's.
    std::shared_ptr<kit::Layer> makeChipVisual(const std::string& emoji, bool mine) const;
    // Shows the chip on the host under the key for `ttl` seconds, then runs `onExpire` and fades it.
    // A chip already under the key leaves at once; a key never holds two chips.
    void presentVisual(int64_t key, const std::shared_ptr<ChipHosting>& host,
        const std::shared_ptr<kit::Layer>& visual, double ttl, std::function<void()> onExpire = {});
    // Removes the chip under the key at once, with its pending expiry.
    void dismissIncoming(int64_t key);
    // The emoji in the system font of `fontSize`, centred in an image of `box` points at `scale`.
    static kit::Image emojiImage(std::string_view emoji, double fontSize, kit::Size box, double scale);
    // The 44 x 44 portrait of a friend index, made once from a calm head and kept; none for a negative
    // index or one without a head.
    std::optional<kit::Image> headToken(int64_t index);
    // The same portrait as kept: one image shared until the friend's look changes.
    std::shared_ptr<const kit::Image> keptHeadToken(int64_t index);
    // The portrait of a search candidate's preset look; none while heads are vector animations.
    std::optional<kit::Image> candidateToken(int64_t index);
    // The chip shown under each key.
    const std::map<int64_t, std::shared_ptr<kit::Layer>>& incomingChips() const { return m_incoming; }

    // ---- Durable-event ingest (ShelfSceneView+Ingest.cpp) ----

    // The inbox event that the next incoming history entry written by the scene takes over.
    void setPendingDurable(
        const core::Uuid& id, std::optional<int64_t> seq, std::optional<core::Uuid> friendUserId);
    const std::optional<PendingDurable>& pendingDurable() const { return m_pendingDurable; }
    // Who writes a history entry: a friend's moment, or the owner's own action.
    enum class EntryAuthor {
        incoming,
        owner,
    };
    // The id, sequence number and sender of a new history entry. An incoming entry takes the pending
    // inbox context over and clears it; the owner's entry never takes it, since its id would later make
    // the real event look like a duplicate. Without a context: a fresh id and no sequence or sender.
    PendingDurable takeEntryIdentity(EntryAuthor);
    // A friend's incoming entry, stamped now, under the identity taken for it.
    HistoryEntry incomingEntry(const PendingDurable& identity, int64_t friendIndex, HistoryEntry::Kind kind,
        std::optional<std::string> gestureRaw = std::nullopt) const;
    // Writes a friend's entry: the history, the console's glow, the knock report and an open panel.
    void recordIncoming(const HistoryEntry& entry);
    // An inbox event written straight into the history: no visual, no glow, no report, no context
    // touched. `slot` none is stored as friend -1.
    void ingestDurableEvent(const core::Uuid& id, std::optional<int64_t> seq, std::optional<int64_t> slot,
        std::optional<core::Uuid> friendUserId, const std::string& name, bool mine,
        std::optional<Date> readAt, Date ts, HistoryEntry::Kind kind, std::optional<std::string> gestureRaw);
    // A friend's status change: the friend's earlier unread status entries are read now, then this one
    // is written.
    void ingestStatusChange(const core::Uuid& id, std::optional<int64_t> seq, std::optional<int64_t> slot,
        std::optional<core::Uuid> friendUserId, const std::string& name, std::optional<Date> readAt, Date ts,
        HistoryEntry::Kind kind);

    // ---- Incoming touches (ShelfSceneView+Incoming.cpp) ----

    // A friend's reaction, gesture or bubble on a shelf slot: one unread history entry, the console
    // glow and onKnock, then the moment on the card or on the together card, unless the shelf is muted.
    // Any call drops the pending inbox context when it returns, taken or not.
    void receiveReaction(int64_t slot, const std::string& emoji);
    void receiveGesture(int64_t slot, PingGesture gesture);
    void receiveBubble(int64_t slot, const std::string& text);
    // Drops the owner's sent traces on a card and a pending together-request note (a chat note stays).
    void clearSentLane(int64_t slot);
    // Lets a received trace join its card's lane now, and arms the hover dwell when the pointer rests on
    // that friend's card.
    void settleReceivedNow(const core::Uuid& id);
    // Received entries whose moment still plays; their traces wait.
    const std::set<core::Uuid>& settlingReceived() const { return m_settlingReceived; }

    // ---- Pairs and rooms on the together card (ShelfSceneView+Together.cpp) ----
    // The together card's member list alone says whether a session is shown and whether the owner is in
    // it; TogetherSession keeps the rest. Calls that cannot be honoured (an index outside the shelf, the
    // owner already in a session, a second request) are ignored without a word.

    // The largest room, and the seats of every session shown without a count of its own.
    static constexpr int64_t roomCap = 5;
    // The together caption hangs with its top edge here, under the card.
    static constexpr double togetherCaptionTop = 130;

    // A pair of the owner and a shelf friend starts (the friend accepted, the owner accepted, or the
    // server restored it); a shown server pair ends first. Without a server it ends after 240 s.
    void acceptTogether(int64_t friendIndex, TogetherActivity activity, std::optional<Date> startedAt);
    // The owner's pending request to that friend is over; nothing for anyone else.
    void declineTogether(int64_t friendIndex);
    // Ends whatever the card shows and lets friends' pairs come back.
    void endTogether() { endTogether(true); }
    // The index is on the together card.
    bool isPaired(int64_t index) const { return isTogetherMember(index); }
    // The word under the hovered card: "выйти" with the owner in, "зайти" or "постучаться" for a shown
    // friends' room with an open or closed door; none when nothing is shown.
    std::optional<std::string> togetherWord() const;
    // The names of the members and the phrase: "ты и Аня · учитесь".
    std::string togetherTitle(const std::vector<int64_t>& members) const;
    // The caption's elapsed-time badge, from the first minute of a shown session.
    std::optional<std::string> togetherBadgeText() const;
    // The last arrival or departure in the owner's room, while the card is hovered and it is younger
    // than 900 s.
    std::optional<std::string> roomTrafficLine() const;
    // Someone came into or left the owner's room; a hovered card's caption says so at once.
    void noteRoomTraffic(int64_t member, bool joined);
    // The words that name a room: its label, else the activity's infinitive, else "вместе".
    static std::string roomWords(const RemoteRoom& room);
    // Display names: the owner "ты", a list friend's name, a slot's name, "" for anything else.
    std::vector<std::string> roomNames(const std::vector<int64_t>& members) const;
    const TogetherSession& togetherSession() const { return m_togetherSession; }
    const std::optional<RemoteRoom>& shownRoom() const { return m_togetherSession.shownRoom; }
    const std::optional<RemoteRoom>& remotePairShown() const { return m_togetherSession.remotePairShown; }
    bool enterRoom(bool force);
    void roomGuestJoined(int64_t friendIndex);
    void roomGuestLeft(int64_t friendIndex);
    void roomInviteDeclined(int64_t friendIndex);
    void receiveInRoomReaction(int64_t from, const std::string& emoji);
    void receiveInRoomGesture(int64_t from, PingGesture gesture);
    void receiveInRoomBubble(int64_t from, const std::string& text);
    // The owner sits in the pair or room shown on the together card.
    bool isOwnerTogether() const;
    // The together card's members other than the owner, in card order.
    std::vector<int64_t> roomCompanions() const;
    // The shelf slots shown on the together card.
    std::set<int64_t> pairedFriends() const;
    // The friend is on the together card (shelf slots only) or one of the two of a friends' pair shown
    // elsewhere.
    bool isBusyInAnyPair(int64_t index) const;
    // A friend knocks on the owner's closed room.
    void receiveRoomKnock(int64_t from, const std::optional<std::string>& topic);
    // Shows other friends' pair or room on the together card and writes it once to the history; without
    // a server it ends after `hold` seconds. Refused while the owner is on the card, for an index that
    // is not a shelf slot and for a repeated member.
    void startRoom(const std::vector<int64_t>& members, std::optional<TogetherActivity> activity,
        const std::optional<std::string>& label, std::optional<Date> startedAt,
        std::optional<RoomOccupancy> occupancy, bool openDoor, const std::optional<std::string>& roomId,
        double hold);
    // A friend on the shelf invites the owner to an activity together: an unread history entry at once,
    // and 0.15 s later the banner beside the friend's card unless the owner is muted; 22 s without an
    // answer make it dormant. Ignored for anyone off the shelf, a friend with an invitation waiting
    // already, and while the owner sits in a session.
    void receiveTogetherInvite(int64_t from, TogetherActivity activity);
    // The invitations waiting for an answer: on the banner and dormant.
    const TogetherInvitations& togetherInvitations() const { return m_invitations; }
    // The friends' sessions the together card does not show, one hub line each.
    std::vector<std::string> otherPairLines() const;
    // Whether a friends' session with these members and start was written to the history already, in
    // this run or an earlier one; a new one is remembered. Without a start never.
    bool remoteRoomLogged(const std::vector<int64_t>& members, std::optional<Date> startedAt);
    // What the live side asks of the pairs and rooms beyond the above: the friends' pairs and rooms the
    // server reports (any order), a friend's invitation withdrawn, the owner's own room rebuilt from the
    // server (false when the together card shows the owner already), and the end of the owner's session.
    void applyRemotePairs(const std::vector<RemoteRoom>& pairs);
    void clearIncomingTogether(int64_t from);
    bool restoreOwnerRoom(TogetherActivity activity, const std::optional<std::string>& topic, bool openDoor,
        const std::vector<int64_t>& members, const std::vector<int64_t>& invited,
        std::optional<Date> startedAt);
    void endTogetherFromServer() { endTogether(true); }
    // The owner's own together moves, also staged by the demo scenes.
    // The owner asks a friend for a pair (refused while either is busy or a request is pending).
    void requestTogether(
        int64_t friendIndex, TogetherActivity activity, const std::optional<std::string>& customLabel);
    // Two friends shown as a pair on the together card for `hold` seconds; a friend with themself does
    // nothing.
    void startTogether(int64_t a, int64_t b, std::optional<TogetherActivity> activity,
        const std::optional<std::string>& label, std::optional<Date> startedAt, double hold);
    // The owner leaves the session the owner is in; nothing otherwise.
    void leaveTogether() { leaveTogetherStep(); }
    // The owner accepts the invitation on the banner: its entry is read and the pair starts. Refused
    // with a notice, the invitation kept, while the owner sits in a session.
    void acceptIncomingTogether();
    // The owner declines the invitation on the banner.
    void declineIncomingTogether();
    // The notice of an invitation accepted while the owner is in a session already.
    static constexpr std::string_view kAlreadyInRoomNotice = "ты уже в комнате";
    // The owner assembles a room; false when refused.
    bool createRoom(TogetherActivity, const std::optional<std::string>& topic,
        const std::vector<int64_t>& invite, bool openDoor);
    void openRoomInvitePanel();
    void openTogetherPanel(int64_t friendIndex, std::optional<TogetherActivity> activity);
    // Whether more guests can be invited: the owner is in a room of their own (not a pair) with a free
    // seat.
    bool canInviteMore() const;
    // The notice the owner gets when no guest went out from the panel: why nobody was invited.
    static constexpr std::string_view kPairInviteNotice = "звать ещё можно только в комнату";

    // ---- The together hub (ShelfSceneView+Hub.cpp) ----

    // Closes the other popovers and opens the hub beside the owner's card, on the together tab when
    // asked, else on the tab it showed last.
    void openTogetherHub(bool onTogetherTab);
    // The friends the hub lists: the present shelf slots in feed order, then the list friends.
    std::vector<int64_t> hubFriendIndices() const;
    // The tab the hub showed last; it survives closing.
    TogetherHubView::Tab togetherHubTab() const { return m_togetherHubTab; }

    // ---- The owner's room (ShelfSceneView+OwnerRoom.cpp, +RoomPanels.cpp) ----

    // More guests for the owner's own room: shelf slots not in it and not invited, within the free seats.
    // Returns those invited.
    std::vector<int64_t> addGuests(const std::vector<int64_t>& slots);
    // The room's reaction strip and message composer under the together card, with somebody in it.
    void openRoomPingPanel();
    void openRoomComposer();
    // The owner knocks on the shown friends' closed room; true when the knock went out.
    bool knockRoom();
    // Lifts the together card with its word for 6 s, offering to walk into the shown friends' room.
    void offerRoomEntry();
    // The shelf friends the assembly panel offers: occupied slots (every slot while the shelf is not
    // managed by a server), without the card's members and the two of any friends' pair.
    std::vector<TogetherPickPanel::Guest> roomGuestOptions() const;
    // A room sub-panel of that size: centred under the together card when it shows, kept inside the
    // shelf, at the popover height.
    kit::Point roomSubPanelOrigin(kit::Size size) const;
    // The history record of the session the owner is in.
    const std::optional<RoomRecord::Open>& roomRecord() const { return m_roomRecord.open(); }
    // The program quits: without a server to bring the session back at the next start, its record is
    // finished now, as the history is written for the last time.
    void finishRoomRecordAtQuit();
    bool isRoomOfferArmed() const { return m_roomOffer.isArmed(); }

    // ---- In-room touches and the room chat (ShelfSceneView+RoomTouches.cpp, +RoomChat.cpp) ----

    // The owner left the machine (true) or came back; the same value again does nothing.
    void setOwnerAway(bool away);
    bool ownerAwayFromMachine() const { return m_ownerAwayFromMachine; }
    const std::vector<RoomGestureQueue::Entry>& awaitedRoomGestures() const
    {
        return m_roomGestures.entries();
    }
    const std::vector<RoomMessage>& roomChat() const { return m_roomChat.lines(); }
    int64_t roomChatEpoch() const { return m_roomChat.epoch(); }
    // The owner sits on the together card with somebody, the card is on screen and the owner looks.
    bool isRoomInView() const;

    // ---- The new-slot card (ShelfSceneView+NewSlot.cpp) ----
    // A friend of the off-shelf list shows for a while on a temporary card at the left end of the row,
    // with the moment that brought them: a chip for a gesture or reaction, a note for a bubble. One
    // moment at a time; a newer one takes the same card.

    // Refused (false) in compact mode and for anyone not on the off-shelf list; held back (true) while a
    // card is dragged or a hub row carried, a later held moment replacing it; otherwise true when the
    // card shows it. `quiet` shows it without the card's spring and bloom.
    bool showNewSlot(const core::Uuid& userId, std::optional<core::Uuid> eventId, HistoryEntry::Kind kind,
        Date at, bool quiet);
    // Shows the moment held back during a drag or carry, if any.
    void flushPendingNewEvent();
    // The card's click: reads the moment, opens the friend's profile and flies the card into the
    // console's history cell.
    void tapNewSlot();
    // The moment leaves; compact mode takes the card at once, a read moment flies it into the console,
    // the other reasons fade it. Nothing without a moment.
    void dismissNewSlot(NewSlotController::DismissReason);
    // Follows the list and the shelf: a friend who moved in the list keeps the card, one who took a
    // shelf slot or left the list takes it away.
    void reconcileNewSlot();
    // The head of a friend index: a list friend's look or the variation of their preset step, a slot's
    // own look or default head, the owner's look. None while heads are vector animations.
    std::shared_ptr<HeadPuppet> makeFriendRig(int64_t index);
    const std::shared_ptr<HeadPuppet>& newRig() const { return m_newRig; }
    const std::vector<CardMessage>& newSlotChat() const { return m_newSlotChat; }
    const std::optional<PendingNewEvent>& pendingNewEvent() const { return m_pendingNewEvent; }
    static constexpr int64_t newSlotChipKey = -100;

    // ---- The off-shelf friend list (ShelfSceneView+OffShelf.cpp) ----
    // Friends beyond the cards live in addedFriends; list position i is friend index cardCount + i.

    // Replaces the list from a roster and returns the handles that were not in it before. Looks follow
    // the user identifier; a list equal in every compared field (the look and the bot flag are not
    // compared) stores nothing and reloads nothing.
    std::vector<std::string> setListFriends(const std::vector<AddedFriendInput>& inputs);
    // An "appeared" history entry for a list friend who newly joined; nothing for an unknown handle.
    void announceListFriend(const std::string& handle);
    // Drops a list friend (after unfriending or blocking); later friends move down one index.
    void removeListFriend(const std::string& handle);
    // Stores a list friend's look; the same look again changes nothing.
    void setListFriendAppearance(const core::Uuid& userId, const OwnerAppearance& appearance);
    // A stable identifier for a friend known only by handle: djb2 of the handle's bytes, exactly as
    // given, in the last 48 bits of a fixed version-4 pattern.
    static core::Uuid syntheticListFriendId(const std::string& handle);

    // ---- Friend requests, search candidates and invitation screens (ShelfSceneView+Requests.cpp) ----

    // An incoming friend request: one row and one history entry per request id; a repeated id is
    // ignored.
    void receiveFriendInvite(const IncomingInvite& invite);
    // The request was answered: its history entry is read now.
    void resolveIncomingInviteHistory(int64_t requestId);
    // The owner's one outgoing request; a second one while it is pending is dropped.
    void requestFriend(const std::string& handle);
    // The owner's request failed, was refused or was withdrawn.
    void declineFriend();
    void clearFriendPending() { declineFriend(); }
    // A request accepted without a server: the friend joins the list at once. Returns its friend index.
    int64_t addFriend(const std::string& name, const std::string& handle,
        const std::optional<std::string>& tagline, const std::vector<std::string>& tags, int64_t presetStep,
        const std::string& nowText, bool alive, std::optional<core::Uuid> userId);
    // New search results replace the previous ones.
    void setFriendCandidates(const std::vector<FriendCandidate>& candidates);
    // Hands the search its results, the pending handle and the handles already befriended, then has it
    // rebuild its rows.
    void reloadFriendSearch();
    // A created invitation link, shown in the invite popover.
    void showCreatedInvite(const std::string& url, const std::string& code, const std::string& scope);
    // The join card for a previewed invitation link.
    void showInviteScreen(
        const std::string& name, const OwnerAppearance& appearance, const std::string& scope);
    // A failed creation or join, shown on the join card when it is open, else under the code field.
    void showInviteJoinError(const std::string& message);
    // Whether the owner waits for someone to accept a link, and that person's name.
    void setWaitingForInvite(bool waiting, const std::optional<std::string>& name);
    void setUnlocks(const std::set<std::string>& keys);
    void unlock(const std::string& key);
    void setDemoCardShown(bool shown);

    // ---- Seating and the hub's friend requests (ShelfSceneView+Seating.cpp) ----

    // The owner accepts an incoming request: its entry is read, and without a server the friend joins
    // the list with the moment and the owner's wave; with one, only the answer is reported. An id that
    // is not listed is ignored.
    void acceptIncomingFriend(int64_t id);
    // The owner declines a request, or the server no longer lists it.
    void declineIncomingFriend(int64_t id);
    // Asks the friend list's owner to put a friend on the shelf or take one off. Taking off a friend who
    // sits in a pair or room needs a second request within 6 s.
    void setFriendOnShelf(int64_t index, bool onShelf);
    // Moves a slot with a friend to another rank of the pinned order, the rank clamped to the row.
    void movePinned(int64_t slot, int64_t rank);

    const std::vector<IncomingInvite>& incomingInvites() const { return m_incomingInvites; }
    const std::map<int64_t, core::Uuid>& incomingInviteHistoryId() const { return m_incomingInviteHistoryId; }
    const std::vector<FriendSearchView::Candidate>& friendCandidates() const { return m_friendCandidates; }
    const std::optional<std::string>& waitingName() const { return m_friendActions.waitingName(); }
    // The owner's actions that went out and are not answered yet; the same action is not sent again
    // meanwhile.
    const std::optional<std::string>& friendRequestInFlight() const { return m_friendActions.request(); }
    bool inviteCreateInFlight() const { return m_friendActions.createInvite(); }
    const std::optional<std::string>& joinCodeInFlight() const { return m_friendActions.joinCode(); }

    // ---- Outgoing touches (ShelfSceneView+Outgoing.cpp) ----
    // Each touch of a friend first reads that friend's light entries and shown chat lines, records the
    // owner's entry, draws the touch, lifts the owner's invisibility and only then tells the driver.

    // The owner's emoji reaction to a friend: the same path as a reaction picked in the gesture strip.
    void sendReaction(int64_t to, const std::string& emoji) { replyReaction(to, emoji); }
    // The owner's bubble to a shelf slot, trimmed and limited to 120 scalars; a blank one only reads.
    void sendBubble(int64_t to, const std::string& text);
    // Touches of the whole room shown on the together card; nothing unless the owner sits in it with
    // someone. They write no history.
    void sendRoomReaction(const std::string& emoji);
    void sendRoomGesture(PingGesture);
    void sendRoomBubble(const std::string& text);
    // The owner's sent traces per friend, oldest first, at most four each.
    const std::map<int64_t, std::vector<CardView::Trace>>& sentPending() const { return m_sentPending; }
    static constexpr size_t maxSentTraces = 4;

    // ---- Traces and gifts (ShelfSceneView+Traces.cpp) ----

    // Gestures of one beat share a raw gesture name and are played as one.
    using GiftBeat = std::vector<HistoryLog::Gift>;
    // The received lane of a slot: the four newest traces of its unread entries, oldest first.
    std::vector<CardView::Trace> traces(int64_t slot) const;
    // Pushes both lanes to every card; a friend on the together card shows none.
    void updateCardTraces();
    // The beats a slot would play now, at most three gifts grouped by neighbouring equal gestures.
    std::vector<GiftBeat> giftBeats(int64_t slot, bool needsVisibleCard) const;
    // Plays the slot's gifts on its head; staggered, their badges leave one beat (1.7 s) at a time and
    // the last beat reads the friend's light entries and chat.
    void unwrapTraces(int64_t slot, bool staggered);
    // A knock makes the card punch twice with the head's knock.
    void punchIfKnock(PingGesture, int64_t slot, double delay, int64_t epoch);
    // Plays the beats on the head the friend's profile shows and marks them performed.
    void playProfileGifts(const std::vector<GiftBeat>& beats, int64_t slot);
    // The head a profile of the slot is anchored to: the card's, else the together card's, else none.
    std::shared_ptr<HeadPuppet> profileAnchorRig(int64_t slot) const;
    // The pointer came to rest on a slot's chat note (none: it left every note); 0.7 s later the
    // note's shown lines are read, unless its chat changed in between.
    void noteDwell(std::optional<int64_t> slot);
    void cancelUnwrap(int64_t slot);
    void cancelAllUnwrap();
    const std::set<core::Uuid>& unwrappedTraces() const { return m_unwrappedTraces; }
    const std::set<core::Uuid>& unwrapInFlight() const { return m_unwrapInFlight; }
    // A gesture older than this is no longer played; its badge stays until it is read.
    static constexpr double giftMaxAge = 86'400;

    // ---- Card chat notes (ShelfSceneView+ChatNotes.cpp) ----

    // A bubble line joins the slot's chat (the last ten lines are kept), which settles 600 s after
    // its last line. The line shares its history entry's id.
    void appendCardMessage(int64_t slot, const core::Uuid& id, const std::string& text, bool mine);
    // Stores and draws a shelf slot's note as a deletable pill stack; nothing for another index.
    void setCardNote(int64_t slot, CardNote note, bool animated);
    // The note's pills (only the lines that fit above the cards when a friend index is given), newest
    // at the bottom above a tail; a friend's note is shaped by its neighbours (`cardNoteShape`).
    std::shared_ptr<kit::Layer> makeCardNoteVisual(
        const CardNote& note, std::optional<int64_t> friendIndex) const;
    // How a slot's note fits beside the others: the widest pill it may take (168 alone, its share of
    // the row while a neighbouring card shows a note) and whether its tail shows (not over the card's
    // top trace badges).
    struct CardNoteShape {
        double widest;
        bool tail;
        bool operator==(const CardNoteShape&) const = default;
    };
    CardNoteShape cardNoteShape(int64_t slot) const;
    // Redraws, without animation, every note whose shape changed since it was drawn.
    void reshapeCardNotes();
    // The ids of the slot's chat lines that fit above the card row.
    std::set<core::Uuid> renderedChatIds(const std::vector<CardMessage>& chat, int64_t slot) const;
    // The height left above the card row up to the top of the visible screen; none without a window
    // on a screen.
    std::optional<double> chatRoomAboveCards() const;
    // The note's delete mark: withdraws a pending together request, or reads and clears the chat.
    void deleteSentNote(int64_t friendIndex);
    // A click on a chat note reads it and opens the bubble composer for the friend.
    void tapCardNote(int64_t friendIndex);
    // Marks only that slot's note as under the pointer (hidden cards keep their flag).
    void hoverNote(int64_t slot);
    const std::map<int64_t, CardNote>& cardNotes() const { return m_cardNotes; }
    const std::map<int64_t, int64_t>& chatEpoch() const { return m_chatTimers->epochs(); }
    static constexpr size_t maxChatLines = 10;
    static constexpr double chatSilence = 600;
    // How long the pointer rests on a note before the lines it shows are read.
    static constexpr double noteDwellTime = 0.7;

    // ---- Readable state ----

    // The people the scene shows and follows; the drivers write them.
    const std::shared_ptr<ShelfPeople>& people() const { return m_people; }
    int64_t cardCount() const { return m_cardCount; }
    const Tokens::Layout& layout() const { return m_layout; }
    const std::vector<std::shared_ptr<CardView>>& cards() const { return m_cards; }
    // A shelf slot's card; the slot must be one.
    const std::shared_ptr<CardView>& card(int64_t slot) const { return m_cards[static_cast<size_t>(slot)]; }
    const std::optional<int64_t>& hoveredIndex() const { return m_hoveredIndex; }
    const std::vector<int64_t>& feedOrder() const { return m_feedOrder; }
    const std::optional<ShelfPlan>& shelfPlan() const { return m_shelfPlan; }
    const std::shared_ptr<HistoryLog>& history() const { return m_history; }

    // The slots that hold a present friend; none means every slot. A change lays the row out
    // (animated) and reconciles the shown pair; the same set again does nothing.
    const std::optional<std::set<int64_t>>& presentSlots() const { return m_people->presentSlots(); }
    void setPresentSlots(std::optional<std::set<int64_t>>);
    // An in-place change of the set, compared once after `change` ran.
    void updatePresentSlots(const std::function<void(std::optional<std::set<int64_t>>&)>& change);

    // The friend index of the owner's own head.
    int64_t ownerRigIndex() const { return m_cardCount; }

    // ---- Children and fields other shelf components read or set ----

    const std::vector<std::shared_ptr<CaptionView>>& captions() const { return m_captions; }
    // A shelf slot's caption; the slot must be one.
    const std::shared_ptr<CaptionView>& caption(int64_t slot) const
    {
        return m_captions[static_cast<size_t>(slot)];
    }
    const std::vector<std::shared_ptr<HeadPuppet>>& headRigs() const { return m_headRigs.rigs(); }
    const ShelfHeadRigs& slotHeads() const { return m_headRigs; }
    const std::vector<std::shared_ptr<RiveHeadHost>>& riveHosts() const { return m_riveHosts; }
    const std::shared_ptr<HeadPuppet>& studioRig() const { return m_studioRig; }
    const std::optional<Mood>& ownerMood() const { return m_people->ownerMood(); }
    double studioOriginX() const { return m_studioOriginX; }
    const std::shared_ptr<BackdropView>& backdrop() const { return m_backdrop; }
    const std::vector<std::shared_ptr<LadderSlotView>>& ladderSlots() const { return m_ladderSlots; }
    const std::shared_ptr<kit::Label>& ladderNote() const { return m_ladderNote; }
    const std::shared_ptr<DemoCardView>& demoCard() const { return m_demoCard; }
    const std::shared_ptr<TogetherCardView>& together() const { return m_together; }
    const std::shared_ptr<CaptionView>& togetherCaption() const { return m_togetherCaption; }
    const std::shared_ptr<CaptionView>& studioCaption() const { return m_studioCaption; }
    const std::shared_ptr<CaptionView>& newCaption() const { return m_newCaption; }
    const std::shared_ptr<CaptionView>& unreadCaption() const { return m_unreadCaption; }
    const std::shared_ptr<ProfileScrim>& actionScrim() const { return m_overlays.actionScrim(); }
    const std::shared_ptr<ProfileScrim>& profileScrim() const { return m_overlays.profileScrim(); }
    // Which popovers and sub-panels are open, and how far they reach.
    const OverlayStack& overlays() const { return m_overlays; }
    // How far the shown overlays reach below the scene's bottom edge; both scrims extend down by it.
    double popoverDrop() const { return m_overlays.drop(); }
    const std::shared_ptr<BubbleComposerView>& composer() const { return m_composer; }
    const std::shared_ptr<NowComposerView>& nowComposer() const { return m_nowComposer; }
    bool nowComposerReturnsToProfile() const { return m_nowComposerReturnsToProfile; }
    const std::set<int64_t>& sceneHydrated() const { return m_sceneHydrated; }
    bool waitingInvite() const { return m_friendActions.waiting(); }
    void setWaitingInvite(bool waiting, std::optional<std::string> name);
    bool demoShown() const { return m_demoShown; }
    void setDemoShown(bool shown) { m_demoShown = shown; }

    // Which pair is under the pointer, which sub-panel is open for whom, which card peeks out of the mini
    // strip and whether the captions are muted around a profile: the scene's operations write them.
    bool pairHovered() const { return m_pairHovered; }
    const std::optional<int64_t>& subFriend() const { return m_subFriend; }
    bool subIsRoom() const { return m_subIsRoom; }
    const std::optional<int64_t>& peekIndex() const { return m_peekIndex; }
    bool captionsMuted() const { return m_captionsMuted; }
    // The overlays, panels and extra cards the scene makes; it alone replaces them.
    const ShelfPanels& panels() const { return m_panels; }

    // ---- Callbacks, set by the application or the active adapter; each is called only when set ----

    std::function<void(bool hovering)> onHoverChange;
    std::function<void(int64_t friendIndex, const std::string& emoji)> onReplyReaction;
    std::function<void(int64_t friendIndex, PingGesture)> onSendGesture;
    std::function<void(int64_t friendIndex, const std::string& text)> onSendBubble;
    std::function<void(const std::vector<core::Uuid>&)> onSawDurableEvents;
    std::function<void(const HistoryEntry&)> onKnock;
    std::function<void(const std::optional<OwnerNowStatus>&)> onOwnerNowStatusChanged;
    std::function<void(const std::optional<Mood>&)> onOwnerMoodChanged;
    std::function<void(bool)> onAlwaysOnTopChanged;
    std::function<void(const OwnerProfileData&)> onOwnerProfileChanged;
    std::function<void(const OwnerAppearance&)> onSaveAppearance;
    std::function<void(bool compact)> onCompactChanged;
    std::function<void(const std::optional<OverlayExtent>&)> onOverlayExtent;
    std::function<void(const std::vector<int64_t>&)> onInviteMoreToRoom;
    std::function<void(int64_t friendIndex, TogetherActivity)> onRequestTogether;
    std::function<void(int64_t friendIndex)> onAcceptIncomingTogether;
    std::function<void(int64_t friendIndex)> onDeclineIncomingTogether;
    std::function<void(int64_t friendIndex)> onCancelTogether;
    std::function<void()> onLeaveTogether;
    std::function<void(const std::optional<std::string>& roomId)> onJoinRoom;
    std::function<void(const std::optional<std::string>& roomId)> onKnockRoom;
    std::function<void(TogetherActivity, const std::optional<std::string>& topic,
        const std::vector<int64_t>& invite, bool openDoor)>
        onCreateRoom;
    std::function<void(const std::string& emoji)> onSendRoomReaction;
    std::function<void(PingGesture)> onSendRoomGesture;
    std::function<void(const std::string& text)> onSendRoomBubble;
    std::function<void(const core::Uuid&)> onOutsideAppearanceNeeded;
    std::function<void(const std::string& handle)> onInviteCandidate;
    std::function<void(const std::string& handle)> onCancelCandidate;
    std::function<void()> onCreateInvite;
    std::function<void(const std::string& code)> onJoinByCode;
    std::function<void()> onAcceptInviteScreen;
    std::function<void(const std::string& query)> onQueryFriends;
    std::function<void(int64_t requestId)> onAcceptFriendRequest;
    std::function<void(int64_t requestId)> onDeclineFriendRequest;
    std::function<void(int64_t friendIndex)> onUnfriend;
    std::function<void(int64_t friendIndex)> onBlock;
    std::function<void(int64_t friendIndex, bool onShelf)> onSetFriendOnShelf;

protected:
    void viewDidMoveToWindow() override;
    // The compact strip keeps filling the scene as the window changes size (ShelfSceneView+Compact.cpp).
    void resizeSubviews(kit::Size oldSize) override;

private:
    ShelfSceneView(int64_t cardCount, Setup setup);

    // What the scene does when the people change; each in the file of the feature that shows it.
    // Presence (ShelfSceneView+Presence.cpp).
    void slotStateApplied(int64_t slot, const CardState& state, bool botChanged) override;
    void statesApplied(bool aliveChanged) override;
    void presentSlotsChanged() override;
    // Friend ids (ShelfSceneView+Feed.cpp).
    void friendIdsApplied(const std::vector<int64_t>& reseated) override;
    // Profiles and looks (ShelfSceneView+Profiles.cpp).
    void friendNowStatusApplied(int64_t slot) override;
    void friendAppearanceSet(int64_t slot, bool hadOne) override;
    void friendAppearanceCleared(int64_t slot) override;
    // The off-shelf list (ShelfSceneView+OffShelf.cpp).
    void listFriendsReplaced() override;
    void listFriendAdded(int64_t index) override;
    void listFriendRemoved() override;
    void listFriendAppearanceChanged(int64_t index) override;
    // The owner (ShelfSceneView+NowStatus.cpp and ShelfSceneView+Studio.cpp).
    void ownerNowStatusChanged() override;
    void ownerDNDChanged() override;
    void ownerStatusChanged() override;
    void ownerSettingsChanged() override;
    void ownerTaglineChanged() override;
    void ownerIdentityChanged() override;
    void ownerAppearanceChanged() override;
    void ownerProfileApplied(const OwnerProfileData& before) override;
    // Pairs, unlocks and friend requests (ShelfSceneView+RemotePairs.cpp, ShelfSceneView+Requests.cpp).
    void remotePairsChanged() override;
    void unlocksChanged() override;
    void friendRequestPending(bool taken) override;
    void friendRequestEnded(ShelfPeople::FriendRequestEnd end) override;

    // A field of the record at a friend index; none outside the slots.
    template <typename T> std::optional<T> slotValue(T SlotRecord::*field, int64_t index) const
    {
        return m_people->slotValue(field, index);
    }
    // One field of every slot's record, in slot order.
    template <typename T> std::vector<T> slotColumn(T SlotRecord::*field) const
    {
        std::vector<T> column;
        column.reserve(slots().size());
        for (const auto& slot : slots())
            column.push_back(slot.*field);
        return column;
    }
    // Where cards and notes fly when they settle into the console's history cell, in scene coordinates.
    kit::Point historyCellCentre() const;

    // The scene as its deferred work and its children's callbacks hold it: weakly, so that work outliving
    // the scene does nothing.
    std::weak_ptr<ShelfSceneView> weakSelf()
    {
        return std::static_pointer_cast<ShelfSceneView>(shared_from_this());
    }

    // Construction (ShelfSceneView+Construction.cpp).
    void build();
    void buildCard(int64_t slot);
    // A friend card of its own breathing phase, so that neighbours never breathe in step.
    static std::shared_ptr<CardView> makeFriendCard();
    void buildChildren();
    // The children's parts, in the order they stack.
    void buildBackdropAndLadder(const std::weak_ptr<ShelfSceneView>& weak);
    void buildOwnerCard();
    void buildTrays(const std::weak_ptr<ShelfSceneView>& weak);
    void buildSubPanels(const std::weak_ptr<ShelfSceneView>& weak);
    void wireCard(CardView& card, int64_t slot);
    void wireOwnerControls();
    void wirePopovers();
    void wireProfile();
    void wireHubAndSearch();
    // The owner's friend and invitation actions from the search, the invite popover and the join card;
    // each goes out only when the same one is not already waiting for its answer.
    void sendFriendRequest(const std::string& handle);
    void sendCancelRequest(const std::string& handle);
    void sendCreateInvite();
    void sendJoinByCode(const std::string& code);
    void sendAcceptInviteScreen();
    // The history entry of a friend who joined the list at a friend index.
    void recordAppeared(int64_t index);
    std::shared_ptr<HeadPuppet> makeSlotRig(int64_t slot) const;
    std::shared_ptr<HeadPuppet> makeOwnerRig() const;
    std::shared_ptr<HeadPuppet> makeTogetherRig(int64_t index) const;
    void leaveTogetherStep();

    // Layout (ShelfSceneView+Layout.cpp).
    ShelfComposition composition(const std::vector<FeedItem>& feed) const;
    // The steps of a layout pass: compact mode, the row (returns the slots placed), the pair.
    void relayoutCompact();
    std::set<int64_t> placeRow(const std::vector<FeedItem>& feed, const ShelfPlan& plan, bool animated);
    void placePair(const ShelfPlan& plan, bool animated);
    void moveCard(int64_t slot, double x, int64_t position, bool animated);
    void applyLadder(const std::vector<ShelfPlan::Slot>& slots);
    void positionStudio(bool animated, double duration);
    kit::Point studioCaptionOrigin() const;
    void syncPanelInsets();
    kit::Point captionOrigin(int64_t slot, double x) const;
    double captionX(int64_t slot) const;
    void layoutCaption(int64_t slot);
    void refreshBadge(int64_t slot);
    bool roomIsShown() const;

    // Hit testing (ShelfSceneView+HitTesting.cpp).
    kit::Rect hitRect(int64_t index, bool expanded) const;
    kit::Rect pairHitRect() const;
    bool resolveCompactPointer(kit::Point point);
    kit::View* hitCompact(kit::Point point);

    // Hover (ShelfSceneView+Hover.cpp).
    void scheduleHoverDwell(std::optional<int64_t> index, bool peek);
    void updateHoverTray();
    void hideHoverSurfaces();
    void fireHoverChange();
    // Slides every visible card's caption to where its card is heading, in 0.2 s.
    void slideCaptions();
    // The slide of an item whose centre is at `centerX` away from a hovered item centred at
    // `hoveredCenterX`: left of it −30, otherwise +30.
    static double slideAway(double centerX, double hoveredCenterX);
    // Where the action tray hangs under a card centred at `cardCenterX`.
    static kit::Point trayOrigin(double cardCenterX);
    // Re-places the owner's cards and the unread card, slides the captions (after a hover change).
    void followHover();
    // A hover that lasts through a layout pass keeps the row open around the hovered card or the pair,
    // measured at the centres the cards and the pair are heading to.
    void reaimHoverSlides(const std::map<int64_t, double>& cardCentres, std::optional<double> pairCentre);

    // Compact mode (ShelfSceneView+Compact.cpp).
    // The layout pass of the current mode: hides or brings back everything the strip replaces.
    void applyCompactLayout();
    // Leaves compact mode and opens what a friend's head stands for: the history when the friend
    // waits for an answer, else the friend's profile.
    void exitCompactAndOpen(int64_t index);
    // Refills the strip: a badge per shown friend in feed order, the owner's badge and the inbox.
    void reloadMiniStrip();

    // Popovers (ShelfSceneView+Popovers.cpp).
    // The owner card's and the console's engaged marks go back to none.
    void releaseOwnerEngagement();
    // Closes an overlay only when it is shown.
    void closeIfOpen(OverlayKind);
    // What an opener does first: closes the popovers and sub-panels the one opening excludes.
    void closeExcluded(OverlayStack::Opening);
    // Clears a friend card's or the together card's hover, when there is one.
    void dropCardHover();
    void showProfileScrim();
    // Places the profile's plates around the anchor, revealing them when asked.
    void placeProfile(const kit::Rect& anchor, bool reveal);
    // The band the profile's side plates stay in: from the first card's left edge to the owner card's
    // right edge.
    ProfileView::Band profileBand() const;
    bool profileLiftsCard() const;
    // Keeps a shown profile and its scrim hole on the anchor card as it moves.
    void repositionProfileCluster();

    // Card sub-panels (ShelfSceneView+SubPanels.cpp).
    void prepareSubPanel(std::optional<int64_t> friendIndex);
    // A shelf slot whose card is on the row.
    bool hasVisibleCard(int64_t friendIndex) const;
    kit::Point subPanelOrigin(kit::Size size, int64_t friendIndex) const;
    // Hides every sub-panel and the now composer and lets the catcher and the card go.
    void closeSubPanels();

    // What the overlay stack asks of the scene (ShelfSceneView+Popovers.cpp).
    void closeOverlay(OverlayKind) override;
    void openOverlay(OverlayKind) override;
    // Registers every popover, sub-panel and the banner with the overlay stack, once they exist.
    void registerOverlays();

    // Overlay extent (ShelfSceneView+OverlayExtent.cpp).
    // The room the visible screen leaves below and above the scene's lower edge; none without a
    // window or a screen.
    std::optional<PopoverRoom> popoverRoom() const;
    // Reports how far the shown popovers, notes and chips reach out of the scene, then fits the
    // catchers to it.
    void syncOverlayPanel();
    // Both catchers cover the scene and what the window grew below it; the profile's hole follows.
    void syncScrimFrames();
    // The scene took a new size (the window grew for the overlays, or moved between its compact and
    // full sizes): the scrims cover the new size and a shown profile is laid out for the new width.
    void refitOverlays(kit::Size oldSize);
    // Hands the extent to the application; a profile that the report's resize left for the old width is
    // laid out again once the report is through.
    void reportOverlayExtent(std::optional<OverlayExtent> extent);

    // Feed (ShelfSceneView+Feed.cpp).
    void reprojectFeedOrder(bool animated);
    void refreshScene(int64_t slot);
    std::vector<int64_t> shownMembers() const;

    // Drag to reorder (ShelfSceneView+Drag.cpp): a long-pressed friend card follows the pointer along
    // the row of friend cards while the others make room; the release pins the previewed order.
    // Answers whether the drag starts; a refused press stays an ordinary press.
    bool beginCardDrag(int64_t slot);
    // `dx`: horizontal points from where the press began, positive to the right.
    void dragCardMoved(double dx);
    void endCardDrag();
    // Abandons the drag without committing anything; the caller lays the shelf out afterwards.
    void cancelCardDrag();
    // What the drag session asks of the scene.
    std::vector<int64_t> dragRow(const std::vector<int64_t>& order) const override;
    void dragFollow(int64_t slot, double offset) override;
    void dragMakeRoom(const std::vector<CardDragSession::Placement>& placements) override;
    // Turns the dragged card's eased offset into its frame, so that it stays where it is seen.
    void settleDraggedCard(int64_t slot);

    // Incoming touches (ShelfSceneView+Incoming.cpp).
    void settleReceived(const core::Uuid& id, double delay);
    bool isTogetherMember(int64_t slot) const;
    void glanceAndBloom(int64_t slot);

    // The new-slot card (ShelfSceneView+NewSlot.cpp).
    // Shows the moment on the card now; false when the friend is not listed or the layout has no room.
    bool presentNewSlot(const core::Uuid& userId, std::optional<core::Uuid> eventId, HistoryEntry::Kind kind,
        Date at, bool quiet);
    // Makes the card on first use and dresses it for the moment's friend: full alpha, head, glow, caption.
    void configureNewCard(const NewSlotController::Event& event);
    void springInNewCard();
    // The moment itself: a chip or a chat line, then a bloom unless silent; nothing when muted.
    void playNewSlotEvent(const HistoryEntry::Kind& kind, bool silent);
    void teardownNewCard();

    // The unread bookkeeping, the owner's studio and the history's actionable entries (their feature
    // files).
    void acceptActionable(const HistoryEntry&);
    void declineActionable(const HistoryEntry&);
    // A together invitation answered from the history or the unread panel.
    void acceptTogetherInvite(const HistoryEntry&);
    void declineTogetherInvite(const HistoryEntry&);
    void backFromStudio();
    void saveAppearance(const OwnerAppearance&);
    void closeUnreadPanel();
    void appendRoomMessage(int64_t author, const std::string& text);
    void armRoomChatSilence();
    std::shared_ptr<kit::Layer> makeRoomChatVisual();
    // A member's touch reaches the room only with the owner in it and not muted.
    bool isWelcomeRoomTouch(int64_t from) const;
    void enqueueRoomGesture(int64_t member, PingGesture gesture);
    void noteRoomMember(int64_t index);
    // Stamps a new room entry with the pending inbox event's identity.
    HistoryEntry stampRoomEntry(HistoryEntry entry);
    RoomRecord::Names roomNamesFunction() const;
    // Ends a shown server pair and drops the owner's pending pair request before the owner's own room.
    void clearForOwnerRoom();
    void inviteNotes(const std::vector<int64_t>& guests, const std::string& label, bool readFirst);
    // The guests picked on the invite panel: invited, or the owner is told why nobody was.
    void inviteFromPanel(const std::vector<int64_t>& picked);
    enum class RoomHead {
        created,
        restored,
        joined,
        entered,
    };
    std::function<void(HeadPuppet&, int64_t)> roomHeadDressing(RoomHead kind, TogetherActivity activity);
    void dropOfferedHover();
    void layoutUnreadCard(bool animated, double duration);
    std::shared_ptr<UnreadCardView> makeUnreadCard();
    void setUnreadCaption(const std::vector<HistoryEntry>& entries);
    void dismissUnreadCard();
    void openUnreadPanel();
    void reloadUnreadPanel();
    void placeNowComposer();
    void refreshInboxLight();
    void refreshStudioDot();
    void refreshUnreadCard();
    void unreadRefreshDue() override;
    void scheduleUnreadRefresh();
    void reloadHistoryRows(const std::set<core::Uuid>& highlight);
    void teardownUnreadCard();
    kit::Point unreadPanelOrigin() const;
    std::optional<int64_t> unreadProfileIndex(const HistoryEntry&) const;
    void updateStudioCaption();
    // Where the owner's caption goes up to while it carries a notice that an open popover would cover.
    std::optional<double> noticeClearance(const kit::Rect& caption) const;
    // A popover opened or closed: a notice in the owner's caption moves clear of it, or back.
    void placeNoticeCaption();

    void configureOwnerProfileView();
    void letIn(int64_t friendIndex);
    void clearRoomChat();
    void playAwaitedRoomGestures();
    void endTogether(bool resumeCircle);
    void layoutTogetherCaption(double centerX, bool animated);
    // Friends' pairs and rooms (ShelfSceneView+RemotePairs.cpp): shows the first listed session whose
    // people are all present while the owner is in none (live mode only).
    void reconcileRemotePair();
    // Invitations (ShelfSceneView+TogetherInvite.cpp).
    // The banner step: the friend's glance, bloom and the console's glow, then the banner.
    void revealInviteBanner(int64_t friendIndex, TogetherActivity activity);
    // The banner's timeout: the invitation goes dormant, its entry stays unread.
    void dismissIncomingTogether();
    // Over the friend's card, or over the middle of the friends' row when the card is hidden; kept 4
    // points inside the scene and no higher than 262.
    kit::Point inviteBannerOrigin(int64_t friendIndex) const;
    // A shown banner keeps standing over its friend's card as the card moves.
    void followInviteBanner(int64_t slot);
    void beginRoomRecord(const std::optional<std::string>& topic, const std::vector<int64_t>& members);
    void finishRoomRecord();
    void restoreDormantInvites();
    void tapTogetherWord();
    void updateTogetherActions(std::optional<double> centerX, bool animated);
    // The hub (ShelfSceneView+Hub.cpp): rebuilt from the shelf's state on every change it shows, shown
    // or not, except while a row is carried; a shown hub is placed again.
    void reloadTogetherHub();
    std::vector<TogetherHubView::FriendItem> hubFriendItems() const;
    kit::Point hubOrigin() const;
    void switchTogetherHubTab(TogetherHubView::Tab tab);
    // Pair and room steps (ShelfSceneView+Together.cpp).
    // Slides a shown card panel to `origin` (0.5 s) or, when hidden, puts it under the action scrim and
    // pops it in there.
    void place(CardPanel& panel, kit::View& view, kit::Point origin, bool animated);
    // Puts the caption's top edge at y 130 with its centre at `centerX`.
    void placeTogetherCaption(double centerX, bool animated);
    // How a head is dressed for a friends' session and for the owner's pair.
    std::function<void(HeadPuppet&, int64_t)> friendsSessionDressing(
        std::optional<TogetherActivity> activity);
    std::function<void(HeadPuppet&, int64_t)> ownerPairDressing(TogetherActivity activity);
    void writeFriendsSession(const std::vector<int64_t>& members, const std::optional<std::string>& phrase,
        std::optional<Date> startedAt);
    // Arms the mock end of the shown session, unless the server decides.
    void armSessionEnd(double seconds);
    bool isShelfSlot(int64_t index) const { return index >= 0 && index < m_cardCount; }
    std::vector<HistoryEntry> unreadOutside() const;
    void nudgeWindowForOverlay(const kit::Rect& rect);

    // Owner's now-status (ShelfSceneView+NowStatus.cpp).
    void markOwnerNowChanged();
    void refreshOwnerRig();

    // The owner's record is written only by the owner's setters (ShelfSceneView+Studio.cpp, and
    // ShelfSceneView+NowStatus.cpp for the now-status); other features store through these, which
    // report nothing.
    void storeCompact(bool compact);
    void storePinnedOrder(const std::vector<core::Uuid>& order);
    void storeDemoPending(bool pending);
    // The owner closed the demo card for good.
    void storeDemoDismissed();

    // Notices (ShelfSceneView+Notices.cpp).
    void armNoticeTimer();

    // Friend profiles (ShelfSceneView+Profiles.cpp).
    void refreshHeadsAfterSlotChange(int64_t slot);
    void muteCaptionsForCluster();
    // Gives a slot a new procedural head: hosted on its card, kept as its head and ticked.
    void replaceSlotRig(int64_t slot, std::shared_ptr<HeadPuppet> rig);

    // Outgoing touches (ShelfSceneView+Outgoing.cpp).
    void sendGesture(int64_t to, PingGesture);
    void replyReaction(int64_t to, const std::string& emoji);
    // The friend's light entries and shown chat lines are read.
    void readBeforeTouch(int64_t friendIndex);
    // The owner's entry of a touch, read at once, under an id of its own.
    HistoryEntry appendOwnEntry(int64_t friendIndex, HistoryEntry::Kind kind);
    // A sent trace on the card, or an own chip on the together card when the friend sits there.
    void drawOwnTouch(int64_t friendIndex, const std::string& emoji);
    void addSentTrace(int64_t friendIndex, const std::string& emoji);
    void demaskGhostIfNeeded();
    bool ownerSitsInShownRoom() const;

    // Traces (ShelfSceneView+Traces.cpp).
    std::shared_ptr<HeadPuppet> slotHeadRig(int64_t slot) const { return m_headRigs.of(slot); }

    // Chips and head tokens (ShelfSceneView+Chips.cpp).
    // A friend index's look changed, so its portrait is made again; none: the list's indices moved.
    void forgetHeadToken(std::optional<int64_t> index);

    // Card chat (ShelfSceneView+ChatNotes.cpp).
    void armChatSilence(int64_t slot);
    void settleChat(int64_t slot);
    void chatFellSilent(int64_t slot) override;
    void chatDwelt(int64_t slot) override;
    // Reads the friend's lines among `ids`, by default those shown, and their history entries.
    void markChatRead(int64_t slot, const std::optional<std::set<core::Uuid>>& ids);
    void clearChat(int64_t slot);
    void clearCardNote(int64_t slot);

    // ---- Fields ----

    // The clock and the heads the scene was set up with.
    const DateSource m_now;
    const HeadChoice m_heads;
    // The people the scene shows: the friends' and the owner's records it follows.
    const std::shared_ptr<ShelfPeople> m_people;

    // Where the scene's own log lines go ("[now] ..."); standard output unless a test catches them.
    core::LogSink m_log { core::LogSink::standardOutput() };

    // The overlays, panels and extra cards.
    ShelfPanels m_panels;
    // The pointer over a pair, the open sub-panel and for whom, the peeking card, muted captions.
    bool m_pairHovered { false };
    std::optional<int64_t> m_subFriend;
    bool m_subIsRoom { false };
    std::optional<int64_t> m_peekIndex;
    bool m_captionsMuted { false };

    // Cards, layout and order.
    std::vector<std::shared_ptr<CardView>> m_cards;
    const int64_t m_cardCount;
    const Tokens::Layout m_layout;
    std::vector<std::shared_ptr<RiveHeadHost>> m_riveHosts;
    // The slots' procedural heads and the friends' portraits.
    ShelfHeadRigs m_headRigs;
    std::vector<int64_t> m_feedOrder;
    std::vector<std::shared_ptr<core::WorkItem>> m_moveWorks;
    Date m_lastBadgeRefresh { -std::numeric_limits<double>::max() };
    double m_studioOriginX { 0 };
    std::optional<ShelfPlan> m_shelfPlan;
    std::shared_ptr<DemoCardView> m_demoCard;
    bool m_demoShown { false };
    std::weak_ptr<TickLoop> m_tickLoop;
    std::shared_ptr<BackdropView> m_backdrop;
    std::vector<std::shared_ptr<LadderSlotView>> m_ladderSlots;
    std::shared_ptr<kit::Label> m_ladderNote;
    // The running drag of a friend card; none between drags.
    std::unique_ptr<CardDragSession> m_drag;
    std::set<int64_t> m_sceneHydrated;

    // Pointer and hover surfaces.
    std::optional<int64_t> m_hoveredIndex;
    bool m_lastHovering { false };
    std::shared_ptr<core::WorkItem> m_chipShowWork;
    std::shared_ptr<core::WorkItem> m_hoverDwellWork;

    // Popovers, panels and overlays.
    OverlayStack m_overlays { *this };
    std::shared_ptr<BubbleComposerView> m_composer;
    std::shared_ptr<NowComposerView> m_nowComposer;
    bool m_nowComposerReturnsToProfile { false };
    std::optional<int64_t> m_composerFriend;
    bool m_profileIsOwner { false };
    std::optional<int64_t> m_profileFriendShown;
    // Who the open friend's profile was opened for.
    std::optional<FriendIdentity> m_profileFriendIdentity;
    bool m_studioReturnsToProfile { false };
    std::optional<int64_t> m_profileAnchorSlot;
    bool m_profileAnchorPair { false };
    std::optional<kit::Rect> m_lastProfileAnchor;
    // The overlay extent is being reported: a resize it causes places the profile once it is through.
    bool m_reportingExtent { false };
    bool m_profileAwaitsPlacing { false };

    // Owner, studio and profile.
    std::shared_ptr<CaptionView> m_studioCaption;
    std::shared_ptr<HeadPuppet> m_studioRig;
    std::optional<Date> m_ownerNowAt;
    std::optional<Date> m_studioNoticeUntil;
    std::shared_ptr<core::WorkItem> m_studioNoticeWork;
    std::string m_studioNoticeText;
    std::optional<std::string> m_roomNoticeText;
    std::shared_ptr<HistoryLog> m_history;

    // Friends' presence and captions.
    std::vector<std::shared_ptr<CaptionView>> m_captions;
    std::map<int64_t, std::vector<std::shared_ptr<core::WorkItem>>> m_captionWorks;
    std::map<int64_t, Date> m_captionAt;
    std::map<int64_t, std::string> m_lastFooter;

    // Touches, chips, traces and card chat.
    std::map<int64_t, std::shared_ptr<kit::Layer>> m_incoming;
    std::map<int64_t, std::weak_ptr<ChipHosting>> m_chipHost;
    std::map<int64_t, std::shared_ptr<core::WorkItem>> m_incomingWork;
    std::map<int64_t, std::vector<CardView::Trace>> m_sentPending;
    std::map<int64_t, CardNote> m_cardNotes;
    std::map<int64_t, CardNoteShape> m_cardNoteShapes;
    // The notes' silences and dwells, with their epochs.
    std::shared_ptr<ChatNoteTimers> m_chatTimers { ChatNoteTimers::create(
        *this, { .silence = chatSilence, .dwell = noteDwellTime }) };
    std::set<core::Uuid> m_settlingReceived;
    std::optional<PendingDurable> m_pendingDurable;
    std::set<core::Uuid> m_unwrappedTraces;
    std::map<int64_t, std::vector<std::shared_ptr<core::WorkItem>>> m_unwrapWork;
    std::map<int64_t, std::vector<std::shared_ptr<core::WorkItem>>> m_unwrapEcho;
    std::set<core::Uuid> m_unwrapInFlight;

    // New-slot card.
    NewSlotController m_newSlot;
    std::vector<CardMessage> m_newSlotChat;
    std::shared_ptr<CaptionView> m_newCaption;
    std::shared_ptr<HeadPuppet> m_newRig;
    std::optional<PendingNewEvent> m_pendingNewEvent;

    // Unread card.
    std::shared_ptr<CaptionView> m_unreadCaption;
    // Refreshes, the card's flight and what the panel showed.
    std::shared_ptr<UnreadCardController> m_unread { UnreadCardController::create(*this) };

    // Friends list and requests.
    std::vector<FriendSearchView::Candidate> m_friendCandidates;
    std::map<int64_t, kit::Image> m_candidateTokenCache;
    std::optional<int64_t> m_pendingShelfRemoval;
    std::shared_ptr<core::WorkItem> m_pendingShelfWork;
    std::vector<IncomingInvite> m_incomingInvites;
    // Friend requests and invitation links on their way, and the link the owner waits on.
    OutgoingFriendActions m_friendActions;

    // Together and rooms.
    std::shared_ptr<TogetherCardView> m_together;
    TogetherSession m_togetherSession;
    std::shared_ptr<CaptionView> m_togetherCaption;
    TogetherInvitations m_invitations;
    std::map<int64_t, core::Uuid> m_incomingInviteHistoryId;
    TogetherHubView::Tab m_togetherHubTab { TogetherHubView::Tab::friends };

    // The owner's room: its record, the members' gestures waiting for the owner, the chat column and
    // the offer to walk into a friends' room.
    RoomRecord m_roomRecord;
    RoomGestureQueue m_roomGestures;
    RoomChatColumn m_roomChat;
    RoomEntryOffer m_roomOffer;
    bool m_ownerAwayFromMachine { false };
};

} // namespace vidar
