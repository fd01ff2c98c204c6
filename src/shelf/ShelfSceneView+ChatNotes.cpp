#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Window.h"
#include "kit/services/Panel.h"
#include "shelf/ChatPill.h"
#include "shelf/ShelfSceneView.h"

#include <algorithm>
#include <array>
#include <cmath>

// Card chat notes: bubbles between the owner and a friend collect in a stack of pills above the
// friend's card instead of popping up and vanishing. Lines the owner has looked at turn grey, and
// ten minutes after the last line the note settles into the console's history cell. The same place
// above a card carries the owner's pending together request until a chat line replaces it. Every
// delayed step compares the card's chat epoch, so a note that was re-armed, settled or cleared in the
// meantime is left alone.

namespace vidar {

namespace {
// Pills stand on a 6-point base (the tail) with 3 points between them.
constexpr double kStackBase = 6;
constexpr double kPillGap = 3;
constexpr double kNewestAlpha = 0.96;
// Neighbouring notes keep this much air between them, and never narrow below the narrowest pill.
constexpr double kNeighbourGap = 4;
constexpr double kNarrowest = 60;
constexpr double kOldestAlpha = 0.45;

const kit::Color& ownLineTint()
{
    static const kit::Color tint = kit::Color::fromRGB255(255, 179, 122);
    return tint;
}
const kit::Color& unreadLineTint()
{
    static const kit::Color tint = kit::Color::fromRGB255(244, 244, 247);
    return tint;
}
const kit::Color& readLineTint()
{
    static const kit::Color tint = kit::Color::fromRGB255(198, 198, 207);
    return tint;
}
const kit::Color& togetherLineTint()
{
    static const kit::Color tint = kit::Color::fromRGB255(240, 162, 75);
    return tint;
}

// One pill of the stack: the tint at the line's alpha, rounded, with a soft shadow and the text.
std::pair<std::shared_ptr<kit::Layer>, kit::Size> pill(
    const std::string& text, const kit::Color& tint, double alpha, double scale, double widest)
{
    const kit::Size size = ChatPill::size(text, widest);
    auto layer = kit::Layer::create();
    layer->setFrame({ { 0, 0 }, size });
    layer->setBackgroundColor(tint.withAlpha(alpha));
    layer->setCornerRadius(12);
    layer->setCornerCurve(kit::CornerCurve::continuous);
    layer->setShadowColor(kit::Color::black());
    layer->setShadowOpacity(0.22);
    layer->setShadowRadius(3);
    layer->setShadowOffset({ 0, -1.5 });
    layer->addSublayer(ChatPill::textLayer(text, size, scale));
    return { layer, size };
}

const std::vector<ShelfSceneView::CardMessage>* chatLines(const ShelfSceneView::CardNote& note)
{
    const auto* chat = std::get_if<ShelfSceneView::CardNote::Chat>(&note.value);
    return chat ? &chat->messages : nullptr;
}
} // namespace

void ShelfSceneView::appendCardMessage(int64_t slot, const core::Uuid& id, const std::string& text, bool mine)
{
    std::vector<CardMessage> lines;
    // A together request's note gives way to the conversation.
    if (auto note = cardNotes().find(slot); note != cardNotes().end()) {
        if (const auto* held = chatLines(note->second))
            lines = *held;
    }
    lines.push_back(CardMessage { .id = id, .text = text, .mine = mine, .read = mine });
    if (lines.size() > maxChatLines)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(maxChatLines));
    setCardNote(slot, CardNote { CardNote::Chat { std::move(lines) } }, true);
    armChatSilence(slot);
    // A line that arrives under the resting pointer is read after the dwell like the others.
    if (m_chatTimers->hoveredNote() == slot)
        noteDwell(slot);
}

void ShelfSceneView::armChatSilence(int64_t slot)
{
    m_chatTimers->armSilence(slot);
}

void ShelfSceneView::chatFellSilent(int64_t slot)
{
    // Settling may reach code that lets go of the scene.
    auto self = shared_from_this();
    settleChat(slot);
}

void ShelfSceneView::chatDwelt(int64_t slot)
{
    auto self = shared_from_this();
    markChatRead(slot, std::nullopt);
}

void ShelfSceneView::settleChat(int64_t slot)
{
    const auto note = cardNotes().find(slot);
    if (note == cardNotes().end() || !chatLines(note->second))
        return;
    markChatRead(slot, renderedChatIds(*chatLines(cardNotes().at(slot)), slot));
    if (slot >= 0 && slot < static_cast<int64_t>(cards().size())) {
        auto& card = *this->card(slot);
        if (!card.isHidden()) {
            const kit::Point target = historyCellCentre();
            card.settleSentNote(card.convertPointFromView(target, this));
        } else {
            // A hidden card cannot show the flight, but it must not keep a note the scene forgot.
            card.setSentNote(nullptr, false, Animate::no);
        }
    }
    m_cardNotes.erase(slot);
    m_cardNoteShapes.erase(slot);
    m_chatTimers->settled(slot);
    reshapeCardNotes();
    syncOverlayPanel();
}

void ShelfSceneView::markChatRead(int64_t slot, const std::optional<std::set<core::Uuid>>& ids)
{
    const auto note = cardNotes().find(slot);
    if (note == cardNotes().end())
        return;
    const auto* held = chatLines(note->second);
    if (!held || held->empty())
        return;
    std::vector<CardMessage> lines = *held;
    const std::set<core::Uuid> targets = ids ? *ids : renderedChatIds(lines, slot);
    const Date now = this->now();
    std::vector<core::Uuid> read;
    for (auto& line : lines) {
        if (!line.mine && !line.read && targets.contains(line.id)) {
            line.read = true;
            read.push_back(line.id);
        }
    }
    for (const auto& id : read)
        history()->markRead(id, now);
    if (!read.empty())
        setCardNote(slot, CardNote { CardNote::Chat { std::move(lines) } }, false);
}

void ShelfSceneView::clearCardNote(int64_t slot)
{
    if (!m_cardNotes.erase(slot))
        return;
    m_cardNoteShapes.erase(slot);
    if (slot >= 0 && slot < static_cast<int64_t>(cards().size())) {
        auto& card = *this->card(slot);
        card.setSentNote(nullptr, false, Animate::yes);
        card.setNoteHovered(false);
    }
    reshapeCardNotes();
    // The window gives back the room the note took above the cards.
    syncOverlayPanel();
}

void ShelfSceneView::clearChat(int64_t slot)
{
    m_chatTimers->clear(slot);
    clearCardNote(slot);
}

void ShelfSceneView::deleteSentNote(int64_t friendIndex)
{
    const auto note = cardNotes().find(friendIndex);
    if (note == cardNotes().end())
        return;
    const bool together = std::holds_alternative<CardNote::Together>(note->second.value);
    if (together && m_people->pendingInvite() && m_people->pendingInvite()->friendIndex == friendIndex) {
        if (onCancelTogether)
            onCancelTogether(friendIndex);
        declineTogether(friendIndex);
        return;
    }
    markChatRead(friendIndex, std::nullopt);
    clearChat(friendIndex);
}

void ShelfSceneView::tapCardNote(int64_t friendIndex)
{
    const auto note = cardNotes().find(friendIndex);
    if (note == cardNotes().end() || !chatLines(note->second))
        return;
    markChatRead(friendIndex, std::nullopt);
    openMessagePanel(friendIndex);
}

void ShelfSceneView::hoverNote(int64_t slot)
{
    for (int64_t index = 0; index < static_cast<int64_t>(cards().size()); ++index) {
        auto& card = *this->card(index);
        if (!card.isHidden())
            card.setNoteHovered(index == slot);
    }
}

void ShelfSceneView::setCardNote(int64_t slot, CardNote note, bool animated)
{
    if (slot < 0 || slot >= cardCount() || slot >= static_cast<int64_t>(cards().size()))
        return;
    // The neighbours learn of the new note first, so that this one is drawn against their shapes.
    const bool isNew = !cardNotes().contains(slot);
    m_cardNotes[slot] = std::move(note);
    if (isNew)
        reshapeCardNotes();
    m_cardNoteShapes[slot] = cardNoteShape(slot);
    auto visual = makeCardNoteVisual(cardNotes().at(slot), slot);
    const bool animates = animated && !m_people->inboxIsSilent();
    card(slot)->setSentNote(std::move(visual), true, animates ? Animate::yes : Animate::no);
    syncOverlayPanel();
}

ShelfSceneView::CardNoteShape ShelfSceneView::cardNoteShape(int64_t slot) const
{
    CardNoteShape shape { .widest = ChatPill::maxWidth, .tail = true };
    if (slot < 0 || slot >= cardCount() || slot >= static_cast<int64_t>(cards().size()))
        return shape;
    const auto& card = *this->card(slot);
    // Two full-width notes on neighbouring cards would cover each other's text: while a card close
    // enough to collide shows a note, each keeps to its share of the distance between the cards.
    for (const auto& [other, note] : cardNotes()) {
        if (other == slot || other < 0 || other >= cardCount()
            || other >= static_cast<int64_t>(cards().size()))
            continue;
        const auto& neighbour = *this->card(other);
        if (neighbour.isHidden())
            continue;
        const double apart = std::abs(neighbour.frame().midX() - card.frame().midX());
        if (apart < ChatPill::maxWidth + kNeighbourGap)
            shape.widest = std::min(shape.widest, std::max(apart - kNeighbourGap, kNarrowest));
    }
    // The tail points at the card's top edge, where the received badges sit; over them it hides
    // their tops, and the pills stand clear of them on their own.
    shape.tail = card.receivedLayers().empty();
    return shape;
}

void ShelfSceneView::reshapeCardNotes()
{
    for (const auto& [slot, note] : cardNotes()) {
        if (slot < 0 || slot >= cardCount() || slot >= static_cast<int64_t>(cards().size()))
            continue;
        const CardNoteShape shape = cardNoteShape(slot);
        auto drawn = m_cardNoteShapes.find(slot);
        if (drawn != m_cardNoteShapes.end() && drawn->second == shape)
            continue;
        m_cardNoteShapes[slot] = shape;
        auto& card = *this->card(slot);
        if (!card.noteWrapper())
            continue;
        // Redrawing resets the card's note hover; the pointer still rests where it was.
        const bool hovered = card.noteHovered();
        card.setSentNote(makeCardNoteVisual(note, slot), true, Animate::no);
        if (hovered)
            card.setNoteHovered(true);
    }
}

std::shared_ptr<kit::Layer> ShelfSceneView::makeCardNoteVisual(
    const CardNote& note, std::optional<int64_t> friendIndex) const
{
    struct Line {
        std::string text;
        kit::Color tint;
    };
    std::vector<Line> lines;
    const CardNoteShape shape = friendIndex ? cardNoteShape(*friendIndex)
                                            : CardNoteShape { .widest = ChatPill::maxWidth, .tail = true };
    if (const auto* chat = chatLines(note)) {
        const auto shown
            = friendIndex ? ChatPill::visibleChatSuffix(*chat, chatRoomAboveCards(), shape.widest) : *chat;
        for (const auto& message : shown) {
            const auto& tint = message.mine ? ownLineTint()
                : message.read              ? readLineTint()
                                            : unreadLineTint();
            lines.push_back({ message.text, tint });
        }
    } else {
        const auto& together = std::get<CardNote::Together>(note.value);
        lines.push_back({ "вместе · " + together.label, togetherLineTint() });
    }

    const double scale = window() ? window()->backingScaleFactor() : 2;
    const size_t count = lines.size();
    std::vector<std::pair<std::shared_ptr<kit::Layer>, kit::Size>> pills;
    double width = count ? 0 : 24;
    double height = kPillGap * static_cast<double>(std::max<size_t>(count, 1) - 1) + kStackBase;
    for (size_t i = 0; i < count; ++i) {
        // The newest line is the clearest; older ones fade towards the top of the stack.
        const double alpha = count == 1 ? kNewestAlpha
                                        : kNewestAlpha
                - (kNewestAlpha - kOldestAlpha) * static_cast<double>(count - 1 - i)
                    / static_cast<double>(count - 1);
        pills.push_back(pill(lines[i].text, lines[i].tint, alpha, scale, shape.widest));
        width = std::max(width, pills.back().second.width);
        height += pills.back().second.height;
    }

    auto container = kit::Layer::create();
    container->setFrame({ { 0, 0 }, { width, height } });
    double bottom = kStackBase;
    for (size_t i = count; i-- > 0;) {
        auto& [layer, size] = pills[i];
        layer->setFrame({ { (width - size.width) / 2, bottom }, size });
        container->addSublayer(layer);
        bottom += size.height + kPillGap;
    }
    auto tail = kit::ShapeLayer::create();
    tail->setFrame({ { 0, 0 }, { width, height } });
    const std::array<kit::Point, 3> corners { kit::Point { width / 2 - 4, 7 },
        kit::Point { width / 2 + 4, 7 }, kit::Point { width / 2, 0 } };
    tail->setPath(kit::Path::polygon(corners));
    tail->setFillColor(
        count && shape.tail ? std::optional(lines.back().tint.withAlpha(kNewestAlpha)) : std::nullopt);
    container->addSublayer(tail);
    return container;
}

std::set<core::Uuid> ShelfSceneView::renderedChatIds(const std::vector<CardMessage>& chat, int64_t slot) const
{
    std::set<core::Uuid> ids;
    for (const auto& message :
        ChatPill::visibleChatSuffix(chat, chatRoomAboveCards(), cardNoteShape(slot).widest))
        ids.insert(message.id);
    return ids;
}

std::optional<double> ShelfSceneView::chatRoomAboveCards() const
{
    const auto* shown = window();
    if (!shown)
        return std::nullopt;
    const auto screen = shown->panel().screen();
    if (!screen)
        return std::nullopt;
    // From the scene's bottom edge to the top of the visible screen, less the card row and its base.
    const double room = screen->visibleFrame.maxY() - (shown->frame().minY() + frame().minY());
    return room - 254 - 6;
}

} // namespace vidar
