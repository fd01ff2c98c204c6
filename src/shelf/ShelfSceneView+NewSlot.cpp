/*
 * Brings a moment from an added friend onto a temporary card in the row and takes it away again.
 * showNewSlot refuses, holds or presents a moment. Presenting hands it to the controller, dresses
 * the card and lays the row out, and that layout may itself dismiss the card for want of room.
 * Leaving goes through dismissNewSlot, whose animations end in a teardown and another layout.
 * reconcileNewSlot checks the shown moment against the people list, where the friend may have
 * moved, gained a seat or gone.
 */
#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/CardView.h"
#include "cards/PingStripView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "core/Unicode.h"
#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"
#include "model/TextClamp.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileView.h"
#include "rig/KawaiiRig.h"
#include "rig/TickLoop.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherPickPanel.h"

#include <algorithm>

// The new-slot card: someone from the off-shelf list comes forward on a temporary card at the left end
// of the row, with the moment that brought them. The card is made once and dressed again for every
// moment; every delayed step of its leaving checks the controller's epoch, so that a moment presented
// in between keeps its card.

namespace vidar {

namespace {

constexpr double kCaptionZ = 190;
constexpr double kChipLifetime = 600;
constexpr size_t kChatLines = 3;
constexpr int kBubbleScalars = 120;
// The spring that brings the card in from the left, almost a card's width away.
constexpr double kJumpFrom = -73.6;
// With this stiffness and mass the damping ratio is 14 / (2 * sqrt(260 * 0.9)), about 0.46, so the
// card swings roughly 15 points past its place before it settles.
constexpr double kJumpDamping = 14;
constexpr double kJumpStiffness = 260;
constexpr double kJumpMass = 0.9;
constexpr double kAppearDuration = 0.18;
// A read moment flies the card into the console's history cell.
constexpr double kFlightScale = 0.12;
constexpr double kFlightDuration = 0.32;
constexpr double kFadeDuration = 0.2;
// The caption fades as a view's animator fades it by default.
constexpr double kCaptionFade = 0.25;

// The keys of the animations this code adds to the card's layer, for entering as well as leaving.
// A new one that fills forwards must be listed too, or a card dressed again would keep its end
// state.
const char* const kLeaveAnimations[] = { "newSlotSettle", "newSlotFade", "newSlotJump", "newSlotAppear" };

std::shared_ptr<HeadPuppet> rigOfLook(const OwnerAppearance& look)
{
    return KawaiiRig::create(look.preset(), look.style());
}

} // namespace

// Returns false in compact mode or when the user is not among the added friends. True can also
// mean that the moment is held for later, and a held moment may still find no room. There is one
// place for it, so a newer moment replaces the one waiting.
bool ShelfSceneView::showNewSlot(
    const core::Uuid& userId, std::optional<core::Uuid> eventId, HistoryEntry::Kind kind, Date at, bool quiet)
{
    if (isCompact())
        return false;
    if (!m_people->addedFriendIndex(userId))
        return false;
    // A card coming in would shift the row under the pointer: the moment waits for the drag or carry.
    if (isReordering()) {
        m_pendingNewEvent = PendingNewEvent {
            .userId = userId, .eventId = eventId, .kind = std::move(kind), .at = at, .quiet = quiet
        };
        return true;
    }
    return presentNewSlot(userId, eventId, std::move(kind), at, quiet);
}

void ShelfSceneView::flushPendingNewEvent()
{
    if (!m_pendingNewEvent)
        return;
    // Taken out and cleared before it is presented, so the same moment cannot be flushed twice.
    PendingNewEvent held = std::move(*m_pendingNewEvent);
    m_pendingNewEvent.reset();
    presentNewSlot(held.userId, held.eventId, std::move(held.kind), held.at, held.quiet);
}

bool ShelfSceneView::presentNewSlot(
    const core::Uuid& userId, std::optional<core::Uuid> eventId, HistoryEntry::Kind kind, Date at, bool quiet)
{
    const auto index = m_people->addedFriendIndex(userId);
    if (!index)
        return false;
    const NewSlotController::Event event {
        .friendIndex = *index, .friendUserId = userId, .eventId = eventId, .kind = kind, .at = at
    };
    // Over an open popover or composer the card comes in without a jump or a flash. Asked before the
    // layout pass, which closes the bubble composer.
    const bool silent
        = quiet || overlays().anyOpen(OverlayStack::subPanels | OverlayKinds { OverlayKind::profile });
    const auto previous = m_newSlot.present(event);

    // The card must exist and its caption must have its text before relayout, which places both.
    // The unread card is refreshed before it too, because the plan counts that card.
    configureNewCard(event);
    // The unread card leaves out the moment shown here.
    refreshUnreadCard();
    relayout(true);
    // The row had no room: the layout has already sent the card away.
    if (!newSlot().current())
        return false;

    // Added friends are numbered after the row's own cards: with 6 cards, index 7 is position 1 in
    // the list.
    const auto& listed = addedFriends()[static_cast<size_t>(*index - cardCount())];
    if (!listed.appearance && onOutsideAppearanceNeeded)
        onOutsideAppearanceNeeded(userId);

    if (!silent && m_panels.newCard) {
        if (previous)
            m_panels.newCard->punch();
        else
            springInNewCard();
    }
    playNewSlotEvent(kind, silent);
    return true;
}

void ShelfSceneView::configureNewCard(const NewSlotController::Event& event)
{
    if (!m_panels.newCard) {
        auto card = makeFriendCard();
        auto weak = weakSelf();
        card->onTap = [weak] {
            if (auto scene = weak.lock())
                scene->tapNewSlot();
        };
        // A starting place at the row's left end, so that the first animated layout does not bring
        // the card in from the scene's corner.
        card->setFrameOrigin({ Tokens::Layout::leftMargin, ShelfGeometry::cardRowY });
        // Among the friend cards, under the together card and everything above the row.
        addSubview(card, Ordering::below, together().get());
        m_panels.newCard = card;
        newCaption()->layer()->setZPosition(kCaptionZ);
        addSubview(newCaption());
        if (auto clock = tickLoop())
            clock->add(card);
    }

    // A card still leaving comes back whole.
    for (const char* key : kLeaveAnimations)
        m_panels.newCard->layer()->removeAnimation(key);
    {
        // With actions disabled, opacity and transform take their resting values at once instead
        // of animating back from where the leaving stopped.
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        m_panels.newCard->setAlpha(1);
        m_panels.newCard->layer()->setTransform(kit::Transform3D());
    }
    newCaption()->layer()->removeAllAnimations();
    newCaption()->setAlpha(1);

    if (auto rig = makeFriendRig(event.friendIndex)) {
        m_panels.newCard->host(*rig);
        m_newRig = rig;
        if (auto clock = tickLoop())
            clock->add(rig);
    }
    m_panels.newCard->setNewGlow(true);

    newCaption()->set(m_people->friendDisplayName(event.friendIndex) + " · new", CaptionView::Form::status,
        TimeBadge::ago(event.at, now()), std::nullopt, std::nullopt);
    newCaption()->setHidden(false);
    newCaption()->setAlpha(1);
}

void ShelfSceneView::springInNewCard()
{
    if (!m_panels.newCard)
        return;
    kit::SpringAnimation jump(std::string(kit::LayerKeyPath::transformTranslationX), kJumpFrom, 0.0,
        kJumpDamping, kJumpStiffness, kJumpMass);
    // The spring is given its full settling time, so that it is not cut off while still moving.
    jump.duration = jump.settlingDuration();
    m_panels.newCard->layer()->addAnimation(jump, "newSlotJump");
    kit::BasicAnimation appear(std::string(kit::LayerKey::opacity), 0.0, 1.0, kAppearDuration);
    m_panels.newCard->layer()->addAnimation(appear, "newSlotAppear");
}

// Gestures and reactions show their emoji as a chip, bubbles add a line to the card's chat note,
// and other kinds have no visual of their own. silent holds back just the bloom, while a silent
// inbox stops everything here.
void ShelfSceneView::playNewSlotEvent(const HistoryEntry::Kind& kind, bool silent)
{
    if (!m_panels.newCard || m_people->inboxIsSilent())
        return;
    std::optional<std::string> emoji;
    if (const auto* gesture = kind.as<HistoryEntry::Kind::Gesture>())
        emoji = gesture->emoji;
    else if (const auto* reaction = kind.as<HistoryEntry::Kind::Reaction>())
        emoji = reaction->emoji;

    if (emoji) {
        presentVisual(newSlotChipKey, m_panels.newCard, makeChipVisual(*emoji, false), kChipLifetime);
    } else if (const auto* bubble = kind.as<HistoryEntry::Kind::Bubble>()) {
        m_newSlotChat.push_back(CardMessage { .id = core::randomUuid(),
            .text = TextClamp::toScalars(core::trimWhitespaceAndNewlines(bubble->text), kBubbleScalars),
            .mine = false,
            .read = false });
        // The oldest lines go first: a fourth message pushes out the first, leaving the latest
        // three.
        if (m_newSlotChat.size() > kChatLines)
            m_newSlotChat.erase(m_newSlotChat.begin(), m_newSlotChat.end() - kChatLines);
        m_panels.newCard->setSentNote(
            makeCardNoteVisual(CardNote { CardNote::Chat { m_newSlotChat } }, std::nullopt), false,
            Animate::yes);
    }
    if (!silent)
        m_panels.newCard->bloom();
}

void ShelfSceneView::tapNewSlot()
{
    if (!newSlot().current())
        return;
    // A copy, because the dismissal below ends the controller's current moment while the event is
    // still in use here.
    const NewSlotController::Event event = *newSlot().current();
    if (event.eventId)
        history()->markRead(*event.eventId, now());
    openProfile(event.friendIndex);
    dismissNewSlot(NewSlotController::DismissReason::read);
}

void ShelfSceneView::dismissNewSlot(NewSlotController::DismissReason reason)
{
    using Reason = NewSlotController::DismissReason;
    if (!m_newSlot.dismiss(reason))
        return;
    // Read after the dismissal, so it names the state this leaving belongs to. The completion
    // below compares it with the epoch of that time.
    const int64_t epoch = newSlot().epoch();
    if (!m_panels.newCard)
        return;
    if (reason == Reason::compact) {
        teardownNewCard();
        return;
    }

    auto& layer = *m_panels.newCard->layer();
    double fade = kFadeDuration;
    if (reason == Reason::read) {
        fade = kFlightDuration;
        const kit::Point target = historyCellCentre();
        // For a frame of 80 by 100 at (100, 120) and a target of (400, 150), the shift is 400 -
        // 100 - 4.8 = 295.2 and 150 - 120 - 6 = 24. The shrunk card's centre is then at (400,
        // 150).
        const kit::Rect frame = m_panels.newCard->frame();
        // Shrunk about its lower-left corner and moved, the card's centre lands on the cell's.
        const kit::Transform3D landed = kit::Transform3D::makeTranslation(
            target.x - frame.origin.x - kFlightScale * frame.size.width / 2,
            target.y - frame.origin.y - kFlightScale * frame.size.height / 2)
                                            .scaled(kFlightScale, kFlightScale, 1);
        kit::BasicAnimation flight(std::string(kit::LayerKey::transform), kit::Transform3D(), landed, fade);
        flight.timingFunction = kit::TimingFunction::easeIn();
        // Holds the card at the cell until teardown; otherwise it would jump back to its place in
        // the row when the flight ended.
        flight.fillMode = kit::FillMode::forwards;
        flight.removedOnCompletion = false;
        layer.addAnimation(flight, "newSlotSettle");
    }

    kit::ViewAnimationGroup::run(kCaptionFade, [this] { newCaption()->setAlpha(0); });

    auto weak = weakSelf();
    kit::Transaction transaction;
    // Set before the fade is added, so that the completion waits for it. The teardown then runs in
    // a fresh turn of the main queue, and the layout after it closes the gap the card leaves.
    kit::Transaction::setCompletion([weak, epoch] {
        core::MainQueue::main().async([weak, epoch] {
            auto scene = weak.lock();
            // A moment presented since keeps its card.
            if (!scene || scene->newSlot().epoch() != epoch)
                return;
            scene->teardownNewCard();
            scene->refreshUnreadCard();
            scene->relayout(true);
        });
    });
    // Starts from the opacity on screen, so a card dismissed while still appearing does not flash
    // to full first.
    kit::BasicAnimation out(std::string(kit::LayerKey::opacity), layer.presentedOpacity(), 0.0, fade);
    out.fillMode = kit::FillMode::forwards;
    out.removedOnCompletion = false;
    layer.addAnimation(out, "newSlotFade");
}

// A friend who now has a seat loses the temporary card, and the seated card punches if it is
// visible. One whose index has shifted keeps the moment, presented again under the new index with
// a matching rig and name. A friend found in neither place is dismissed.
void ShelfSceneView::reconcileNewSlot()
{
    if (!newSlot().current())
        return;
    const NewSlotController::Event event = *newSlot().current();

    if (const auto seat = m_people->seatOf(event.friendUserId)) {
        dismissNewSlot(NewSlotController::DismissReason::enteredCircle);
        const auto& card = this->card(*seat);
        if (!card->isHidden())
            card->punch();
        return;
    }
    if (const auto index = m_people->addedFriendIndex(event.friendUserId)) {
        if (*index != event.friendIndex) {
            NewSlotController::Event moved = event;
            moved.friendIndex = *index;
            m_newSlot.present(moved);
            configureNewCard(moved);
        }
        return;
    }
    dismissNewSlot(NewSlotController::DismissReason::friendGone);
}

// Drops the card, its rig, chip and chat lines, so the next moment builds a new card. The caption
// is merely detached, and configureNewCard adds it again.
void ShelfSceneView::teardownNewCard()
{
    dismissIncoming(newSlotChipKey);
    m_newSlotChat.clear();
    if (m_panels.newCard) {
        m_panels.newCard->setSentNote(nullptr, false, Animate::yes);
        m_panels.newCard->removeFromSuperview();
    }
    m_panels.newCard.reset();
    m_newRig.reset();
    if (newCaption()->superview())
        newCaption()->removeFromSuperview();
}

std::shared_ptr<HeadPuppet> ShelfSceneView::makeFriendRig(int64_t index)
{
    if (riveMode())
        return nullptr;
    // An index that falls in the added list uses that friend's own appearance, or a variation by
    // presetStep until there is one. An index outside it goes on to the lookups below and ends at
    // the slot's preset.
    const int64_t position = index - cardCount();
    if (position >= 0 && position < static_cast<int64_t>(addedFriends().size())) {
        const auto& listed = addedFriends()[static_cast<size_t>(position)];
        if (listed.appearance)
            return rigOfLook(*listed.appearance);
        return KawaiiRig::create(RigPreset::variation(listed.presetStep), kawaiiStyle(listed.presetStep));
    }
    if (index == cardCount())
        return rigOfLook(m_people->owner().appearance);
    if (const auto custom = m_people->friendAppearances().find(index);
        custom != m_people->friendAppearances().end())
        return rigOfLook(custom->second);
    return KawaiiRig::create(RigPreset::slot(index), kawaiiStyle(index));
}

} // namespace vidar
