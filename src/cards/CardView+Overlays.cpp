/*
 * Manages what hangs on a card: two lanes of trace badges, the sent note and the chips. Each lane
 * keeps its badges by id plus a separate order list; applyLane updates both and layoutLane turns
 * them into positions. Badges and chips live in the container, which scales with the card, while
 * the note hangs on the view's own layer, so placeChips has to convert the note's height into
 * container coordinates. Setting or settling the note calls placeChips, because chips stand above
 * it. Departing badges and settled notes leave the card's state at once and the layer tree after
 * their animation.
 */
#include "cards/CardView.h"
#include "core/MainQueue.h"
#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "model/Tokens.h"
#include "rig/EmojiImage.h"

#include <algorithm>
#include <set>

namespace vidar {

namespace {

constexpr double kCardWidth = Tokens::Card::size.width;
constexpr double kCardHeight = Tokens::Card::size.height;
constexpr double kBadgeSize = 22;
// Where an unwrapped or dropping badge starts or ends: inside the card at 62 % of its height.
constexpr double kInsideY = 0.62 * kCardHeight;

std::string keyPath(std::string_view key)
{
    return std::string(key);
}

} // namespace

// Each list replaces its whole lane: an id missing from it makes that badge leave, and an empty
// list clears the lane.
void CardView::setTraces(const std::vector<Trace>& received, const std::vector<Trace>& sent)
{
    applyLane(received, Lane::received);
    applyLane(sent, Lane::sent);
}

std::shared_ptr<kit::Layer> CardView::makeTraceBadge(const Trace& trace, size_t index) const
{
    const kit::Rect box { 0, 0, kBadgeSize, kBadgeSize };
    auto badge = kit::Layer::create();
    badge->setName("card.trace");
    badge->setBounds(box);
    badge->setZPosition(60);

    auto disc = kit::ShapeLayer::create();
    disc->setName("card.trace.disc");
    disc->setAnchorPoint({ 0, 0 });
    disc->setFrame(box);
    disc->setPath(kit::Path::ellipse(box));
    disc->setFillColor(trace.amber ? kit::Color::fromRGB255(240, 162, 75, 0.96) : kit::Color::white(0.95));
    disc->setShadowColor(kit::Color::black());
    disc->setShadowOpacity(0.35);
    disc->setShadowOffset({ 0, -1.5 });
    disc->setShadowRadius(2.5);
    badge->addSublayer(disc);

    const double scale = backingScale();
    auto glyph = kit::Layer::create();
    glyph->setName("card.trace.emoji");
    glyph->setAnchorPoint({ 0, 0 });
    glyph->setFrame(box);
    glyph->setContents(std::make_shared<const kit::Image>(emojiImage(trace.emoji, box.size, 12, scale)));
    glyph->setContentsScale(scale);
    badge->addSublayer(glyph);

    // The tilt is picked by the place in the list at creation, wrapping round the table. A badge
    // that later moves to another place keeps the tilt it was made with.
    badge->setTransform(kit::Transform3D::makeRotation(traceTilts[index % traceTilts.size()], 0, 0, 1));
    return badge;
}

// Brings a lane in line with `traces`: badges whose id is gone leave, the order is rebuilt, and
// new ids get a badge. The order has to be complete before layoutLane runs, since the row is
// centred by its length.
void CardView::applyLane(const std::vector<Trace>& traces, Lane lane)
{
    const bool top = lane == Lane::received;
    auto& layers = top ? m_receivedLayers : m_sentLayers;
    auto& order = top ? m_receivedOrder : m_sentOrder;

    std::set<core::Uuid> ids;
    for (const auto& trace : traces)
        ids.insert(trace.id);

    for (auto it = layers.begin(); it != layers.end();) {
        if (ids.contains(it->first)) {
            ++it;
            continue;
        }
        // Leaving badges fade and shrink, then go; the lane forgets them at once.
        std::weak_ptr<kit::Layer> weakBadge = it->second;
        // Opened before the animations are added, so that the completion belongs to them; it ends
        // with this pass of the loop. The completion holds the badge weakly and does nothing if
        // the layer is already gone.
        kit::Transaction transaction;
        kit::Transaction::setCompletion([weakBadge] {
            if (auto badge = weakBadge.lock())
                badge->removeFromSuperlayer();
        });
        kit::BasicAnimation fade(keyPath(kit::LayerKey::opacity), std::nullopt, 0.0, 0.25);
        fade.timingFunction = kit::TimingFunction::easeIn();
        // The badge's own opacity is not changed, so without the held end state it would flash
        // back between the end of the fade and its removal.
        fade.fillMode = kit::FillMode::forwards;
        fade.removedOnCompletion = false;
        it->second->addAnimation(fade, "out");
        kit::BasicAnimation shrink(keyPath(kit::LayerKeyPath::transformScale), std::nullopt, 0.7, 0.25);
        shrink.fillMode = kit::FillMode::forwards;
        shrink.removedOnCompletion = false;
        it->second->addAnimation(shrink, "outshrink");
        // Erasing yields the next valid iterator, which is why the loop header does not advance.
        it = layers.erase(it);
    }

    order.clear();
    for (const auto& trace : traces)
        order.push_back(trace.id);

    for (size_t i = 0; i < traces.size(); ++i) {
        const Trace& trace = traces[i];
        // A badge that stays keeps its look, even when the trace under its id now reads otherwise.
        if (layers.contains(trace.id))
            continue;
        auto badge = makeTraceBadge(trace, i);
        m_containerLayer->addSublayer(badge);
        layers[trace.id] = badge;
        if (top) {
            kit::SpringAnimation pop(keyPath(kit::LayerKeyPath::transformScale), 0.0, 1.0, 12, 420);
            badge->addAnimation(pop, "pop");
        } else {
            // The end value 1 is the resting height layoutLane gives the sent lane, so the badge
            // does not jump when the spring ends.
            kit::SpringAnimation drop(keyPath(kit::LayerKeyPath::positionY), kInsideY, 1.0, 15, 340, 0.9);
            badge->addAnimation(drop, "drop");
        }
    }
    layoutLane(lane);
}

void CardView::layoutLane(Lane lane)
{
    const bool top = lane == Lane::received;
    const auto& layers = top ? m_receivedLayers : m_sentLayers;
    const auto& order = top ? m_receivedOrder : m_sentOrder;
    // Badges 19 points apart, overlapping by 3, the row centred on the card; a badge that stays
    // slides to its new place.
    kit::Transaction transaction;
    kit::Transaction::setAnimationDuration(0.25);
    const double n = static_cast<double>(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        auto found = layers.find(order[i]);
        if (found == layers.end())
            continue;
        // Half the row's span, (n - 1) * 19 / 2, lies left of the centre. Three badges stand at
        // -19, 0 and +19 from it, two at -9.5 and +9.5, and a single one exactly on it.
        const double x = kCardWidth / 2 - (n - 1) * 9.5 + 19 * static_cast<double>(i);
        // Received badges sit one point inside the top edge, sent ones one point inside the bottom
        // edge.
        found->second->setPosition({ x, top ? kCardHeight - 1 : 1 });
    }
}

// Works on the received lane only, and an unknown id is ignored, so a second call for the same
// trace does nothing. The lane forgets the badge first, which lets the remaining ones close the
// gap while it is still opening.
void CardView::unwrapTrace(const core::Uuid& id)
{
    auto found = m_receivedLayers.find(id);
    if (found == m_receivedLayers.end())
        return;
    // Copied before the erase, which destroys the pointer held by the lane.
    auto badge = found->second;
    m_receivedLayers.erase(found);
    std::erase(m_receivedOrder, id);

    {
        std::weak_ptr<kit::Layer> weakBadge = badge;
        // The enclosing block ends this transaction before layoutLane opens its own, so the
        // removal waits for the unwrapping and not for the row's slide.
        kit::Transaction transaction;
        kit::Transaction::setCompletion([weakBadge] {
            if (auto badge = weakBadge.lock())
                badge->removeFromSuperlayer();
        });
        // The gift opens into the card: it sinks to 62 % of the height, swells and fades.
        kit::AnimationGroup group;
        group.duration = 0.42;
        group.timingFunction = kit::TimingFunction::easeIn();
        group.fillMode = kit::FillMode::forwards;
        group.removedOnCompletion = false;
        group.add(kit::BasicAnimation(
            keyPath(kit::LayerKey::position), std::nullopt, kit::Point { kCardWidth / 2, kInsideY }));
        group.add(kit::BasicAnimation(keyPath(kit::LayerKeyPath::transformScale), std::nullopt, 1.7));
        // The badge is still at 0.9 opacity at 45 % of the group's eased time and loses the rest
        // after that, so the swelling is seen before it vanishes.
        group.add(kit::KeyframeAnimation(keyPath(kit::LayerKey::opacity), { 1.0, 0.9, 0.0 }, { 0, 0.45, 1 }));
        badge->addAnimation(group, "unwrap");
    }
    layoutLane(Lane::received);
}

std::shared_ptr<kit::Layer> CardView::makeDeleteMark() const
{
    const kit::Rect box { 0, 0, 15, 15 };
    auto mark = kit::Layer::create();
    mark->setName("card.note.delete");
    mark->setBounds(box);
    mark->setZPosition(6);
    // Shown only through the hover easing.
    mark->setOpacity(0);

    auto disc = kit::ShapeLayer::create();
    disc->setAnchorPoint({ 0, 0 });
    disc->setFrame(box);
    disc->setPath(kit::Path::ellipse(box));
    disc->setFillColor(kit::Color::fromRGB255(27, 27, 33, 0.9));
    disc->setStrokeColor(kit::Color::white(0.85));
    disc->setLineWidth(1);
    mark->addSublayer(disc);

    kit::Path cross;
    // Both strokes run from 4.6 to 10.4, leaving 4.6 on every side of the 15-point box, so the
    // cross is centred on 7.5.
    cross.moveTo({ 4.6, 4.6 });
    cross.addLineTo({ 10.4, 10.4 });
    cross.moveTo({ 4.6, 10.4 });
    cross.addLineTo({ 10.4, 4.6 });
    auto glyph = kit::ShapeLayer::create();
    glyph->setAnchorPoint({ 0, 0 });
    glyph->setFrame(box);
    glyph->setPath(cross);
    glyph->setFillColor(std::nullopt);
    glyph->setStrokeColor(kit::Color::white(0.96));
    glyph->setLineWidth(1.6);
    glyph->setLineCap(kit::LineCap::round);
    mark->addSublayer(glyph);
    return mark;
}

// Replaces the note at once, without animating the old one away. A null note leaves the card with
// none; the chips are then placed again, so they come down to the card. Hover and mark opacity
// restart from zero, so a new note does not inherit a visible delete mark.
void CardView::setSentNote(std::shared_ptr<kit::Layer> note, bool deletable, Animate animated)
{
    if (m_noteWrapper)
        m_noteWrapper->removeFromSuperlayer();
    m_noteWrapper.reset();
    m_noteDeleteMark.reset();
    m_noteHovered = false;
    m_noteMarkAlpha = 0;
    m_noteDeletable = deletable;
    if (!note || !layer()) {
        placeChips();
        return;
    }

    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    const kit::Rect noteBounds = note->bounds();
    auto wrapper = kit::Layer::create();
    wrapper->setName("card.note");
    wrapper->setBounds({ { 0, 0 }, noteBounds.size });
    // Its bottom edge rides 6 points above the card's top edge.
    wrapper->setAnchorPoint({ 0.5, 0 });
    wrapper->setPosition({ kCardWidth / 2, kCardHeight + 6 });
    wrapper->setZPosition(120);

    // Centred in the wrapper, so that the pop grows from the note's middle while the wrapper stays
    // anchored by its bottom edge.
    note->setAnchorPoint({ 0.5, 0.5 });
    note->setPosition({ noteBounds.width() / 2, noteBounds.height() / 2 });
    wrapper->addSublayer(note);

    if (deletable) {
        auto mark = makeDeleteMark();
        // On the note's top-right corner.
        mark->setPosition({ noteBounds.width() - 1, noteBounds.height() - 1 });
        wrapper->addSublayer(mark);
        m_noteDeleteMark = mark;
    }
    // Hung on the view's layer and not on the container, so the note keeps its size while the card
    // swells; advance() moves it along with the card's top edge.
    layer()->addSublayer(wrapper);
    m_noteWrapper = wrapper;
    // Needs m_noteWrapper already set, because the chips are stacked from its height.
    placeChips();

    if (animated == Animate::yes) {
        kit::SpringAnimation pop(keyPath(kit::LayerKeyPath::transformScale), 0.4, 1.0, 14, 380);
        note->addAnimation(pop, "notepop");
    }
}

// Only records the state; advance() eases the delete mark's opacity towards it.
void CardView::setNoteHovered(bool hovered)
{
    m_noteHovered = hovered;
}

// The note's place over a card at rest, in the view's coordinates. The swell and slide that
// advance() adds to the wrapper are left out, unlike in hitsNote(), which reads the live frame.
std::optional<kit::Rect> CardView::sentNoteRect() const
{
    if (!m_noteWrapper)
        return std::nullopt;
    const kit::Rect bounds = m_noteWrapper->bounds();
    return kit::Rect { kCardWidth / 2 - bounds.width() / 2, kCardHeight + 6, bounds.width(),
        bounds.height() };
}

// Sends the note flying to `toward`, a point in the coordinates of the view's layer, while it
// shrinks and fades. Without a note nothing happens.
void CardView::settleSentNote(kit::Point toward)
{
    if (!m_noteWrapper)
        return;
    // Forgotten at once, so that a new note can show while this one still flies.
    auto wrapper = std::move(m_noteWrapper);
    m_noteWrapper.reset();
    m_noteDeleteMark.reset();
    m_noteHovered = false;
    m_noteMarkAlpha = 0;
    placeChips();

    kit::AnimationGroup group;
    group.duration = 0.32;
    group.timingFunction = kit::TimingFunction::easeIn();
    group.fillMode = kit::FillMode::forwards;
    group.removedOnCompletion = false;
    group.add(kit::BasicAnimation(keyPath(kit::LayerKey::position), std::nullopt, toward));
    group.add(kit::BasicAnimation(keyPath(kit::LayerKeyPath::transformScale), std::nullopt, 0.12));
    group.add(kit::BasicAnimation(keyPath(kit::LayerKey::opacity), std::nullopt, 0.0));
    wrapper->addAnimation(group, "settle");

    std::weak_ptr<kit::Layer> weakWrapper = wrapper;
    // Runs slightly after the 0.32 s flight; the held end state keeps the note invisible in
    // between. The layer is held weakly, so one that is already gone is left alone.
    core::MainQueue::main().asyncAfter(0.34, [weakWrapper] {
        if (auto wrapper = weakWrapper.lock())
            wrapper->removeFromSuperlayer();
    });
}

// Runs on every advance() as well as on changes to the note or chips, since the scale it
// compensates for changes from frame to frame.
void CardView::placeChips()
{
    const double s = m_scale;
    // In the container, which the card's swell scales about its bottom centre.
    std::optional<double> noteTop;
    // The note's top edge measured in view points, then divided by s to become a container height.
    // With s at 1.5 and a 30-point note, the 36 points above the swollen card become 24 container
    // points.
    if (m_noteWrapper)
        noteTop = (s * kCardHeight + 6 + m_noteWrapper->bounds().height()) / s;
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    for (const auto& [key, wrapper] : m_chipWrappers) {
        const double half = wrapper->bounds().height() / 2;
        // Chips keep their size while the card swells beneath them.
        wrapper->setTransform(kit::Transform3D::makeScale(1 / s, 1 / s, 1));
        // Above a note, the 8-point gap and half the chip are divided by s too: a 20-point chip at
        // s 1.5 gets 18 / 1.5 = 12 container points, which show as 18.
        wrapper->setPosition(
            { kCardWidth / 2, noteTop ? *noteTop + (8 + half) / s : kCardHeight + 8 + half });
    }
}

// Takes the place of any chip already held under `key`. The chip must not be null: its bounds are
// read straight away to size the wrapper that is positioned in its stead.
void CardView::hostChip(std::shared_ptr<kit::Layer> chip, int key)
{
    removeChip(key);
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    const kit::Rect chipBounds = chip->bounds();
    auto wrapper = kit::Layer::create();
    wrapper->setName("card.chip");
    wrapper->setBounds({ { 0, 0 }, chipBounds.size });
    wrapper->setAnchorPoint({ 0.5, 0.5 });
    // Its bottom edge 8 points above the card's top edge.
    wrapper->setPosition({ kCardWidth / 2, kCardHeight + 8 + chipBounds.height() / 2 });
    wrapper->setZPosition(70);
    chip->setAnchorPoint({ 0.5, 0.5 });
    chip->setPosition({ chipBounds.width() / 2, chipBounds.height() / 2 });
    wrapper->addSublayer(chip);
    m_containerLayer->addSublayer(wrapper);
    m_chipWrappers[key] = wrapper;
    // Overrides the resting position above with one that allows for the current scale and note.
    placeChips();
}

// An unknown key is ignored, which lets hostChip() call this unconditionally.
void CardView::removeChip(int key)
{
    auto found = m_chipWrappers.find(key);
    if (found == m_chipWrappers.end())
        return;
    found->second->removeFromSuperlayer();
    m_chipWrappers.erase(found);
}

} // namespace vidar
