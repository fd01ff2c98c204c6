#include "together/TogetherEndButton.h"

#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

namespace {

using namespace vidar;

class TogetherEndButtonTest : public test::AnimationTimeTest {
protected:
    void frame(double seconds)
    {
        time.advance(seconds);
        time.engine.evaluate(time.now());
    }
    std::shared_ptr<TogetherEndButton> pill = TogetherEndButton::create();
};

TEST_F(TogetherEndButtonTest, StartsHiddenWithItsDefaultWordSizedToFit)
{
    EXPECT_FALSE(pill->isShown());
    EXPECT_EQ(pill->alpha(), 0);
    EXPECT_EQ(pill->title(), "завершить");
    const kit::Size label = pill->label()->frame().size;
    EXPECT_EQ(pill->frame().size, (kit::Size { label.width + 22, 26 }));
    EXPECT_EQ(pill->label()->frame().origin, (kit::Point { 11, (26 - label.height) / 2 }));
    EXPECT_EQ(pill->layer()->cornerRadius(), 11);
}

TEST_F(TogetherEndButtonTest, ANewWordResizesThePillAndTheSameWordDoesNot)
{
    pill->setTitle("выйти");
    const double shortWidth = pill->frame().width();
    EXPECT_EQ(pill->frame().width(), pill->label()->frame().width() + 22);
    pill->setTitle("выйти");
    EXPECT_EQ(pill->frame().width(), shortWidth);
    pill->setTitle("постучаться");
    EXPECT_GT(pill->frame().width(), shortWidth);
    EXPECT_EQ(pill->frame().height(), 26);
    EXPECT_EQ(pill->label()->text(), "постучаться");
}

TEST_F(TogetherEndButtonTest, RisesOnceAndAShownPillOnlyMoves)
{
    CardPanel& panel = *pill;
    panel.show({ 30, 148 });
    EXPECT_TRUE(pill->isShown());
    EXPECT_EQ(pill->alpha(), 1);
    EXPECT_EQ(pill->frame().origin, (kit::Point { 30, 148 }));
    ASSERT_NE(pill->layer()->animation("rise"), nullptr);
    EXPECT_NE(pill->layer()->animation("fade"), nullptr);
    frame(1.5);
    EXPECT_EQ(pill->layer()->animation("rise"), nullptr);

    panel.show({ 50, 148 });
    EXPECT_EQ(pill->frame().origin, (kit::Point { 50, 148 }));
    EXPECT_EQ(pill->layer()->animation("rise"), nullptr);
}

TEST_F(TogetherEndButtonTest, HidingDropsTheHoverLookSoTheNextShowStartsPlain)
{
    pill->show({ 0, 0 });
    pill->setHover(true);
    EXPECT_EQ(pill->layer()->backgroundColor(), kit::Color::fromRGB255(42, 42, 51, 0.96));
    EXPECT_EQ(pill->label()->textColor(), kit::Color::white(1.0));
    pill->hide();
    EXPECT_FALSE(pill->isShown());
    EXPECT_FALSE(pill->isHovered());
    EXPECT_EQ(pill->layer()->backgroundColor(), kit::Color::fromRGB255(28, 28, 36, 0.96));
    EXPECT_EQ(pill->label()->textColor(), kit::Color::white(0.88));
    frame(0.2);
    EXPECT_EQ(pill->alpha(), 0);
    pill->hide();
    EXPECT_FALSE(pill->isShown());
}

TEST_F(TogetherEndButtonTest, TheRealPointerHoversAndTapsWithinThreePoints)
{
    kit::HeadlessWindowHost host { { 300, 200 } };
    host.contentView().addSubview(pill);
    pill->show({ 100, 100 });
    int taps = 0;
    pill->onTap = [&] { ++taps; };
    host.moveMouse({ 110, 110 });
    EXPECT_TRUE(pill->isHovered());
    host.moveMouse({ 10, 10 });
    EXPECT_FALSE(pill->isHovered());

    host.click({ 110, 110 });
    const double right = 100 + pill->frame().width();
    host.mouseDown({ 110, 110 });
    host.mouseUp({ right + 2.5, 110 });
    host.mouseDown({ 110, 110 });
    host.mouseUp({ right + 4, 110 });
    EXPECT_EQ(taps, 2);
}

} // namespace
