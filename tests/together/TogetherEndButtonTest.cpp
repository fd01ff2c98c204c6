/*
 * Pins down the size, rise, hover look, tap area and drawn word of a small pill button. Each test
 * gets a new hidden pill and a clock moved by hand, so animations run on only when frame()
 * advances that clock and evaluates the engine. Pointer tests place the pill in a headless window,
 * and the last test compares pixels from a live compositor with a reference picture of a pill that
 * never rose.
 */
#include "together/TogetherEndButton.h"

#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/LayerCompositor.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "support/AnimationTime.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace vidar;

class TogetherEndButtonTest : public test::AnimationTimeTest {
protected:
    // The clock moves first, so the engine is evaluated at the new time and animations that have
    // run out by then can end.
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
    // The label gets 11 points on each side and is centred in the fixed height of 26: a label 16
    // high would start at y 5.
    EXPECT_EQ(pill->frame().size, (kit::Size { label.width + 22, 26 }));
    EXPECT_EQ(pill->label()->frame().origin, (kit::Point { 11, (26 - label.height) / 2 }));
    EXPECT_EQ(pill->layer()->cornerRadius(), 11);
}

TEST_F(TogetherEndButtonTest, ANewWordResizesThePillAndTheSameWordDoesNot)
{
    pill->setTitle("выйти");
    const double shortWidth = pill->frame().width();
    EXPECT_EQ(pill->frame().width(), pill->label()->frame().width() + 22);
    // Setting the same word again must not add the 22 points of padding a second time.
    pill->setTitle("выйти");
    EXPECT_EQ(pill->frame().width(), shortWidth);
    pill->setTitle("постучаться");
    EXPECT_GT(pill->frame().width(), shortWidth);
    EXPECT_EQ(pill->frame().height(), 26);
    EXPECT_EQ(pill->label()->text(), "постучаться");
}

TEST_F(TogetherEndButtonTest, RisesOnceAndAShownPillOnlyMoves)
{
    // Calling through the base reference checks that the rise also starts for callers that hold
    // just a CardPanel.
    CardPanel& panel = *pill;
    panel.show({ 30, 148 });
    EXPECT_TRUE(pill->isShown());
    EXPECT_EQ(pill->alpha(), 1);
    EXPECT_EQ(pill->frame().origin, (kit::Point { 30, 148 }));
    ASSERT_NE(pill->layer()->animation("rise"), nullptr);
    EXPECT_NE(pill->layer()->animation("fade"), nullptr);
    // 1.5 seconds outlast the rise. Once it is gone, a rise found after the second show() could
    // only be a new one.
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
    // The fill, the word's colour and the hover flag are reset by hide() itself, before the fade
    // has run.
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
    // The pill starts at x 100, so this is its right edge. A release 2.5 points past it still taps
    // and one 4 points past it does not, which with the plain click makes two taps.
    const double right = 100 + pill->frame().width();
    host.mouseDown({ 110, 110 });
    host.mouseUp({ right + 2.5, 110 });
    host.mouseDown({ 110, 110 });
    host.mouseUp({ right + 4, 110 });
    EXPECT_EQ(taps, 2);
}

// The light pixels of a picture of the pill on the dark stage: the word, with the box they lie in.
struct WordInk {
    int count { 0 };
    // The box starts inside out, so the first light pixel sets all four edges. Without one it
    // stays that way and count is 0.
    int x0 { 1 << 20 }, x1 { -1 }, y0 { 1 << 20 }, y1 { -1 };
};

WordInk wordInk(const kit::Image& image)
{
    WordInk ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The stage and the pill's fill have greens of 18/255 and 28/255, about 0.07 and 0.11,
            // so 0.45 keeps the near-white word and drops its faintest edge pixels.
            if (image.colorAt(x, y).green < 0.45)
                continue;
            ++ink.count;
            ink.x0 = std::min(ink.x0, x);
            ink.x1 = std::max(ink.x1, x);
            ink.y0 = std::min(ink.y0, y);
            ink.y1 = std::max(ink.y1, y);
        }
    }
    return ink;
}

// The pill's word is first drawn while the pill rises out of its foot, squeezed to 0.7 of its height;
// once it rests, the window's picture shows the word whole, where a pill that never rose draws it.
TEST_F(TogetherEndButtonTest, EachWordIsDrawnWholeOnceThePillHasRisen)
{
    const kit::Rect viewport { 0, 0, 160, 50 };
    for (double scale : { 1.0, 2.0 }) {
        for (const char* word : { "завершить", "выйти", "зайти", "постучаться" }) {
            SCOPED_TRACE(std::string(word) + " at scale " + std::to_string(scale));
            auto stage = [&](std::shared_ptr<TogetherEndButton> shown) {
                auto view = kit::View::create(viewport);
                view->layer()->setBackgroundColor(kit::Color::fromRGB255(18, 18, 24));
                view->addSubview(shown);
                return view;
            };
            auto rising = TogetherEndButton::create();
            auto risingStage = stage(rising);
            rising->setTitle(word);
            rising->show({ 12, 12 });
            kit::LayerCompositor compositor;
            // The budget reads the test's clock, so what it times follows the steps below and not
            // real time.
            compositor.pictureBudget().setClock([&] { return time.now(); });
            // The rise, and a rest long enough for what the window laid resampled to be drawn again.
            for (int step = 0; step < 180; ++step) {
                // 180 steps of 1/60 second make 3 seconds, with a picture taken before each step.
                compositor.update(*risingStage->layer(), viewport, scale);
                frame(1.0 / 60);
            }
            ASSERT_EQ(rising->layer()->animation("rise"), nullptr);
            compositor.update(*risingStage->layer(), viewport, scale);

            auto still = TogetherEndButton::create();
            auto stillStage = stage(still);
            still->setTitle(word);
            // This pill skips show(): its origin and alpha are set by hand, so no rise touches its
            // picture.
            still->setFrameOrigin({ 12, 12 });
            still->setAlpha(1);
            const WordInk want = wordInk(test::reference(*stillStage->layer(), viewport.size, scale));
            const WordInk got = wordInk(compositor.image());
            // Two pictures without any word would have the same inside-out box and would agree, so
            // the reference must contain ink first.
            ASSERT_GT(want.count, 0);
            EXPECT_NEAR(got.x0, want.x0, 1);
            EXPECT_NEAR(got.x1, want.x1, 1);
            EXPECT_NEAR(got.y0, want.y0, 1);
            EXPECT_NEAR(got.y1, want.y1, 1);
            // A picture the window kept from the rise may lay the word a little softer.
            EXPECT_NEAR(got.count, want.count, want.count / 5);
        }
    }
}

} // namespace
