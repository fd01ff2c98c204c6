#include "cards/UnreadCardView.h"

#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/GradientLayer.h"
#include "kit/Label.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/Tokens.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

namespace {

using vidar::Tokens;
using vidar::UnreadCardView;

class UnreadCardViewTest : public test::AnimationTimeTest { };

const kit::Color& warm()
{
    return Tokens::Chrome::unreadWarm();
}

TEST(UnreadCardView, AStackOfCardsWithAWarmFace)
{
    auto card = UnreadCardView::create();
    EXPECT_EQ(card->frame(), (kit::Rect { 0, 0, 92, 112 }));
    EXPECT_TRUE(card->acceptsFirstMouse({}));
    EXPECT_EQ(card->surface()->borderColor(), warm().withAlpha(0.55));
    EXPECT_EQ(card->surface()->borderWidth(), 2);
    EXPECT_EQ(card->spine(0)->frame(), (kit::Rect { 7, 4, 78, 112 }));
    EXPECT_EQ(card->spine(1)->frame(), (kit::Rect { 14, 8, 64, 112 }));
    EXPECT_EQ(card->spine(0)->borderColor(), warm().withAlpha(0.3));
    EXPECT_EQ(card->spine(1)->borderColor(), warm().withAlpha(0.18));
    // Farther spine, nearer spine, shadow, face: bottom to top.
    const auto& layers = card->container()->sublayers();
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0], card->spine(1));
    EXPECT_EQ(layers[1], card->spine(0));
    EXPECT_EQ(layers[2], card->shadowLayer());
    EXPECT_EQ(layers[3], card->surface());
    EXPECT_EQ(card->numberLabel()->text(), "+0");
}

TEST(UnreadCardView, EmojisAreDistinctInFirstOrderAtMostThreeAndNoneOnThePill)
{
    auto card = UnreadCardView::create();
    card->configure(5, { "😀", "🎉", "😀", "🔥", "👋" }, false);
    EXPECT_EQ(card->emojis(), (std::vector<std::string> { "😀", "🎉", "🔥" }));
    EXPECT_EQ(card->emojiLabel()->text(), "😀 🎉 🔥");
    EXPECT_FALSE(card->emojiLabel()->isHidden());
    EXPECT_EQ(card->allEmojis().size(), 5u);

    card->setFrameOrigin({ 300, 142 });
    card->setPill(true);
    EXPECT_TRUE(card->emojis().empty());
    EXPECT_TRUE(card->emojiLabel()->isHidden());
    EXPECT_EQ(card->frame(), (kit::Rect { 300, 142, 44, 112 }));
    EXPECT_EQ(card->surface()->cornerRadius(), 16);
    EXPECT_TRUE(card->spine(0)->isHidden());
    EXPECT_TRUE(card->spine(1)->isHidden());

    card->setPill(false);
    EXPECT_EQ(card->frame(), (kit::Rect { 300, 142, 92, 112 }));
    EXPECT_EQ(card->emojis().size(), 3u);
    EXPECT_FALSE(card->spine(0)->isHidden());
    EXPECT_EQ(card->surface()->cornerRadius(), 24);
}

TEST(UnreadCardView, SameFormChangesNothing)
{
    auto card = UnreadCardView::create();
    card->configure(2, { "🔥" }, false);
    card->setFrameSize({ 50, 50 });
    card->setPill(false);
    EXPECT_EQ(card->frame().size, (kit::Size { 50, 50 }));
}

TEST(UnreadCardView, NumberSizeFollowsTheForm)
{
    auto card = UnreadCardView::create();
    card->configure(12, {}, false);
    EXPECT_EQ(card->numberLabel()->text(), "+12");
    EXPECT_EQ(card->numberLabel()->font().size, 27);
    EXPECT_EQ(card->numberLabel()->font().weight, kit::FontWeight::semibold);
    card->setPill(true);
    EXPECT_EQ(card->numberLabel()->text(), "+12");
    EXPECT_EQ(card->numberLabel()->font().size, 17);
    // Centred on the pill.
    EXPECT_NEAR(card->numberLabel()->frame().midX(), 22, 1e-9);
}

TEST(UnreadCardView, NumberAndEmojisStackCentredOnTheFace)
{
    auto card = UnreadCardView::create();
    card->configure(3, {}, false);
    // The number alone sits in the vertical middle.
    EXPECT_NEAR(card->numberLabel()->frame().midY(), 56, 1e-9);
    EXPECT_NEAR(card->numberLabel()->frame().midX(), 46, 1e-9);

    card->configure(3, { "🎉" }, false);
    const kit::Rect number = card->numberLabel()->frame();
    const kit::Rect emoji = card->emojiLabel()->frame();
    EXPECT_NEAR(number.minY() - emoji.maxY(), 3, 1e-9);
    EXPECT_NEAR((number.maxY() + emoji.minY()) / 2, 56, 1e-9);
    EXPECT_NEAR(emoji.midX(), 46, 1e-9);
}

TEST_F(UnreadCardViewTest, PunchesOnlyWhenACountOfAtLeastOneGrows)
{
    struct Case {
        int before, after;
        bool animates, punches;
    };
    const Case cases[] = {
        { 2, 3, true, true },
        { 0, 3, true, false },
        { 3, 3, true, false },
        { 4, 3, true, false },
        { 2, 3, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after << (c.animates ? " animated" : ""));
        auto card = UnreadCardView::create();
        if (c.before > 0)
            card->configure(c.before, {}, true);
        EXPECT_EQ(card->container()->animation("punch"), nullptr);
        card->configure(c.after, {}, c.animates);
        const auto* punch
            = dynamic_cast<const kit::KeyframeAnimation*>(card->container()->animation("punch"));
        EXPECT_EQ(punch != nullptr, c.punches);
        if (punch) {
            EXPECT_EQ(punch->keyPath, "transform.scale");
            EXPECT_EQ(punch->keyTimes, (std::vector<double> { 0, 0.45, 1 }));
            EXPECT_EQ(punch->values,
                (std::vector<kit::AnimatableValue> {
                    kit::AnimatableValue(1.0), kit::AnimatableValue(1.06), kit::AnimatableValue(1.0) }));
            EXPECT_DOUBLE_EQ(punch->duration, 0.22);
        }
    }
}

TEST_F(UnreadCardViewTest, HoverGrowsTheFaceAndWarmsTheBorderOnChangeOnly)
{
    auto card = UnreadCardView::create();
    card->setHovered(true);
    const auto* hover = dynamic_cast<const kit::BasicAnimation*>(card->container()->animation("hover"));
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(std::get<double>(*hover->toValue), 1.05);
    EXPECT_FALSE(hover->removedOnCompletion);
    EXPECT_EQ(card->surface()->borderColor(), warm().withAlpha(0.85));

    // The grown scale stays after the animation's end; the labels keep their size.
    kit::AnimationEngine::shared().evaluate(time.now() + 1);
    EXPECT_DOUBLE_EQ(card->container()->presentedTransform().m11, 1.05);
    EXPECT_EQ(card->numberLabel()->layer()->presentedTransform(), kit::Transform3D());

    card->container()->removeAllAnimations();
    card->setHovered(true);
    EXPECT_EQ(card->container()->animation("hover"), nullptr);
    card->setHovered(false);
    hover = dynamic_cast<const kit::BasicAnimation*>(card->container()->animation("hover"));
    ASSERT_NE(hover, nullptr);
    EXPECT_EQ(std::get<double>(*hover->toValue), 1.0);
    EXPECT_EQ(card->surface()->borderColor(), warm().withAlpha(0.55));
}

TEST_F(UnreadCardViewTest, AppearRisesFourteenPointsAndFadesIn)
{
    auto card = UnreadCardView::create();
    card->appear();
    const auto* rise = dynamic_cast<const kit::SpringAnimation*>(card->layer()->animation("unreadAppear"));
    ASSERT_NE(rise, nullptr);
    EXPECT_EQ(rise->keyPath, "transform.translation.y");
    EXPECT_EQ(std::get<double>(*rise->fromValue), -14);
    EXPECT_EQ(rise->damping, 15);
    EXPECT_EQ(rise->stiffness, 300);
    EXPECT_EQ(rise->mass, 0.9);
    EXPECT_DOUBLE_EQ(rise->duration, rise->settlingDuration());
    ASSERT_NE(card->layer()->animation("unreadAppearFade"), nullptr);
    // Nothing is left behind.
    kit::AnimationEngine::shared().evaluate(time.now() + 5);
    EXPECT_FALSE(card->layer()->hasAnimations());
    EXPECT_EQ(card->layer()->presentedOpacity(), 1);
}

TEST_F(UnreadCardViewTest, SettleLandsTheCentreOnThePointAndCompletesOnce)
{
    auto card = UnreadCardView::create();
    card->setFrameOrigin({ 300, 142 });
    int completions = 0;
    card->settle({ 500, 200 }, [&] { ++completions; });
    EXPECT_EQ(completions, 0);

    kit::AnimationEngine::shared().evaluate(time.now() + 0.15);
    EXPECT_EQ(completions, 0);
    kit::AnimationEngine::shared().evaluate(time.now() + 0.31);
    EXPECT_EQ(completions, 1);

    // Kept at the end: shrunk to 14 % with its centre on the point, invisible.
    const kit::Transform3D shown = card->layer()->presentedTransform();
    const kit::Rect drawn = card->layer()->presentedFrame();
    EXPECT_NEAR(drawn.midX(), 500, 1e-6);
    EXPECT_NEAR(drawn.midY(), 200, 1e-6);
    EXPECT_NEAR(drawn.width(), 92 * 0.14, 1e-6);
    EXPECT_NEAR(shown.m11, 0.14, 1e-9);
    EXPECT_EQ(card->layer()->presentedOpacity(), 0);
    kit::AnimationEngine::shared().evaluate(time.now() + 1);
    EXPECT_EQ(completions, 1);
}

TEST(UnreadCardView, TapsOnReleaseWithinFourPoints)
{
    struct Case {
        kit::Point release;
        bool taps;
    };
    // The card sits at (100, 50) to (192, 162).
    const Case cases[] = {
        { { 140, 100 }, true }, { { 97, 100 }, true }, // 3 points left of its edge
        { { 195, 100 }, true }, // 3 points right
        { { 140, 47 }, true }, // 3 points below
        { { 95, 100 }, false }, // 5 points left
        { { 140, 167 }, false }, // 5 points above
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.release.x << ", " << c.release.y);
        kit::HeadlessWindowHost host({ 300, 300 });
        auto card = UnreadCardView::create();
        card->setFrameOrigin({ 100, 50 });
        host.contentView().addSubview(card);
        int taps = 0;
        card->onTap = [&] { ++taps; };
        host.mouseDown({ 140, 100 });
        host.mouseUp(c.release);
        EXPECT_EQ(taps, c.taps ? 1 : 0);
    }
}

} // namespace
