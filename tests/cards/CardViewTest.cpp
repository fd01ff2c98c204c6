/*
 * Checks a CardView's layers and motion by stepping it by hand and comparing the result with
 * values worked out from the same formulas. Each advance adds its seconds to the card's time,
 * moves slide, hover, dim, punch and the golden glow on, and writes the outcome to the layers.
 * Breathing goes on underneath, so expected scales multiply breathAt of the total time by the
 * effect under test. Glows and hosted heads are also checked for their place in the container,
 * because the order of sublayers decides what covers what.
 */
#include "cards/CardView.h"

#include "cards/CardTestSupport.h"
#include "kit/Animation.h"
#include "kit/GradientLayer.h"
#include "kit/Image.h"
#include "kit/ShapeLayer.h"
#include "kit/TextLayer.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/Tokens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using test::breathAt;
using vidar::CardView;
using vidar::Tokens;

// GoogleTest does not let TEST and TEST_F share a suite name, so the tests that need the fixture
// have a name of their own beside the plain CardView suite.
class CardViewMotion : public test::CardTest { };

// The container's transform for a slide, a scale and a tilt, built as the card builds it.
kit::Transform3D cardTransform(double slide, double s, double tilt = 0)
{
    // A slide and a scale do not commute, so this order has to match the card's own or equal
    // values would give different matrices.
    auto t = kit::Transform3D::makeTranslation(slide, 0, 0).scaled(s, s, 1);
    return tilt == 0 ? t : t.rotated(tilt, 0, 0, 1);
}

TEST(CardView, BuildsItsLayerTreeInOrder)
{
    auto card = CardView::create(0);
    EXPECT_EQ(card->frame(), (kit::Rect { 0, 0, 92, 112 }));
    EXPECT_FALSE(card->layer()->masksToBounds());
    EXPECT_TRUE(card->isInteractiveNow());
    EXPECT_TRUE(card->acceptsFirstMouse({}));

    const auto& container = *card->containerLayer();
    EXPECT_EQ(container.superlayer(), card->layer().get());
    EXPECT_EQ(container.bounds(), (kit::Rect { 0, 0, 92, 112 }));
    // The anchor is the middle of the bottom edge, and position (46, 0) puts it at the card's own
    // bottom middle. Scaling therefore spreads evenly to both sides and otherwise only upwards;
    // the bottom edge stays where it is.
    EXPECT_EQ(container.anchorPoint(), (kit::Point { 0.5, 0 }));
    EXPECT_EQ(container.position(), (kit::Point { 46, 0 }));
    EXPECT_EQ(test::sublayerNames(container),
        (std::vector<std::string> { "card.farShadow", "card.nearShadow", "card.surface", "card.hairline",
            "card.dim", "card.botPill", "availabilityDot" }));

    // The indices used from here on, and the unchecked casts of the sheen and the hairline, rely
    // on the order of names compared above.
    const auto& far = *container.sublayers()[0];
    EXPECT_EQ(far.shadowPath(), kit::Path::roundedRect({ 0, 0, 92, 112 }, 24));
    EXPECT_EQ(far.shadowOpacity(), 0.32f);
    EXPECT_EQ(far.shadowOffset(), (kit::Size { 0, -8 }));
    EXPECT_EQ(far.shadowRadius(), 12);
    EXPECT_EQ(far.backgroundColor(), std::nullopt);
    const auto& near = *container.sublayers()[1];
    EXPECT_EQ(near.shadowOpacity(), 0.22f);
    EXPECT_EQ(near.shadowOffset(), (kit::Size { 0, -2 }));
    EXPECT_EQ(near.shadowRadius(), 3);

    const auto& surface = *card->surfaceLayer();
    EXPECT_EQ(surface.frame(), (kit::Rect { 0, 0, 92, 112 }));
    EXPECT_EQ(surface.colors(),
        (std::vector<kit::Color> { Tokens::Card::gradientTop(), Tokens::Card::gradientBottom() }));
    // With y pointing up, the gradient runs from the top edge, y 1, to the bottom edge, y 0.
    EXPECT_EQ(surface.startPoint(), (kit::Point { 0.5, 1 }));
    EXPECT_EQ(surface.endPoint(), (kit::Point { 0.5, 0 }));
    EXPECT_EQ(surface.cornerRadius(), 24);
    EXPECT_EQ(surface.cornerCurve(), kit::CornerCurve::continuous);
    EXPECT_TRUE(surface.masksToBounds());
    EXPECT_EQ(surface.borderWidth(), 2);
    EXPECT_EQ(surface.borderColor(), Tokens::Card::frame());
    // Stops the test before the first sublayer is read if there is none.
    ASSERT_EQ(surface.sublayers().size(), 1u);
    const auto& sheen = static_cast<const kit::GradientLayer&>(*surface.sublayers()[0]);
    // The sheen covers the top 18 points: 94 + 18 = 112.
    EXPECT_EQ(sheen.frame(), (kit::Rect { 0, 94, 92, 18 }));
    EXPECT_EQ(sheen.colors(), (std::vector<kit::Color> { kit::Color::white(0.08), kit::Color::white(0) }));

    const auto& hairline = static_cast<const kit::ShapeLayer&>(*container.sublayers()[3]);
    // The hairline lies half a point outside the card: 92 + 1 = 93 wide and 112 + 1 = 113 high.
    // Its radius grows by the same half, 24 + 0.5, to keep the corners parallel.
    EXPECT_EQ(hairline.path(), kit::Path::roundedRect({ -0.5, -0.5, 93, 113 }, 24.5));
    EXPECT_EQ(hairline.fillColor(), std::nullopt);
    EXPECT_EQ(hairline.strokeColor(), Tokens::Card::hairline());

    EXPECT_EQ(card->dimLayer()->frame(), (kit::Rect { 0, 0, 92, 112 }));
    EXPECT_EQ(card->dimLayer()->backgroundColor(), std::nullopt);

    const auto& pill = *card->botPill();
    EXPECT_EQ(pill.frame(), (kit::Rect { 8, 8, 26, 14 }));
    EXPECT_TRUE(pill.isHidden());
    EXPECT_EQ(pill.zPosition(), 40);
    EXPECT_EQ(pill.backgroundColor(), kit::Color::fromRGB255(16, 16, 20, 0.82));
    // With the action for "hidden" disabled, the pill appears and disappears at once instead of
    // fading.
    EXPECT_TRUE(pill.isActionDisabled("hidden"));
    EXPECT_EQ(card->botLabel()->string(), "бот");
    // The 11-point label is centred in the 14-point pill: (14 − 11) / 2 = 1.5.
    EXPECT_EQ(card->botLabel()->frame(), (kit::Rect { 0, 1.5, 26, 11 }));
    EXPECT_EQ(card->botLabel()->font(), kit::Font::system(8, kit::FontWeight::semibold));

    EXPECT_EQ(card->availabilityDot().layer()->frame(), (kit::Rect { 77, 91, 7, 7 }));

    card->setBot(true);
    EXPECT_FALSE(pill.isHidden());
    card->setBot(false);
    EXPECT_TRUE(pill.isHidden());
}

// The argument of create shifts the breath in seconds. One cycle takes four, so a shift of 2 is
// half a cycle and the two cards deviate from 1 by equal and opposite amounts at each step.
TEST_F(CardViewMotion, AFreshCardBreathesOnlyAndPhasesTwoSecondsApartAreOpposite)
{
    auto first = CardView::create(0);
    auto second = CardView::create(2);
    for (double step : { 0.0, 0.3, 0.5, 0.7 }) {
        first->advance(step);
        second->advance(step);
        SCOPED_TRACE(first->time());
        EXPECT_NEAR(first->scale(), breathAt(first->time()), 1e-12);
        EXPECT_NEAR(first->scale() - 1, -(second->scale() - 1), 1e-12);
        EXPECT_TRUE(test::near(first->containerLayer()->transform(), cardTransform(0, first->scale())));
    }
    // A quarter cycle in, the breath is at its top: +1.2 %.
    auto peak = CardView::create(1);
    peak->advance(0);
    EXPECT_NEAR(peak->scale(), 1.012, 1e-12);
}

TEST_F(CardViewMotion, PunchSwellsFourPercentAndARepeatRestartsIt)
{
    auto card = CardView::create(0);
    card->advance(0.09);
    // Never punched: breath only.
    EXPECT_NEAR(card->scale(), breathAt(0.09), 1e-12);

    // A punch follows half a sine over 0.18 s and multiplies the breath. At 0.09 s it is at its
    // peak, sin(π/2) · 0.04 = 4 %.
    card->punch();
    card->advance(0.09);
    EXPECT_NEAR(card->scale(), breathAt(0.18) * 1.04, 1e-12);
    // Punched again halfway: it starts over from 0 rather than finishing the first.
    card->punch();
    card->advance(0.045);
    // A quarter of the way in, 0.045 of 0.18 s, the second punch gives sin(π/4) · 0.04, about 2.8
    // %. The next 0.135 s complete its 0.18 s, which leaves the breath alone.
    EXPECT_NEAR(card->scale(), breathAt(0.225) * (1 + std::sin(std::numbers::pi / 4) * 0.04), 1e-12);
    card->advance(0.135);
    EXPECT_NEAR(card->scale(), breathAt(0.36), 1e-12);
    card->advance(0.1);
    EXPECT_NEAR(card->scale(), breathAt(0.46), 1e-12);
}

TEST_F(CardViewMotion, RideEasesInAndOutAndOwnsTheSlideUntilItEnds)
{
    auto card = CardView::create(0);
    card->ride(100, 0.5);
    EXPECT_TRUE(card->isRiding());
    card->advance(0.125);
    // u = 0.25: 4u³.
    EXPECT_NEAR(card->slide(), 100 * 4 * 0.25 * 0.25 * 0.25, 1e-9);
    // A target written during the ride does not move the card.
    card->setSlideTarget(30);
    card->advance(0.125);
    EXPECT_NEAR(card->slide(), 50, 1e-9);
    card->advance(0.125);
    EXPECT_NEAR(card->slide(), 100 * (1 - std::pow(0.5, 3) / 2), 1e-9);
    card->advance(0.125);
    EXPECT_NEAR(card->slide(), 100, 1e-9);
    EXPECT_FALSE(card->isRiding());
    // The finished ride makes its end the slide target. If the 30 written on the way had survived,
    // the card would now drift back to it.
    EXPECT_EQ(card->slideTarget(), 100);
    EXPECT_TRUE(test::near(card->containerLayer()->transform(), cardTransform(100, card->scale())));

    // Overshooting the duration lands exactly on the target.
    card->ride(-20, 0.1);
    card->advance(0.5);
    EXPECT_EQ(card->slide(), -20);
    EXPECT_EQ(card->slideTarget(), -20);
}

// Progress is time over duration, which has no usable value for a duration of 0 or less, so the
// card goes to the end at once. The later advance checks that nothing of such a ride is left to
// spoil the slide.
TEST_F(CardViewMotion, ARideWithoutDurationJumpsAtOnce)
{
    for (double duration : { 0.0, -1.0 }) {
        SCOPED_TRACE(duration);
        auto card = CardView::create(0);
        card->setSlideTarget(10);
        // Leaves the card on its way to 10, so the jump starts from a moving card and not from
        // rest.
        card->advance(0.05);
        card->ride(60, duration);
        EXPECT_FALSE(card->isRiding());
        EXPECT_EQ(card->slide(), 60);
        EXPECT_EQ(card->slideTarget(), 60);
        card->advance(0.016);
        EXPECT_TRUE(std::isfinite(card->slide()));
        EXPECT_EQ(card->slide(), 60);
    }
}

TEST_F(CardViewMotion, TakeSlideHandsOverTheOffsetAndDropsTheRide)
{
    auto card = CardView::create(0);
    card->setSlideTarget(40);
    card->advance(0.05);
    const double before = card->slide();
    // One step of 0.05 s covers half of the way to the target, 20 of 40.
    EXPECT_NEAR(before, 20, 1e-9);
    card->ride(80, 1);
    // The ride has not been advanced yet, so the offset handed over is still the 20 from before
    // it. The slide and its target both go to 0; a target left behind would pull the card away
    // again.
    EXPECT_EQ(card->takeSlide(), before);
    EXPECT_EQ(card->slide(), 0);
    EXPECT_EQ(card->slideTarget(), 0);
    EXPECT_FALSE(card->isRiding());
    // Advancing by 0 writes the new slide to the container without letting any time pass.
    card->advance(0);
    EXPECT_TRUE(test::near(card->containerLayer()->transform(), cardTransform(0, card->scale())));
}

TEST_F(CardViewMotion, HoverSwellsSixtyPercentAndLiftsTheCardAbove)
{
    auto card = CardView::create(0);
    card->setHoverTarget(1);
    card->advance(0.05);
    EXPECT_NEAR(card->hover(), 0.5, 1e-12);
    EXPECT_EQ(card->layer()->zPosition(), 100);
    card->advance(1);
    // Hover is at its full 1 here, so the scale is 1 + 0.6 times the breath at the total time,
    // 0.05 + 1.
    EXPECT_NEAR(card->scale(), breathAt(1.05) * 1.6, 1e-12);

    // It stays above its neighbours until hover has decayed to 0.02.
    card->setHoverTarget(0);
    card->advance(0.09);
    EXPECT_GT(card->hover(), 0.02);
    EXPECT_EQ(card->layer()->zPosition(), 100);
    while (card->hover() > 0.02)
        card->advance(0.05);
    EXPECT_EQ(card->layer()->zPosition(), 0);
}

// Engagement outranks hover for the z position: 228 while engaged, then 100 or 0 depending on
// whether the card is still hovered. The lift is fixed by the call that engages, so a second call
// that differs only in its lift must leave profileLift at 0.
TEST_F(CardViewMotion, ProfileEngagementHoldsTheCardAtTheTopAndLiftsOnlyWhenAsked)
{
    auto card = CardView::create(0);
    card->setHoverTarget(1);
    card->advance(0.1);
    ASSERT_EQ(card->layer()->zPosition(), 100);

    card->setProfileEngaged(true, false);
    EXPECT_TRUE(card->profileEngaged());
    EXPECT_EQ(card->layer()->zPosition(), 228);
    EXPECT_EQ(card->surfaceLayer()->borderColor(), kit::Color::white());
    // The same state with another lift changes nothing.
    card->setProfileEngaged(true, true);
    card->setHoverTarget(0);
    // Two seconds of steps let hover fade almost to nothing, hence the wider tolerance of 1e-6 on
    // the scale.
    for (int i = 0; i < 40; ++i)
        card->advance(0.05);
    EXPECT_EQ(card->profileLift(), 0);
    EXPECT_NEAR(card->scale(), breathAt(card->time()), 1e-6);
    // Hover decayed while engaged: the card stays at 228, and comes back to 0 when released.
    EXPECT_EQ(card->layer()->zPosition(), 228);
    card->setProfileEngaged(false, false);
    EXPECT_EQ(card->layer()->zPosition(), 0);
    EXPECT_EQ(card->surfaceLayer()->borderColor(), Tokens::Card::frame());

    // Engaged with lift: a 12 % growth; released while hovered: back to 100.
    card->setProfileEngaged(true, true);
    card->setHoverTarget(1);
    for (int i = 0; i < 60; ++i)
        card->advance(0.05);
    // Breath, hover and lift multiply: 1.6 · 1.12 = 1.792 times the breath.
    EXPECT_NEAR(card->scale(), breathAt(card->time()) * 1.6 * 1.12, 1e-6);
    card->setProfileEngaged(false, true);
    EXPECT_EQ(card->layer()->zPosition(), 100);
}

TEST_F(CardViewMotion, GoldenWindowFadesInPulsesAndEndsFourSecondsAfterItsWindow)
{
    auto card = CardView::create(0);
    card->beginGoldenWindow();
    auto golden = card->goldenLayer();
    ASSERT_TRUE(golden);
    // The halo reaches 27 points beyond the card on each side: 92 + 54 = 146 and 112 + 54 = 166.
    EXPECT_EQ(golden->frame(), (kit::Rect { -27, -27, 146, 166 }));
    EXPECT_EQ(golden->opacity(), 0);
    EXPECT_TRUE(golden->contents());
    // Directly below the surface, so only the glow around the card shows.
    const auto& container = *card->containerLayer();
    EXPECT_EQ(
        test::indexOf(container, golden.get()) + 1, test::indexOf(container, card->surfaceLayer().get()));
    EXPECT_EQ(card->goldenEndsAt(), 105);

    card->advance(1.25);
    // The glow rises by 0.4 a second, so 1.25 s bring it to half. The pulse has a period of 3.8 s
    // and stands at about 0.94 here, which makes the opacity 0.5 · (0.3 + 0.25 · 0.94), about
    // 0.27.
    EXPECT_NEAR(card->goldenDawn(), 0.5, 1e-12);
    const double sine = (std::sin(2 * std::numbers::pi * 1.25 / 3.8) + 1) / 2;
    EXPECT_NEAR(card->goldenSine(), sine, 1e-12);
    EXPECT_NEAR(golden->opacity(), static_cast<float>(0.5 * (0.3 + 0.25 * sine)), 1e-7);
    EXPECT_EQ(card->surfaceLayer()->borderColor(),
        Tokens::Card::frame().blended(0.5 * (0.75 + 0.25 * sine), Tokens::Glow::golden()));

    // A repeat call moves the end but adds no second halo.
    card->advance(8.75);
    // The time is now 1.25 + 8.75 = 10, and the end is set to 10 + 105 = 115.
    card->beginGoldenWindow();
    EXPECT_EQ(card->goldenLayer(), golden);
    EXPECT_EQ(card->goldenEndsAt(), 115);
    size_t halos = 0;
    for (const auto& layer : container.sublayers())
        halos += layer->name() == "card.golden" ? 1 : 0;
    EXPECT_EQ(halos, 1u);

    while (card->time() < 114.5)
        card->advance(0.5);
    EXPECT_EQ(card->goldenDawn(), 1);
    // From the frame that reaches the end of the window, the halo fades by a quarter a second; it
    // goes when the fade reaches 0 and the border is the frame again.
    card->advance(0.5);
    EXPECT_NEAR(card->goldenDawn(), 0.875, 1e-9);
    card->advance(1.5);
    EXPECT_NEAR(card->goldenDawn(), 0.5, 1e-9);
    // Fades by 1.9 · 0.25 = 0.475 and leaves 0.025, so the halo must still be there. The next 0.2
    // s would take off 0.05, more than is left, and that step removes it.
    card->advance(1.9);
    ASSERT_TRUE(card->goldenLayer());
    card->advance(0.2);
    EXPECT_FALSE(card->goldenLayer());
    // The local pointer keeps the layer alive after the card has dropped it, so its missing
    // superlayer can be checked.
    EXPECT_EQ(golden->superlayer(), nullptr);
    EXPECT_EQ(card->goldenSine(), 0.5);
    EXPECT_EQ(card->surfaceLayer()->borderColor(), Tokens::Card::frame());
}

TEST_F(CardViewMotion, AGoldenWindowRenewedWhileFadingTurnsBackUp)
{
    auto card = CardView::create(0);
    card->beginGoldenWindow();
    // 214 steps make 107 s. The fade starts with step 210, which reaches the end at 105, so five
    // steps of 0.125 have been taken off: 1 − 0.625 = 0.375.
    for (int i = 0; i < 214; ++i)
        card->advance(0.5);
    const double fading = card->goldenDawn();
    EXPECT_NEAR(fading, 0.375, 1e-9);
    card->beginGoldenWindow();
    // The rise goes on from the faded value, by 0.5 · 0.4 = 0.2, and does not start again from 0.
    card->advance(0.5);
    EXPECT_NEAR(card->goldenDawn(), fading + 0.2, 1e-9);
}

TEST_F(CardViewMotion, DimVeilEasesTowardsItsTargetAndStopsWhenClose)
{
    auto card = CardView::create(0);
    card->setDim(1);
    card->advance(0.25);
    EXPECT_NEAR(card->dim(), 0.5, 1e-12);
    // The veil's alpha is 0.3 at full dim, so half gives 0.15.
    EXPECT_EQ(card->dimLayer()->backgroundColor(), kit::Color::fromRGB255(10, 12, 30, 0.5 * 0.3));
    for (int i = 0; i < 200; ++i)
        card->advance(0.05);
    // Settled within 0.004 of full: the veil is at most 0.0012 below alpha 0.3 and no longer repaints.
    EXPECT_LE(std::abs(card->dim() - 1), 0.004);
    const auto settled = card->dimLayer()->backgroundColor();
    ASSERT_TRUE(settled);
    EXPECT_NEAR(settled->alpha, 0.3, 0.0012);
    // An unchanged version means that the layer was not written to at all, which equal colours
    // alone would not show.
    const auto version = card->dimLayer()->version();
    card->advance(0.05);
    EXPECT_EQ(card->dimLayer()->version(), version);

    card->setDim(0);
    for (int i = 0; i < 200; ++i)
        card->advance(0.05);
    EXPECT_LE(card->dimLayer()->backgroundColor()->alpha, 0.0012);
}

// The hosted content is inset by 6 points: 92 − 12 = 80 and 112 − 12 = 100. Its layer goes
// directly below the veil, so that dimming covers the head too.
TEST_F(CardViewMotion, HostingPutsTheHeadUnderTheVeilAndReplacesTheLastOne)
{
    auto card = CardView::create(0);
    test::FakePuppet first;
    test::FakePuppet second;
    card->host(first);
    EXPECT_EQ(first.mirroredCalls, std::vector<bool> { false });
    EXPECT_EQ(first.rootLayer()->frame(), (kit::Rect { 6, 6, 80, 100 }));
    EXPECT_EQ(card->hostedRigLayer(), first.rootLayer());
    const auto& container = *card->containerLayer();
    EXPECT_EQ(test::indexOf(container, first.rootLayer().get()) + 1,
        test::indexOf(container, card->dimLayer().get()));

    card->host(second);
    EXPECT_EQ(first.rootLayer()->superlayer(), nullptr);
    EXPECT_EQ(second.rootLayer()->superlayer(), &container);
    EXPECT_EQ(second.mirroredCalls, std::vector<bool> { false });
    EXPECT_EQ(container.sublayers().back(), card->dimLayer());

    // A hosted view becomes a subview and is resized from its own 10 by 10 to the same inset
    // frame.
    auto view = kit::View::create({ 0, 0, 10, 10 });
    card->host(view);
    EXPECT_EQ(view->superview(), card.get());
    EXPECT_EQ(view->frame(), (kit::Rect { 6, 6, 80, 100 }));
}

TEST_F(CardViewMotion, NewGlowDawnsBelowTheSurfaceAndGoesAtOnce)
{
    auto card = CardView::create(0);
    card->setNewGlow(true);
    auto glow = card->newGlowLayer();
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->frame(), (kit::Rect { -27, -27, 146, 166 }));
    // The layer holds its final opacity from the start and the animation only plays over it, so
    // the glow stays at 0.6 once the half second is over. Switching it off removes the layer
    // without a fade.
    EXPECT_EQ(glow->opacity(), 0.6);
    const auto* dawn = dynamic_cast<const kit::BasicAnimation*>(glow->animation("dawn"));
    ASSERT_NE(dawn, nullptr);
    EXPECT_EQ(dawn->keyPath, "opacity");
    EXPECT_EQ(dawn->fromValue, kit::AnimatableValue(0.0));
    EXPECT_EQ(dawn->toValue, kit::AnimatableValue(0.6));
    EXPECT_DOUBLE_EQ(dawn->duration, 0.5);
    const auto& container = *card->containerLayer();
    EXPECT_EQ(test::indexOf(container, glow.get()) + 1, test::indexOf(container, card->surfaceLayer().get()));

    card->setNewGlow(true);
    EXPECT_EQ(card->newGlowLayer(), glow);
    card->setNewGlow(false);
    EXPECT_FALSE(card->newGlowLayer());
    EXPECT_EQ(glow->superlayer(), nullptr);
}

// A card outside a window falls back to a scale of 2, while one in a window takes the scale of its
// host, here 1. The halo image is shared, so both cards show the same contents.
TEST_F(CardViewMotion, HalosAreDrawnForTheScreenTheCardIsOn)
{
    auto loose = CardView::create(0);
    loose->beginGoldenWindow();
    EXPECT_EQ(loose->goldenLayer()->contentsScale(), 2);
    EXPECT_EQ(loose->botLabel()->contentsScale(), 2);

    kit::HeadlessWindowHost host({ 200, 200 }, 1);
    auto placed = CardView::create(0);
    host.contentView().addSubview(placed);
    placed->beginGoldenWindow();
    placed->setNewGlow(true);
    EXPECT_EQ(placed->goldenLayer()->contentsScale(), 1);
    EXPECT_EQ(placed->newGlowLayer()->contentsScale(), 1);
    EXPECT_EQ(placed->goldenLayer()->contents(), loose->goldenLayer()->contents());
}

TEST(CardViewHalo, ImagesAreDrawnOnceAndGlowOnlyAroundTheOutline)
{
    auto golden = CardView::goldenHaloImage(27, 2);
    ASSERT_TRUE(golden);
    // 146 · 2 = 292 and 166 · 2 = 332 pixels. As the first image is kept, these sizes need the
    // first call in the process to have passed 27 and 2.
    EXPECT_EQ(golden->width(), 292);
    EXPECT_EQ(golden->height(), 332);
    // Later calls share the first image whatever they pass.
    EXPECT_EQ(CardView::goldenHaloImage(10, 1), golden);
    EXPECT_NE(CardView::warmHaloImage(27, 2), golden);
    EXPECT_EQ(CardView::warmHaloImage(27, 2), CardView::warmHaloImage(5, 1));
    // The glow reaches outside the outline and fades towards the image's edge.
    const auto nearEdge = golden->colorAt(146, 27 * 2 - 8);
    const auto farEdge = golden->colorAt(146, 2);
    // The outline begins 54 pixels in. The near sample lies 8 pixels outside it, and the far one 2
    // pixels from the image's edge.
    EXPECT_GT(nearEdge.alpha, farEdge.alpha);
    EXPECT_GT(nearEdge.alpha, 0.1);
}

TEST_F(CardViewMotion, BloomFlashesARingThatGoesWhenDone)
{
    auto card = CardView::create(0);
    card->bloom();
    card->bloom();
    const auto& container = *card->containerLayer();
    // These plain pointers are last used before time passes, because the rings leave the container
    // after that.
    std::vector<const kit::Layer*> rings;
    for (const auto& layer : container.sublayers()) {
        if (layer->name() == "card.bloom")
            rings.push_back(layer.get());
    }
    ASSERT_EQ(rings.size(), 2u);
    const auto* flash = dynamic_cast<const kit::KeyframeAnimation*>(rings[0]->animation("bloom"));
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->values, (std::vector<kit::AnimatableValue> { 0.0, 0.9, 0.0 }));
    // The flash peaks at 0.19 · 0.62, about 0.12 s, and then fades slowly. The layer's own opacity
    // is 0, so nothing shows once the animation is over.
    EXPECT_EQ(flash->keyTimes, (std::vector<double> { 0, 0.19, 1 }));
    EXPECT_DOUBLE_EQ(flash->duration, 0.62);
    EXPECT_EQ(rings[0]->opacity(), 0);

    // At 0.3 s the rings are still there and on top; 0.3 + 0.4 = 0.7 s is past the 0.62 s they
    // last.
    pass(0.3);
    EXPECT_EQ(container.sublayers().back()->name(), "card.bloom");
    pass(0.4);
    for (const auto& layer : container.sublayers())
        EXPECT_NE(layer->name(), "card.bloom");
}

TEST_F(CardViewMotion, PerFrameChangesNeverAnimateImplicitly)
{
    auto card = CardView::create(0);
    // Commits the building of the card first, so any animation found below comes from the
    // per-frame changes.
    kit::Transaction::flush();
    card->setHoverTarget(1);
    card->setSlideTarget(30);
    card->setDim(1);
    card->advance(0.1);
    EXPECT_FALSE(card->containerLayer()->hasAnimations());
    EXPECT_FALSE(card->dimLayer()->hasAnimations());
}

} // namespace
