/*
 * Checks the card that shows a head on a gradient face: its drawing, hosting, border, lift and
 * taps. Tests change the card through its setters and read the result from its layers: the
 * container takes the lift scale, while the surface carries the border and the hosted head. Hover,
 * head engagement and profile engagement are separate inputs, so they are set and cleared in
 * different orders. The tests of running animations use the fixture, and the click tests place the
 * card in a headless window.
 */
#include "cards/StudioCardView.h"

#include "RecordingPuppet.h"
#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/GradientLayer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/Tokens.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

namespace {

using kit::Color;
using vidar::StudioCardView;
using vidar::Tokens;
using Zone = StudioCardView::Zone;

class StudioCardViewTest : public test::AnimationTimeTest { };

double scaleOf(const kit::Layer& layer)
{
    return layer.transform().m11;
}

TEST(StudioCardView, AGradientFaceWithADotInTheUpperRight)
{
    auto card = StudioCardView::create();
    EXPECT_EQ(card->frame(), (kit::Rect { 0, 0, 92, 112 }));
    EXPECT_TRUE(card->isInteractiveNow());
    EXPECT_TRUE(card->acceptsFirstMouse({}));
    // The lift enlarges the container to 1.12, about 103 points wide on a 92-point card, and a
    // clipping card would cut off the excess.
    EXPECT_FALSE(card->layer()->masksToBounds());
    EXPECT_EQ(card->container()->anchorPoint(), (kit::Point { 0.5, 0 }));
    const auto& surface = *card->surface();
    EXPECT_EQ(surface.colors(),
        (std::vector<Color> { Tokens::Card::gradientTop(), Tokens::Card::gradientBottom() }));
    // Unit y runs upwards, so the first colour, the top one, starts at y 1.
    EXPECT_EQ(surface.startPoint(), (kit::Point { 0.5, 1 }));
    EXPECT_EQ(surface.endPoint(), (kit::Point { 0.5, 0 }));
    EXPECT_TRUE(surface.masksToBounds());
    EXPECT_EQ(surface.borderWidth(), 2);
    EXPECT_EQ(surface.borderColor(), Tokens::Card::frame());
    EXPECT_EQ(card->availabilityDot().layer()->frame(), (kit::Rect { 77, 91, 7, 7 }));
    // The dot is drawn last, above the face and the hairline.
    EXPECT_EQ(card->container()->sublayers().back(), card->availabilityDot().layer());
}

TEST(StudioCardView, HostingReplacesTheHeadInsideTheFace)
{
    auto card = StudioCardView::create();
    test::RecordingPuppet first;
    test::RecordingPuppet second;
    card->host(first);
    EXPECT_EQ(first.mirroredCalls, std::vector<bool> { false });
    EXPECT_EQ(first.rootLayer()->superlayer(), card->surface().get());
    // 80 by 100 centred in 92 by 112 leaves (92 - 80) / 2 = 6 at the sides and (112 - 100) / 2 = 6
    // above and below.
    EXPECT_EQ(first.rootLayer()->frame(), (kit::Rect { 6, 6, 80, 100 }));

    card->host(second);
    EXPECT_EQ(first.rootLayer()->superlayer(), nullptr);
    EXPECT_EQ(second.rootLayer()->superlayer(), card->surface().get());
    EXPECT_EQ(card->hostedRig(), second.rootLayer());
    EXPECT_EQ(card->surface()->sublayers().size(), 1u);
}

TEST(StudioCardView, BorderIsWhiteWhileHoveredOrEngaged)
{
    auto card = StudioCardView::create();
    const auto& surface = *card->surface();
    card->setEngaged(Zone::head);
    EXPECT_EQ(surface.borderColor(), Color::white());
    card->setHovered(Zone::head);
    EXPECT_EQ(surface.borderColor(), Color::white());
    // Hover alone still holds the white border; the frame colour returns when the last of the two
    // is cleared.
    card->setEngaged(std::nullopt);
    EXPECT_EQ(surface.borderColor(), Color::white());
    card->setHovered(std::nullopt);
    EXPECT_EQ(surface.borderColor(), Tokens::Card::frame());
}

TEST(StudioCardView, ProfileEngagementLiftsOnlyWithLiftAndOnlyOnChange)
{
    auto card = StudioCardView::create();
    // A depth set from outside; release has to bring back this very value.
    card->layer()->setZPosition(150);

    card->setProfileEngaged(true, false);
    EXPECT_TRUE(card->profileEngaged());
    EXPECT_EQ(card->layer()->zPosition(), 228);
    EXPECT_EQ(scaleOf(*card->container()), 1);
    // Already engaged: asking again with lift changes nothing.
    card->setProfileEngaged(true, true);
    EXPECT_EQ(scaleOf(*card->container()), 1);

    // lift counts only when engagement changes, so a release is needed before the next call can
    // scale the card.
    card->setProfileEngaged(false, true);
    EXPECT_EQ(card->layer()->zPosition(), 150);
    card->setProfileEngaged(true, true);
    EXPECT_DOUBLE_EQ(scaleOf(*card->container()), 1.12);
    // Released, whatever lift says.
    card->setProfileEngaged(false, true);
    EXPECT_EQ(scaleOf(*card->container()), 1);
    EXPECT_EQ(card->layer()->zPosition(), 150);
}

TEST_F(StudioCardViewTest, LiftAnimatesFromTheBase)
{
    auto card = StudioCardView::create();
    // Commits the card as it stands, so that the lift has a shown state to animate from.
    kit::Transaction::flush();
    card->setProfileEngaged(true, true);
    const auto* lift = card->container()->animation("transform");
    ASSERT_NE(lift, nullptr);
    EXPECT_DOUBLE_EQ(lift->duration, 0.18);
}

TEST_F(StudioCardViewTest, PointsAreReadWhereTheCardIsDrawnMidAnimation)
{
    kit::HeadlessWindowHost host({ 400, 200 });
    auto card = StudioCardView::create();
    card->setFrameOrigin({ 100, 40 });
    host.contentView().addSubview(card);
    kit::Transaction::flush();

    kit::ViewAnimationGroup::run(0.28, kit::TimingFunction::linear(), [&] {
        card->setFrameOrigin({ 160, 40 });
    });
    // The frame takes its final value at once; the animation affects only where the card is drawn.
    EXPECT_EQ(card->frame().origin, (kit::Point { 160, 40 }));
    kit::AnimationEngine::shared().evaluate(time.now() + 0.14);
    // Drawn half-way, at x 130.
    EXPECT_NEAR(card->localPoint({ 140, 50 }).x, 10, 1e-6);
    EXPECT_NEAR(card->localPoint({ 140, 50 }).y, 10, 1e-6);

    // A click there lands on the card as drawn: 135 is inside it now, though left of its final frame.
    int taps = 0;
    card->onTapHead = [&] { ++taps; };
    // 165 lies in the card both as drawn (130 to 222) and at its final place (160 to 252), so the
    // release alone tells the two apart.
    host.mouseDown({ 165, 60 });
    host.mouseUp({ 135, 60 });
    EXPECT_EQ(taps, 1);
}

TEST(StudioCardView, AReleaseOutsideTheCardDoesNotTap)
{
    kit::HeadlessWindowHost host({ 300, 200 });
    auto card = StudioCardView::create();
    card->setFrameOrigin({ 100, 40 });
    host.contentView().addSubview(card);
    int taps = 0;
    card->onTapHead = [&] { ++taps; };
    host.click({ 146, 96 });
    EXPECT_EQ(taps, 1);
    host.mouseDown({ 146, 96 });
    host.mouseUp({ 192, 96 }); // the right edge belongs to the neighbour
    // This second release, at y 30, falls below the card, which starts at y 40. The count stays at
    // the one real tap.
    host.mouseDown({ 146, 96 });
    host.mouseUp({ 146, 30 });
    EXPECT_EQ(taps, 1);
}

} // namespace
