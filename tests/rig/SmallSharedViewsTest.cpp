/*
 * Checks the looks and the behaviour of four small views: a status dot, a glow behind the content,
 * a close button and a name chip. Looks are read straight from the layers, and pending
 * transactions are flushed first where a test must tell setup from a later animation. Mouse and
 * modifier input goes through a headless window host, which routes it to the views as a window
 * would. That lets the tests follow a press, drag and release through to a moved window or a
 * called handler.
 */
#include "kit/Animation.h"
#include "kit/GradientLayer.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/Tokens.h"
#include "rig/AvailabilityDot.h"
#include "rig/BackdropView.h"
#include "rig/CloseGlyphButton.h"
#include "rig/InteractiveZone.h"
#include "rig/NameChipView.h"

#include <gtest/gtest.h>

namespace {

using kit::Color;
using vidar::Animate;

const kit::ModifierFlags kCommand = kit::ModifierFlags {}.with(kit::Modifier::command);

TEST(AvailabilityDot, StartsInvisibleAboveTheCardAndDoesNotSlide)
{
    vidar::AvailabilityDot dot;
    const auto& layer = *dot.layer();
    EXPECT_EQ(layer.path(), kit::Path::ellipse({ 0, 0, 7, 7 }));
    EXPECT_EQ(layer.strokeColor(), Color::black(0.45));
    EXPECT_EQ(layer.lineWidth(), 0.8);
    // No fill and zero opacity go together: both mean that no colour has been set yet.
    EXPECT_EQ(layer.fillColor(), std::nullopt);
    EXPECT_EQ(layer.opacity(), 0);
    EXPECT_EQ(layer.zPosition(), 45);
    // Changing these three properties on a layer would otherwise animate implicitly, and the dot
    // would glide to its place whenever the layout moved it.
    EXPECT_TRUE(layer.isActionDisabled("position"));
    EXPECT_TRUE(layer.isActionDisabled("bounds"));
    EXPECT_TRUE(layer.isActionDisabled("path"));
    EXPECT_FALSE(dot.color());
}

TEST(AvailabilityDot, ShowsHidesAndIgnoresTheSameColour)
{
    // Flushing before and after creation commits earlier changes and the dot's own setup, so any
    // animation seen later comes from the calls under test.
    kit::Transaction::flush();
    vidar::AvailabilityDot dot;
    kit::Transaction::flush();

    // No colour on a dot that never had one changes nothing, not even an animation.
    dot.set(std::nullopt, Animate::yes);
    EXPECT_FALSE(dot.layer()->hasAnimations());
    EXPECT_EQ(dot.layer()->opacity(), 0);

    // Without animation the colour shows at once.
    const Color green = Color::fromHex(0x3CCB7F);
    dot.set(green, Animate::no);
    EXPECT_EQ(dot.color(), green);
    EXPECT_EQ(dot.layer()->fillColor(), green);
    // Opacity goes to 1 along with the fill; setting the fill alone would leave the dot invisible.
    EXPECT_EQ(dot.layer()->opacity(), 1);
    EXPECT_FALSE(dot.layer()->hasAnimations());

    // Animated, the dot fades out over 0.2 s; the same value again adds nothing.
    dot.set(std::nullopt, Animate::yes);
    // The layer's own values hold the final state at once. The fade is a separate animation on
    // top, so reading opacity gives 0 while it still runs.
    EXPECT_EQ(dot.layer()->fillColor(), std::nullopt);
    EXPECT_EQ(dot.layer()->opacity(), 0);
    // Must stop the test when missing, as the next line dereferences it.
    ASSERT_NE(dot.layer()->animation("opacity"), nullptr);
    EXPECT_DOUBLE_EQ(dot.layer()->animation("opacity")->duration, 0.2);
    // Clears the running fade, so an animation found after the repeated call could only have been
    // added by that call.
    dot.layer()->removeAllAnimations();
    dot.set(std::nullopt, Animate::yes);
    EXPECT_FALSE(dot.layer()->hasAnimations());
}

TEST(BackdropView, RadialWarmGlowOverTheBounds)
{
    auto backdrop = vidar::BackdropView::create({ 0, 0, 400, 160 });
    // A reference to the layer itself, so the later calls to setGlowHidden show through it.
    const auto& glow = *backdrop->gradient();
    EXPECT_EQ(glow.type(), kit::GradientType::radial);
    EXPECT_EQ(glow.frame(), (kit::Rect { 0, 0, 400, 160 }));
    const Color& warm = vidar::Tokens::Backdrop::color();
    // The outer stop is the same warm colour at zero alpha, which lets the glow fade out into
    // whatever lies behind it.
    EXPECT_EQ(glow.colors(), (std::vector<Color> { warm, warm.withAlpha(0) }));
    // Unit coordinates: on bounds of 400 by 160 the gradient starts at the middle (200, 80) and
    // ends at the corner (400, 160).
    EXPECT_EQ(glow.startPoint(), (kit::Point { 0.5, 0.5 }));
    EXPECT_EQ(glow.endPoint(), (kit::Point { 1, 1 }));
    EXPECT_EQ(glow.superlayer(), backdrop->layer().get());

    backdrop->setGlowHidden(true);
    EXPECT_TRUE(backdrop->glowHidden());
    EXPECT_TRUE(glow.isHidden());
    backdrop->setGlowHidden(false);
    EXPECT_FALSE(glow.isHidden());
}

TEST(BackdropView, GlowExtentReachesBeyondTheSpanAndKeepsAMinimumWidth)
{
    struct Case {
        double minX, maxX;
        kit::Rect frame;
    };
    // The glow reaches 40 beyond each end of the span: 100 to 110 starts at 100 - 40 = 60 and is
    // 10 + 80 = 90 wide. An empty span comes to exactly the minimum of 80. For 200 to 190 the sum
    // is -10 + 80 = 70, which is raised to 80, still starting at 200 - 40 = 160.
    const Case cases[] = {
        { 100, 110, { 60, 0, 90, 160 } },
        { 0, 300, { -40, 0, 380, 160 } },
        { 50, 50, { 10, 0, 80, 160 } },
        // Only a reversed span can fall below the minimum width.
        { 200, 100, { 160, 0, 80, 160 } },
        { 200, 190, { 160, 0, 80, 160 } },
    };
    auto backdrop = vidar::BackdropView::create({ 0, 0, 400, 160 });
    // Commits the backdrop's setup, so hasAnimations below speaks for setGlowExtent alone.
    kit::Transaction::flush();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minX << "..." << c.maxX);
        backdrop->setGlowExtent(c.minX, c.maxX);
        EXPECT_EQ(backdrop->gradient()->frame(), c.frame);
        // It jumps there: the glow follows the shelf's content as it lays out.
        EXPECT_FALSE(backdrop->gradient()->hasAnimations());
    }
}

TEST(BackdropView, InteractiveOnlyWhileCommandIsHeld)
{
    kit::HeadlessWindowHost host({ 400, 160 });
    auto backdrop = vidar::BackdropView::create({ 0, 0, 400, 160 });
    // An ordinary child that is no zone itself, so the search has to climb to its parent.
    auto plain = kit::View::create({ 10, 10, 20, 20 });
    backdrop->addSubview(plain);
    host.contentView().addSubview(backdrop);

    // The shelf asks the nearest zone above the hit view.
    auto* zone = vidar::enclosingInteractiveZone(plain.get());
    // The cast matters: the backdrop is reached here through its InteractiveZone base, and the
    // pointers have to be compared as that type.
    ASSERT_EQ(zone, static_cast<vidar::InteractiveZone*>(backdrop.get()));
    EXPECT_FALSE(zone->isInteractiveNow());
    host.setModifierFlags(kCommand);
    // Asked on the same pointer as before. The answer follows the modifier keys held at the time
    // of the call and is not fixed when the zone is found.
    EXPECT_TRUE(zone->isInteractiveNow());
    host.setModifierFlags({});
    EXPECT_FALSE(zone->isInteractiveNow());
    // Command is already released here, so accepting the first click in an inactive window does
    // not depend on it.
    EXPECT_TRUE(backdrop->acceptsFirstMouse({}));
}

TEST(BackdropView, CommandDragMovesTheWindowAndAPlainDragDoesNot)
{
    // The last argument is the window's origin on the screen, the start point for the sums below.
    kit::HeadlessWindowHost host({ 400, 160 }, 2, { 500, 300 });
    auto backdrop = vidar::BackdropView::create({ 0, 0, 400, 160 });
    host.contentView().addSubview(backdrop);

    host.mouseDown({ 100, 50 });
    host.dragMouse({ 160, 20 });
    host.mouseUp({ 160, 20 });
    // Without Command the whole press, drag and release leaves the window where it was.
    EXPECT_EQ(host.window().frame().origin, (kit::Point { 500, 300 }));

    host.setModifierFlags(kCommand);
    host.mouseDown({ 100, 50 });
    host.dragMouse({ 130, 60 });
    // The pointer went from (100, 50) to (130, 60), a shift of (30, 10), so the origin moves from
    // (500, 300) to (530, 310).
    EXPECT_EQ(host.window().frame().origin, (kit::Point { 530, 310 }));
    // The window moved under the pointer: the next location is read against its new place.
    host.dragMouse({ 110, 40 });
    // On the screen the press was at (500 + 100, 300 + 50) = (600, 350) and the pointer is now at
    // (530 + 110, 310 + 40) = (640, 350). The shift of (40, 0) is added to the original origin.
    // Comparing window locations alone would give a wrong place, because the window moves along.
    EXPECT_EQ(host.window().frame().origin, (kit::Point { 540, 300 }));
    // The same screen point now lies at (100, 50) in the moved window.
    host.mouseUp({ 100, 50 });
    EXPECT_EQ(host.window().frame().origin, (kit::Point { 540, 300 }));

    // Releasing Command ends nothing early, but a new press without it drags nothing.
    host.setModifierFlags({});
    host.mouseDown({ 100, 50 });
    host.dragMouse({ 10, 10 });
    host.mouseUp({ 10, 10 });
    EXPECT_EQ(host.window().frame().origin, (kit::Point { 540, 300 }));
}

TEST(CloseGlyphButton, LooksLikeARoundCross)
{
    auto button = vidar::CloseGlyphButton::create();
    EXPECT_EQ(button->frame(), (kit::Rect { 0, 0, 26, 26 }));
    EXPECT_EQ(button->layer()->backgroundColor(), Color::white(0.08));
    // Half of the 26 point side, which makes the square a circle.
    EXPECT_EQ(button->layer()->cornerRadius(), 13);
    ASSERT_EQ(button->layer()->sublayers().size(), 1u);
    auto* glyph = static_cast<kit::ShapeLayer*>(button->layer()->sublayers()[0].get());
    // The shape properties below may be read only once the kind is confirmed, as the static cast
    // checks nothing.
    ASSERT_EQ(glyph->kind(), kit::Layer::Kind::shape);
    EXPECT_EQ(glyph->strokeColor(), Color::white(0.6));
    EXPECT_EQ(glyph->lineWidth(), 1.7);
    EXPECT_EQ(glyph->lineCap(), kit::LineCap::round);
    EXPECT_EQ(glyph->fillColor(), std::nullopt);
    // The cross is centred: 8.7 from one edge and 26 - 17.3 = 8.7 from the other. The size is
    // written as a subtraction because the comparison is exact and 8.6 may differ in the last bit.
    EXPECT_EQ(glyph->path()->bounds(), (kit::Rect { 8.7, 8.7, 17.3 - 8.7, 17.3 - 8.7 }));
    EXPECT_TRUE(button->acceptsFirstMouse({}));
}

TEST(CloseGlyphButton, TapsOnReleaseWithinFivePoints)
{
    struct Case {
        kit::Point release;
        bool taps;
    };
    // The button sits at (100, 100) in the window.
    const Case cases[] = {
        { { 113, 113 }, true }, { { 96, 113 }, true }, // 4 points left of it
        { { 130, 113 }, true }, // 4 points right
        { { 113, 94 }, false }, // 6 points below
        { { 132, 113 }, false }, // 6 points right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.release.x << ", " << c.release.y);
        kit::HeadlessWindowHost host({ 300, 300 });
        auto button = vidar::CloseGlyphButton::create();
        button->setFrameOrigin({ 100, 100 });
        host.contentView().addSubview(button);
        int taps = 0;
        button->onTap = [&] { ++taps; };

        host.mouseDown({ 113, 113 });
        EXPECT_EQ(button->layer()->affineTransform(), kit::AffineTransform::makeScale(0.9, 0.9));
        // It shrinks about its middle; its frame and hit area stay.
        EXPECT_EQ(button->layer()->frame().center(), (kit::Point { 113, 113 }));
        host.dragMouse(c.release);
        host.mouseUp(c.release);
        EXPECT_EQ(taps, c.taps ? 1 : 0);
        // The press look is undone on release whether or not the release counted as a tap.
        EXPECT_EQ(button->layer()->affineTransform(), kit::AffineTransform());
        EXPECT_EQ(button->frame(), (kit::Rect { 100, 100, 26, 26 }));
    }
}

TEST(CloseGlyphButton, AHandlerMayRemoveTheButton)
{
    kit::HeadlessWindowHost host({ 100, 100 });
    auto button = vidar::CloseGlyphButton::create();
    // Watches the button without keeping it alive.
    std::weak_ptr<vidar::CloseGlyphButton> weak = button;
    host.contentView().addSubview(button);
    // Captures the window host and not the button; a strong reference to the button in its own
    // handler would keep it alive for good.
    button->onTap = [&] { host.contentView().removeAllSubviews(); };
    // Leaves the view tree as the owner, so the handler drops that reference while the button is
    // still handling its own release.
    button.reset();
    host.click({ 13, 13 });
    // After the click nothing may hold on to the removed button, the event delivery included.
    EXPECT_TRUE(weak.expired());
}

TEST(NameChipView, StartsEmptyInvisibleAndZeroSized)
{
    auto chip = vidar::NameChipView::create();
    // Size and alpha are both zero until the chip is given something to show.
    EXPECT_EQ(chip->frame(), kit::Rect());
    EXPECT_EQ(chip->alpha(), 0);
    // The colour channels run from 0 to 255 here, while alpha runs from 0 to 1.
    EXPECT_EQ(chip->layer()->backgroundColor(), Color::fromRGB255(16, 16, 20, 0.78));
    EXPECT_EQ(chip->layer()->borderColor(), Color::white(0.08));
    EXPECT_EQ(chip->layer()->borderWidth(), 1);
    EXPECT_EQ(chip->layer()->cornerRadius(), 10);
    EXPECT_EQ(chip->layer()->cornerCurve(), kit::CornerCurve::continuous);
    EXPECT_EQ(chip->label()->text(), "");
    EXPECT_EQ(chip->label()->font(), kit::Font::rounded(12, kit::FontWeight::semibold));
    EXPECT_EQ(chip->label()->textColor(), Color::white(0.92));
    EXPECT_EQ(chip->label()->alignment(), kit::TextAlignment::center);
    // The label is a real child view of the chip, so it moves and fades with it.
    EXPECT_EQ(chip->label()->superview(), chip.get());
}

} // namespace
