/*
 * Checks the invite banner from construction to click: layout, title text, head token, visibility
 * and button hits. The tests drive one banner through configure, show and hide and read the result
 * back from its subviews and layers. The friend index ties these calls together: configure stores
 * it, and hide resets it to -1 if the banner was showing. Coordinates grow upwards, so the buttons
 * lie below the title line.
 */
#include "together/TogetherInviteBanner.h"

#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vidar;

// GoogleTest builds a new fixture for each test, so a banner starts unconfigured and hidden
// whatever an earlier test did to its own.
class TogetherInviteBannerTest : public test::AnimationTimeTest {
protected:
    std::shared_ptr<TogetherInviteBanner> banner = TogetherInviteBanner::create();
};

TEST_F(TogetherInviteBannerTest, IsBuiltHiddenWithItsTwoButtons)
{
    EXPECT_EQ(banner->frame().size, (kit::Size { 210, 84 }));
    EXPECT_FALSE(banner->isShown());
    EXPECT_EQ(banner->alpha(), 0);
    EXPECT_EQ(banner->friendIndex(), -1);
    EXPECT_EQ(banner->layer()->cornerRadius(), 16);
    EXPECT_EQ(banner->headBox()->frame(), (kit::Rect { 12, 48, 24, 24 }));
    // The two buttons share the width left by 12-point margins and an 8-point gap: (210 - 24 - 8)
    // / 2 = 89, which puts the second one at 12 + 89 + 8 = 109.
    EXPECT_EQ(banner->acceptButton()->frame(), (kit::Rect { 12, 10, 89, 26 }));
    EXPECT_EQ(banner->declineButton()->frame(), (kit::Rect { 109, 10, 89, 26 }));
    EXPECT_EQ(banner->acceptButton()->label()->text(), "принять");
    EXPECT_EQ(banner->declineButton()->label()->text(), "отклонить");
    EXPECT_TRUE(banner->acceptButton()->isAccent());
    EXPECT_FALSE(banner->declineButton()->isAccent());
}

TEST_F(TogetherInviteBannerTest, TheLineNamesTheFriendAndTheActivity)
{
    struct Case {
        std::string name;
        TogetherActivity activity;
        std::string line;
    };
    const Case cases[] = {
        { "", TogetherActivity::study, "друг зовёт · 📖 учиться" },
        { "Аня", TogetherActivity::coffee, "Аня зовёт · ☕️ кофе" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        banner->configure(3, c.name, c.activity, std::nullopt);
        EXPECT_EQ(banner->titleLabel()->text(), c.line);
        EXPECT_EQ(banner->friendIndex(), 3);
        const kit::Rect title = banner->titleLabel()->frame();
        // The title begins 8 points after the head box, which ends at 12 + 24 = 36, and shares its
        // vertical centre, 48 + 12 = 60.
        EXPECT_EQ(title.minX(), 44);
        EXPECT_DOUBLE_EQ(title.midY(), 60);
    }
}

TEST_F(TogetherInviteBannerTest, ALongNameIsCutSoTheLineStaysWithin156Points)
{
    // Two hundred wide letters far exceed the limit, so the width must equal the cap exactly; the
    // title then ends at 44 + 156 = 200, inside the 210-point banner.
    banner->configure(1, std::string(200, 'W'), TogetherActivity::work, std::nullopt);
    EXPECT_EQ(banner->titleLabel()->frame().width(), 156);
    EXPECT_EQ(banner->titleLabel()->lineBreakMode(), kit::LineBreakMode::truncatingTail);
}

TEST_F(TogetherInviteBannerTest, TheHeadTokenFillsTheBoxOrLeavesItEmpty)
{
    banner->configure(1, "Аня", TogetherActivity::work, kit::Image(88, 88));
    ASSERT_NE(banner->headBox()->contents(), nullptr);
    EXPECT_EQ(banner->headBox()->contentsScale(), 2);
    EXPECT_EQ(banner->headBox()->contentsGravity(), kit::ContentsGravity::resizeAspectFill);
    // Configuring again without an image has to clear the previous one, or a reused banner would
    // show the wrong friend's head.
    banner->configure(1, "Аня", TogetherActivity::work, std::nullopt);
    EXPECT_EQ(banner->headBox()->contents(), nullptr);
}

TEST_F(TogetherInviteBannerTest, ShowsOnceHidesOnceAndForgetsTheFriendOnlyWhenShown)
{
    banner->configure(2, "Аня", TogetherActivity::lofi, std::nullopt);
    // Hiding a banner that is not showing changes nothing, so the friend set by configure survives
    // until the banner is shown.
    banner->hide();
    EXPECT_EQ(banner->friendIndex(), 2);

    banner->show({ 40, 150 });
    EXPECT_TRUE(banner->isShown());
    EXPECT_EQ(banner->alpha(), 1);
    EXPECT_NE(banner->layer()->animation("reveal"), nullptr);
    EXPECT_EQ(banner->frame().origin, (kit::Point { 40, 150 }));
    // A second show while visible still moves the banner to the new origin.
    banner->show({ 60, 150 });
    EXPECT_EQ(banner->frame().origin, (kit::Point { 60, 150 }));

    banner->hide();
    EXPECT_FALSE(banner->isShown());
    EXPECT_EQ(banner->friendIndex(), -1);
}

TEST_F(TogetherInviteBannerTest, ButtonsAnswerWithinTheirGrownFrames)
{
    struct Case {
        kit::Point point;
        const kit::View* expected;
    };
    // The hit areas reach at least 2 points past the sides: x = 10 is 2 left of the first button
    // and x = 200 is 2 right of the second, which ends at 198. The point x = 105 is 4 points from
    // both and hits neither, so the grown frames do not meet in the gap.
    const Case cases[] = {
        { { 10, 20 }, banner->acceptButton().get() },
        { { 105, 20 }, nullptr },
        { { 200, 20 }, banner->declineButton().get() },
        { { 100, 60 }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point.x);
        EXPECT_EQ(banner->button(c.point), c.expected);
    }
}

TEST_F(TogetherInviteBannerTest, ClicksReachTheCallbacks)
{
    kit::HeadlessWindowHost host { { 300, 200 } };
    host.contentView().addSubview(banner);
    // With the banner at the origin, the click points below can be read directly against the
    // button frames.
    banner->show({ 0, 0 });
    int accepted = 0;
    int declined = 0;
    banner->onAccept = [&] { ++accepted; };
    banner->onDecline = [&] { ++declined; };
    host.click({ 50, 20 });
    host.click({ 150, 20 });
    // Pressed, then released too far off the button.
    host.mouseDown({ 50, 20 });
    EXPECT_NEAR(banner->acceptButton()->layer()->transform().m11, 0.94, 1e-9);
    // The button's top edge is at 36, so y = 45 is 9 points above it: the press scale is undone,
    // but the accepted count stays at 1 from the earlier click.
    host.mouseUp({ 50, 45 });
    EXPECT_NEAR(banner->acceptButton()->layer()->transform().m11, 1, 1e-9);
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(declined, 1);
}

} // namespace
