#include "cards/BubbleComposerView.h"
#include "cards/PingStripView.h"
#include "kit/Window.h"
#include "kit/services/Panel.h"
#include "model/PhraseLibrary.h"
#include "model/ReactionCatalog.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

// Touches shared with the whole room the owner sits in: members' reactions and gestures on their heads
// with a chip, members' lines into the room chat, the gestures kept while the owner cannot see the
// room, and the room's own reaction strip and composer. Room touches write no history.

namespace vidar {

namespace {

constexpr double kRoomChipTTL = 6;

} // namespace

bool ShelfSceneView::isRoomInView() const
{
    if (together()->isHidden() || isCompact() || m_ownerAwayFromMachine)
        return false;
    // A scene outside any window is looked at as far as it can tell.
    if (const auto* shown = window())
        return shown->panel().isVisible() && shown->panel().isOnScreen();
    return true;
}

bool ShelfSceneView::isWelcomeRoomTouch(int64_t from) const
{
    return isOwnerTogether() && from != cardCount() && isTogetherMember(from) && !m_people->inboxIsSilent();
}

void ShelfSceneView::receiveInRoomReaction(int64_t from, const std::string& emoji)
{
    // A reaction is of the moment: out of view it is lost, never queued.
    if (!isWelcomeRoomTouch(from) || !isRoomInView())
        return;
    together()->react(from);
    presentVisual(from, together(), makeChipVisual(emoji, false), kRoomChipTTL);
}

void ShelfSceneView::receiveInRoomGesture(int64_t from, PingGesture gesture)
{
    if (!isWelcomeRoomTouch(from))
        return;
    if (!isRoomInView()) {
        enqueueRoomGesture(from, gesture);
        return;
    }
    together()->play(gesture, from);
    presentVisual(from, together(), makeChipVisual(std::string(gesture.emoji()), false), kRoomChipTTL);
}

void ShelfSceneView::enqueueRoomGesture(int64_t member, PingGesture gesture)
{
    m_roomGestures.enqueue(member, gesture);
}

void ShelfSceneView::playAwaitedRoomGestures()
{
    if (!isOwnerTogether() || !isRoomInView())
        return;
    for (const auto& entry : m_roomGestures.take()) {
        // Somebody who left meanwhile has no head to play it; a replay shows no chip.
        if (isTogetherMember(entry.member))
            together()->play(entry.gesture, entry.member);
    }
}

void ShelfSceneView::receiveInRoomBubble(int64_t from, const std::string& text)
{
    if (!isWelcomeRoomTouch(from) || !isRoomInView())
        return;
    const std::string line = PhraseLibrary::clamp(text);
    // A line that is blank after trimming says nothing, the same as the owner's own.
    if (line.empty())
        return;
    appendRoomMessage(from, line);
}

void ShelfSceneView::setOwnerAway(bool away)
{
    if (away == m_ownerAwayFromMachine)
        return;
    m_ownerAwayFromMachine = away;
    if (away)
        clearRoomChat();
    else
        playAwaitedRoomGestures();
}

void ShelfSceneView::openRoomPingPanel()
{
    if (!isOwnerTogether() || together()->members().size() < 2)
        return;
    prepareSubPanel(std::nullopt);
    m_subIsRoom = true;
    const bool lofi = m_people->ownerRoom() && m_people->ownerRoom()->activity == TogetherActivity::lofi;
    const auto gestures = PingGesture::allCases();
    m_panels.pingStrip->configure(ReactionCatalog::base(),
        lofi ? ReactionCatalog::contextual(AppCategory::listening, false) : std::vector<Reaction> {},
        std::vector<PingGesture>(gestures.begin(), gestures.end()));
    m_panels.pingStrip->show(roomSubPanelOrigin(m_panels.pingStrip->frame().size));
    syncOverlayPanel();
    setPairHovered(true);
}

void ShelfSceneView::openRoomComposer()
{
    if (!isOwnerTogether() || together()->members().size() < 2)
        return;
    prepareSubPanel(std::nullopt);
    m_subIsRoom = true;
    m_composerFriend.reset();
    composer()->show(roomSubPanelOrigin(composer()->frame().size));
    syncOverlayPanel();
    setPairHovered(true);
}

} // namespace vidar
