/*
 * These tests drive one card's overlays: the two lanes of trace badges, the sent note with its
 * delete mark, and the chips. A test hands the card traces, a note or a chip, then reads the
 * layers, model values and animations that result. Two clocks are in play: pass() moves the
 * virtual time that runs layer animations and delayed removals, while card->advance() steps the
 * card's own hover, slide and mark fading. Badges and chips sit in the card's container layer and
 * the note's wrapper sits directly on the card's layer, which decides how each one follows the
 * card's swelling.
 */
#include "cards/CardTestSupport.h"
#include "cards/CardView.h"
#include "kit/Animation.h"
#include "kit/ShapeLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using vidar::Animate;
using vidar::CardView;
using Trace = vidar::CardView::Trace;

// GoogleTest builds a new fixture for each test, so every test starts with a card that has no
// traces, note or chips.
class CardOverlays : public test::CardTest {
protected:
    // The id is all zeros except its last byte, so the same n gives the same id again and a test
    // can find a badge by trace(n).id. Numbers must stay below 256 to remain distinct.
    static Trace trace(int n, std::string emoji = "👋", bool amber = false)
    {
        core::Uuid id {};
        id.data[15] = static_cast<uint8_t>(n);
        return Trace { .id = id, .emoji = std::move(emoji), .amber = amber };
    }

    // Follows the lane's order rather than the layer map, so the result reads left to right, and
    // at() demands a layer for each ordered id. It reads model positions, so a slide still running
    // does not disturb the numbers.
    std::vector<double> xs(CardView::Lane lane) const
    {
        const auto& order = lane == CardView::Lane::received ? card->receivedOrder() : card->sentOrder();
        const auto& layers = lane == CardView::Lane::received ? card->receivedLayers() : card->sentLayers();
        std::vector<double> result;
        for (const auto& id : order)
            result.push_back(layers.at(id)->position().x);
        return result;
    }

    // Counts what is really in the container, including badges that are still fading out after the
    // card has dropped them from its order and maps.
    size_t containerCount(const std::string& name) const
    {
        size_t count = 0;
        for (const auto& layer : card->containerLayer()->sublayers())
            count += layer->name() == name ? 1 : 0;
        return count;
    }

    // The default 60 by 20 size is behind the expected rectangle further down: centred on x 46,
    // its left edge is 46 - 30 = 16.
    std::shared_ptr<kit::Layer> note(double width = 60, double height = 20)
    {
        auto layer = kit::Layer::create();
        layer->setBounds({ 0, 0, width, height });
        return layer;
    }

    std::shared_ptr<CardView> card = CardView::create(0);
};

TEST_F(CardOverlays, LanesAreCentredRowsAlongTheTopAndBottomEdges)
{
    struct Case {
        int count;
        std::vector<double> xs;
    };
    // Badges stand 19 points apart, centred on x 46: badge i of n is at 46 + (i - (n - 1) / 2) *
    // 19. For four, the first is at 46 - 28.5 = 17.5. Halves are exact in a double, so plain
    // equality works.
    const Case cases[] = {
        { 1, { 46 } },
        { 2, { 36.5, 55.5 } },
        { 4, { 17.5, 36.5, 55.5, 74.5 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<Trace> received, sent;
        // Sent ids start at 100 so that no id is shared between the two lanes.
        for (int i = 0; i < c.count; ++i) {
            received.push_back(trace(i));
            sent.push_back(trace(100 + i, "☕"));
        }
        card->setTraces(received, sent);
        EXPECT_EQ(xs(CardView::Lane::received), c.xs);
        EXPECT_EQ(xs(CardView::Lane::sent), c.xs);
        // The lanes mirror each other: badge centres lie one point inside the edges of a card 112
        // high, at 111 and at 1.
        for (const auto& [id, badge] : card->receivedLayers())
            EXPECT_EQ(badge->position().y, 111);
        for (const auto& [id, badge] : card->sentLayers())
            EXPECT_EQ(badge->position().y, 1);
        // The next case reuses the same ids, so the lanes are emptied first, and 0.3 seconds
        // outlasts the 0.25 second fade that removes the old badges.
        card->setTraces({}, {});
        pass(0.3);
    }
}

TEST_F(CardOverlays, ABadgeIsATiltedDiscWithItsEmoji)
{
    card->setTraces({ trace(1), trace(2, "📨", true), trace(3), trace(4), trace(5) }, {});
    std::vector<double> tilts;
    for (const auto& id : card->receivedOrder()) {
        const auto& badge = *card->receivedLayers().at(id);
        EXPECT_EQ(badge.bounds(), (kit::Rect { 0, 0, 22, 22 }));
        EXPECT_EQ(badge.zPosition(), 60);
        EXPECT_EQ(badge.superlayer(), card->containerLayer().get());
        // Recovers the rotation angle from the matrix. A uniform positive scale would cancel out
        // of the ratio, so this measures tilt alone.
        tilts.push_back(std::atan2(badge.transform().m12, badge.transform().m11));
        ASSERT_EQ(badge.sublayers().size(), 2u);
        const auto& emoji = *badge.sublayers()[1];
        ASSERT_TRUE(emoji.contents());
        // The picture is drawn at two pixels a point: 22 points across makes 44 pixels.
        EXPECT_EQ(emoji.contents()->width(), 44);
        EXPECT_EQ(emoji.contentsScale(), 2);
    }
    // Four tilts repeat in lane order, so the fifth badge takes the first one's angle again.
    const std::vector<double> expected { -0.14, 0.1, -0.08, 0.13, -0.14 };
    ASSERT_EQ(tilts.size(), expected.size());
    for (size_t i = 0; i < tilts.size(); ++i)
        EXPECT_NEAR(tilts[i], expected[i], 1e-12) << i;

    // The cast is unchecked and relies on the disc being a shape layer at the bottom, under the
    // emoji.
    const auto disc = [&](int n) {
        return static_cast<const kit::ShapeLayer*>(
            card->receivedLayers().at(trace(n).id)->sublayers()[0].get());
    };
    EXPECT_EQ(disc(1)->fillColor(), kit::Color::white(0.95));
    EXPECT_EQ(disc(2)->fillColor(), kit::Color::fromRGB255(240, 162, 75, 0.96));
    EXPECT_EQ(disc(1)->path(), kit::Path::ellipse({ 0, 0, 22, 22 }));
    EXPECT_EQ(disc(1)->shadowOpacity(), 0.35);
    EXPECT_EQ(disc(1)->shadowOffset(), (kit::Size { 0, -1.5 }));
    EXPECT_EQ(disc(1)->shadowRadius(), 2.5);
}

TEST_F(CardOverlays, NewReceivedBadgesPopAndNewSentBadgesDrop)
{
    card->setTraces({ trace(1) }, { trace(2) });
    const auto& received = *card->receivedLayers().at(trace(1).id);
    // A dynamic_cast of null is null, so the assertion below catches both a missing animation and
    // one of another type.
    const auto* pop = dynamic_cast<const kit::SpringAnimation*>(received.animation("pop"));
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->keyPath, "transform.scale");
    EXPECT_EQ(pop->fromValue, kit::AnimatableValue(0.0));
    EXPECT_EQ(pop->toValue, kit::AnimatableValue(1.0));
    EXPECT_EQ(pop->damping, 12);
    EXPECT_EQ(pop->stiffness, 420);
    // A spring has no natural end, so its duration must be its settling time or the motion would
    // be cut short.
    EXPECT_DOUBLE_EQ(pop->duration, pop->settlingDuration());

    const auto& sent = *card->sentLayers().at(trace(2).id);
    const auto* drop = dynamic_cast<const kit::SpringAnimation*>(sent.animation("drop"));
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->keyPath, "position.y");
    // The drop begins at 0.62 of the card's height, 69.44, and ends on the sent lane's y of 1.
    EXPECT_EQ(drop->fromValue, kit::AnimatableValue(0.62 * 112));
    EXPECT_EQ(drop->toValue, kit::AnimatableValue(1.0));
    EXPECT_EQ(drop->damping, 15);
    EXPECT_EQ(drop->stiffness, 340);
    EXPECT_EQ(drop->mass, 0.9);
    EXPECT_DOUBLE_EQ(drop->duration, drop->settlingDuration());
    EXPECT_EQ(received.animation("drop"), nullptr);
    EXPECT_EQ(sent.animation("pop"), nullptr);
}

TEST_F(CardOverlays, LanesDiffByIdAndKeepWhatStays)
{
    card->setTraces({ trace(1), trace(2) }, {});
    // Lets the entrance pops finish and be removed, so that a pop found later can only be a new
    // one.
    pass(2);
    const auto first = card->receivedLayers().at(trace(1).id);
    const auto second = card->receivedLayers().at(trace(2).id);
    ASSERT_EQ(first->animation("pop"), nullptr);

    // The same lists again build nothing and play no entrance.
    card->setTraces({ trace(1), trace(2) }, {});
    EXPECT_EQ(card->receivedLayers().at(trace(1).id), first);
    EXPECT_EQ(first->animation("pop"), nullptr);
    EXPECT_EQ(containerCount("card.trace"), 2u);

    // Another emoji under the same id keeps the old badge; a new id joins in front and the rest slide.
    card->setTraces({ trace(3), trace(1, "🔥", true), trace(2) }, {});
    EXPECT_EQ(card->receivedLayers().at(trace(1).id), first);
    EXPECT_EQ(card->receivedOrder(), (std::vector<core::Uuid> { trace(3).id, trace(1).id, trace(2).id }));
    // Three badges centre on 46 with 19 between them. The badge of trace(2) moves from 55.5 to 65,
    // which is the slide checked next.
    EXPECT_EQ(xs(CardView::Lane::received), (std::vector<double> { 27, 46, 65 }));
    const auto* slideAnimation = dynamic_cast<const kit::BasicAnimation*>(second->animation("position"));
    ASSERT_NE(slideAnimation, nullptr);
    EXPECT_DOUBLE_EQ(slideAnimation->duration, 0.25);
    EXPECT_NE(card->receivedLayers().at(trace(3).id)->animation("pop"), nullptr);
    EXPECT_EQ(containerCount("card.trace"), 3u);
}

TEST_F(CardOverlays, EmptiedLanesFadeAndShrinkOutThenGo)
{
    card->setTraces({ trace(1), trace(2) }, { trace(3) });
    pass(1);
    // A copy of the shared pointer, because the card drops the badge from its map at once while
    // the layer lives on to fade.
    const auto leaving = card->receivedLayers().at(trace(1).id);
    card->applyLane({}, CardView::Lane::received);
    EXPECT_TRUE(card->receivedOrder().empty());
    EXPECT_TRUE(card->receivedLayers().empty());
    EXPECT_EQ(card->sentOrder().size(), 1u);

    const auto* out = dynamic_cast<const kit::BasicAnimation*>(leaving->animation("out"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->keyPath, "opacity");
    EXPECT_EQ(out->toValue, kit::AnimatableValue(0.0));
    EXPECT_DOUBLE_EQ(out->duration, 0.25);
    EXPECT_EQ(out->timingFunction, kit::TimingFunction::easeIn());
    // Holding the end value, with removal on completion off, keeps the badge invisible until its
    // layer is taken out. Otherwise it could flash back to its model opacity.
    EXPECT_EQ(out->fillMode, kit::FillMode::forwards);
    EXPECT_FALSE(out->removedOnCompletion);
    const auto* shrink = dynamic_cast<const kit::BasicAnimation*>(leaving->animation("outshrink"));
    ASSERT_NE(shrink, nullptr);
    EXPECT_EQ(shrink->keyPath, "transform.scale");
    EXPECT_EQ(shrink->toValue, kit::AnimatableValue(0.7));
    EXPECT_EQ(shrink->fillMode, kit::FillMode::forwards);

    // The two steps straddle the 0.25 second fade: at 0.2 the layer is still in the container, at
    // 0.3 it is gone.
    pass(0.2);
    EXPECT_EQ(leaving->superlayer(), card->containerLayer().get());
    pass(0.1);
    EXPECT_EQ(leaving->superlayer(), nullptr);
    EXPECT_EQ(containerCount("card.trace"), 1u);
}

TEST_F(CardOverlays, UnwrappingOpensAReceivedGiftIntoTheCard)
{
    card->setTraces({ trace(1), trace(2), trace(3) }, { trace(4) });
    pass(1);
    // An id of the sent lane is not a gift to unwrap.
    card->unwrapTrace(trace(4).id);
    EXPECT_EQ(card->sentOrder().size(), 1u);
    EXPECT_EQ(card->receivedOrder().size(), 3u);

    const auto gift = card->receivedLayers().at(trace(2).id);
    card->unwrapTrace(trace(2).id);
    EXPECT_EQ(card->receivedOrder(), (std::vector<core::Uuid> { trace(1).id, trace(3).id }));
    EXPECT_FALSE(card->receivedLayers().contains(trace(2).id));
    EXPECT_EQ(xs(CardView::Lane::received), (std::vector<double> { 36.5, 55.5 }));
    const auto* unwrap = dynamic_cast<const kit::AnimationGroup*>(gift->animation("unwrap"));
    ASSERT_NE(unwrap, nullptr);
    EXPECT_DOUBLE_EQ(unwrap->duration, 0.42);
    EXPECT_EQ(unwrap->timingFunction, kit::TimingFunction::easeIn());
    EXPECT_EQ(unwrap->fillMode, kit::FillMode::forwards);
    EXPECT_FALSE(unwrap->removedOnCompletion);
    ASSERT_EQ(unwrap->animations.size(), 3u);
    const auto* sink = dynamic_cast<const kit::BasicAnimation*>(unwrap->animations[0].get());
    ASSERT_NE(sink, nullptr);
    // The gift sinks to the middle of the card's width, at the same 0.62 height from which sent
    // badges drop.
    EXPECT_EQ(sink->toValue, kit::AnimatableValue(kit::Point { 46, 0.62 * 112 }));
    const auto* fade = dynamic_cast<const kit::KeyframeAnimation*>(unwrap->animations[2].get());
    ASSERT_NE(fade, nullptr);
    // The gift is still 0.9 opaque at 0.45 of the run, so it is seen growing before it vanishes.
    EXPECT_EQ(fade->values, (std::vector<kit::AnimatableValue> { 1.0, 0.9, 0.0 }));
    EXPECT_EQ(fade->keyTimes, (std::vector<double> { 0, 0.45, 1 }));

    pass(0.3);
    // Sampled at 0.3 of 0.42 seconds. The tilt of 0.1 radians barely changes m11, so it stands for
    // the scale here.
    EXPECT_GT(gift->presentedTransform().m11, 1.3);
    pass(0.2);
    EXPECT_EQ(gift->superlayer(), nullptr);
    // Unwrapping it again finds nothing.
    card->unwrapTrace(trace(2).id);
    EXPECT_EQ(card->receivedOrder().size(), 2u);
}

TEST_F(CardOverlays, TheSentNoteRidesAboveTheCardWithAMarkThatFadesWithHover)
{
    auto shown = note();
    card->setSentNote(shown, true, Animate::no);
    const auto wrapper = card->noteWrapper();
    ASSERT_TRUE(wrapper);
    EXPECT_EQ(wrapper->superlayer(), card->layer().get());
    EXPECT_EQ(wrapper->zPosition(), 120);
    // Anchored at its bottom centre, the wrapper's position is where the note's lower edge sits:
    // 112 + 6 = 118. A taller note therefore grows upwards, away from the card.
    EXPECT_EQ(wrapper->anchorPoint(), (kit::Point { 0.5, 0 }));
    EXPECT_EQ(wrapper->position(), (kit::Point { 46, 118 }));
    EXPECT_EQ(shown->superlayer(), wrapper.get());
    EXPECT_EQ(shown->position(), (kit::Point { 30, 10 }));
    EXPECT_EQ(shown->animation("notepop"), nullptr);
    EXPECT_EQ(card->sentNoteRect(), (kit::Rect { 16, 118, 60, 20 }));

    const auto mark = card->noteDeleteMark();
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->superlayer(), wrapper.get());
    // One point in from the top right corner of the 60 by 20 note.
    EXPECT_EQ(mark->position(), (kit::Point { 59, 19 }));
    EXPECT_EQ(mark->bounds(), (kit::Rect { 0, 0, 15, 15 }));
    EXPECT_EQ(mark->zPosition(), 6);
    EXPECT_EQ(mark->opacity(), 0);

    card->setNoteHovered(true);
    card->advance(1.0 / 60);
    // The mark covers 14 * dt of the remaining distance each step, so the first step from zero
    // gives 14 / 60. After fifteen steps, 1 - (46 / 60)^15 is about 0.981, just over the bound
    // below.
    EXPECT_NEAR(card->noteMarkAlpha(), 14.0 / 60, 1e-12);
    for (int i = 1; i < 15; ++i)
        card->advance(1.0 / 60);
    EXPECT_GT(card->noteMarkAlpha(), 0.98);
    EXPECT_EQ(mark->opacity(), card->noteMarkAlpha());
    card->setNoteHovered(false);
    // Here 14 * 0.1 is 1.4, more than a whole step, so the fade must stop at exactly zero and not
    // overshoot.
    card->advance(0.1);
    EXPECT_EQ(card->noteMarkAlpha(), 0);

    // The note follows the card's slide and its swollen top edge.
    card->setHoverTarget(1);
    card->setSlideTarget(30);
    card->advance(1);
    EXPECT_NEAR(wrapper->position().x, 46 + 30, 1e-9);
    // The edge swells with the scale but the gap of 6 does not, as the wrapper is outside the
    // scaled container.
    EXPECT_NEAR(wrapper->position().y, card->scale() * 112 + 6, 1e-9);
    // The reported rectangle is the resting one, without slide or swelling.
    EXPECT_EQ(card->sentNoteRect(), (kit::Rect { 16, 118, 60, 20 }));

    card->setSentNote(nullptr, false, Animate::no);
    EXPECT_EQ(wrapper->superlayer(), nullptr);
    EXPECT_FALSE(card->noteWrapper());
    EXPECT_FALSE(card->sentNoteRect());
}

TEST_F(CardOverlays, AnAnimatedNoteSpringsIn)
{
    auto shown = note();
    card->setSentNote(shown, false, Animate::yes);
    EXPECT_FALSE(card->noteDeleteMark());
    const auto* pop = dynamic_cast<const kit::SpringAnimation*>(shown->animation("notepop"));
    ASSERT_NE(pop, nullptr);
    EXPECT_EQ(pop->fromValue, kit::AnimatableValue(0.4));
    EXPECT_EQ(pop->toValue, kit::AnimatableValue(1.0));
    EXPECT_EQ(pop->damping, 14);
    EXPECT_EQ(pop->stiffness, 380);
    // The pop belongs to the note, leaving the wrapper free to be positioned by the card.
    EXPECT_EQ(card->noteWrapper()->animation("notepop"), nullptr);
}

TEST_F(CardOverlays, ASettledNoteFliesOffWhileANewOneShows)
{
    card->setSentNote(note(), true, Animate::no);
    card->setNoteHovered(true);
    auto old = card->noteWrapper();
    // The card lets go of the wrapper, mark and hover state immediately, so a new note can be set
    // while the old one is still flying.
    card->settleSentNote({ 10, 40 });
    EXPECT_FALSE(card->noteWrapper());
    EXPECT_FALSE(card->noteDeleteMark());
    EXPECT_FALSE(card->noteHovered());
    const auto* settle = dynamic_cast<const kit::AnimationGroup*>(old->animation("settle"));
    ASSERT_NE(settle, nullptr);
    EXPECT_DOUBLE_EQ(settle->duration, 0.32);
    EXPECT_FALSE(settle->removedOnCompletion);
    ASSERT_EQ(settle->animations.size(), 3u);
    const auto* fly = dynamic_cast<const kit::BasicAnimation*>(settle->animations[0].get());
    ASSERT_NE(fly, nullptr);
    EXPECT_EQ(fly->toValue, kit::AnimatableValue(kit::Point { 10, 40 }));

    auto fresh = note(40, 18);
    card->setSentNote(fresh, false, Animate::no);
    EXPECT_EQ(old->superlayer(), card->layer().get());
    EXPECT_EQ(card->noteWrapper()->sublayers().front(), fresh);
    // The flight lasts 0.32 seconds, but the layer is removed slightly later, between 0.33 and
    // 0.35, so it does not disappear before its last frame.
    pass(0.33);
    EXPECT_EQ(old->superlayer(), card->layer().get());
    pass(0.02);
    EXPECT_EQ(old->superlayer(), nullptr);
    EXPECT_EQ(card->noteWrapper()->superlayer(), card->layer().get());

    // Nothing to settle: nothing happens.
    card->setSentNote(nullptr, false, Animate::no);
    card->settleSentNote({ 0, 0 });
    EXPECT_FALSE(card->noteWrapper());
}

TEST_F(CardOverlays, ChipsOneAKeyKeepTheirSizeAboveTheSwollenCard)
{
    auto chip = kit::Layer::create();
    chip->setBounds({ 0, 0, 30, 24 });
    card->hostChip(kit::Layer::create(), 3);
    // The same key again replaces the first chip, leaving one wrapper.
    card->hostChip(chip, 3);
    ASSERT_EQ(card->chipWrappers().size(), 1u);
    const auto wrapper = card->chipWrappers().at(3);
    EXPECT_EQ(wrapper->superlayer(), card->containerLayer().get());
    EXPECT_EQ(wrapper->zPosition(), 70);
    // The wrapper's centre is 8 points above the card plus half of the chip's 24.
    EXPECT_EQ(wrapper->position(), (kit::Point { 46, 112 + 8 + 12 }));
    EXPECT_EQ(chip->superlayer(), wrapper.get());
    EXPECT_EQ(chip->position(), (kit::Point { 15, 12 }));
    EXPECT_EQ(containerCount("card.chip"), 1u);

    card->setHoverTarget(1);
    card->advance(1);
    // The tolerance leaves room for the breath: breathAt(1) is 1.012, and 1.6 * 1.012 = 1.6192.
    ASSERT_NEAR(card->scale(), 1.6, 0.02);
    const auto bottom = chip->convertPoint({ 0, 0 }, card->layer().get());
    const auto top = chip->convertPoint({ 0, 24 }, card->layer().get());
    ASSERT_TRUE(bottom && top);
    // The container is scaled, so the wrapper has to undo that scale for the chip to stay 24 high.
    EXPECT_NEAR(top->y - bottom->y, 24, 1e-9);
    // It stays above the swollen card's top edge.
    EXPECT_GT(bottom->y, card->scale() * 112);

    // A key with no chip is ignored.
    card->removeChip(4);
    EXPECT_EQ(card->chipWrappers().size(), 1u);
    card->removeChip(3);
    EXPECT_TRUE(card->chipWrappers().empty());
    EXPECT_EQ(wrapper->superlayer(), nullptr);
}

TEST_F(CardOverlays, AChipRidesAboveTheNoteSoThatBothCanBeRead)
{
    auto chip = kit::Layer::create();
    chip->setBounds({ 0, 0, 34, 34 });
    card->hostChip(chip, -100);
    // Its extent in the card's own coordinates, as it is drawn.
    auto extent = [](const kit::Layer& layer, const kit::Layer& in) {
        // Two opposite corners describe the rectangle only because nothing between these layers is
        // rotated.
        const auto bottom = layer.convertPoint({ 0, 0 }, &in);
        const auto top = layer.convertPoint({ layer.bounds().width(), layer.bounds().height() }, &in);
        return kit::Rect { bottom->x, bottom->y, top->x - bottom->x, top->y - bottom->y };
    };
    struct Case {
        const char* name;
        double hover;
        double noteHeight;
    };
    const Case cases[] = {
        { "a one-line note", 0, 24 },
        { "three lines", 0, 70 },
        { "three lines over a swollen card", 1, 70 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        card->setHoverTarget(c.hover);
        // Set without animation, so the extents measured below are final and not those of a note
        // springing in.
        card->setSentNote(note(120, c.noteHeight), false, Animate::no);
        card->advance(1);
        const kit::Rect noteRect = extent(*card->noteWrapper(), *card->layer());
        const kit::Rect chipRect = extent(*chip, *card->layer());
        // Above the note, 8 points clear of it, centred over it and at its own size.
        EXPECT_NEAR(chipRect.minY(), noteRect.maxY() + 8, 1e-6);
        EXPECT_NEAR(chipRect.midX(), noteRect.midX(), 1e-6);
        EXPECT_NEAR(chipRect.height(), 34, 1e-6);

        // Without the note it comes back to its place over the card's top edge.
        card->setSentNote(nullptr, false, Animate::no);
        const kit::Rect alone = extent(*chip, *card->layer());
        // No advance is needed after the note goes: the chip returns at once. Its centre scales
        // with the card although its size does not, 17 being half of its 34.
        EXPECT_NEAR(alone.midY(), card->scale() * (112 + 8 + 17), 1e-6);
    }
}

} // namespace
