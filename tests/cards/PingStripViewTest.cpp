/*
 * Checks the popup strip of reaction and gesture buttons: how configure lays it out, how show and
 * hide animate it, and how the mouse reaches its callbacks. configure builds the buttons and sets
 * the size, show places and reveals the strip, and clicks then come back through onPing, onGesture
 * and onClose. Layout tests are plain ones; those that read running animations or drive the mouse
 * use the fixture derived from AnimationTimeTest. Coordinates grow upwards, so the row with the
 * larger y is the top one.
 */
#include "cards/PingStripView.h"

#include "cards/ReactionButton.h"
#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "rig/CloseGlyphButton.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

namespace ping_strip_view_test {

using vidar::PingGesture;
using vidar::PingStripView;
using vidar::Reaction;
using vidar::ReactionButton;

// googletest does not allow TEST and TEST_F in one suite, so the tests on the fixture need a suite
// name of their own beside PingStripView.
class PingStripViewTest : public test::AnimationTimeTest { };

std::vector<Reaction> reactions(size_t count)
{
    std::vector<Reaction> list;
    for (size_t i = 0; i < count; ++i)
        list.emplace_back("🔥", "огонь");
    return list;
}

std::vector<PingGesture> allGestures()
{
    auto cases = PingGesture::allCases();
    return { cases.begin(), cases.end() };
}

// How many reaction buttons stand in each row, top row first.
std::vector<size_t> rowSizes(const PingStripView& strip)
{
    std::vector<size_t> sizes;
    // No button sits below zero, so the first one always opens a row and sizes.back() never meets
    // an empty list. The count relies on the buttons being listed row by row.
    double lastY = -1;
    for (const auto& button : strip.buttons()) {
        if (button->frame().minY() != lastY) {
            sizes.push_back(0);
            lastY = button->frame().minY();
        }
        ++sizes.back();
    }
    return sizes;
}

TEST(PingStripView, ReactionsFillOneRowUpToEightThenExactlyTwo)
{
    struct Case {
        size_t reactions;
        std::vector<size_t> rows;
    };
    // Up to eight share one row. Above that the upper row takes the larger half: nine gives 5 and
    // 4, seventeen gives 9 and 8. Eighteen still makes two rows, each longer than eight.
    const Case cases[] = {
        { 8, { 8 } },
        { 9, { 5, 4 } },
        { 16, { 8, 8 } },
        { 17, { 9, 8 } },
        { 18, { 9, 9 } },
        { 1, { 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reactions);
        auto strip = PingStripView::create();
        strip->configure(reactions(c.reactions), {}, allGestures());
        EXPECT_EQ(rowSizes(*strip), c.rows);
        EXPECT_EQ(strip->rowCount(), static_cast<int>(c.rows.size()));
        // The first row is at the top, 48 points above the second.
        EXPECT_EQ(strip->buttons().front()->frame().minY(), 4 + 48.0 * (c.rows.size() - 1));
        EXPECT_EQ(strip->buttons().back()->frame().minY(), 4);
    }
}

TEST(PingStripView, ContextualReactionsFollowTheBase)
{
    auto strip = PingStripView::create();
    strip->configure({ Reaction("👍", "класс") }, { Reaction("🌙", "спокойной") }, {});
    ASSERT_EQ(strip->buttons().size(), 2u);
    EXPECT_EQ(strip->buttons()[0]->reaction().emoji, "👍");
    EXPECT_EQ(strip->buttons()[1]->reaction().emoji, "🌙");
    EXPECT_TRUE(strip->gestureButtons().empty());
}

TEST(PingStripView, HeightsAndTheHeader)
{
    struct Case {
        size_t reactions;
        bool gestures;
        double height;
    };
    // Each height is 48 a row, plus 8 and 26, plus 38 if there are gestures: sixteen reactions
    // with gestures give 96 + 34 + 38 = 168. With no reactions one row is still counted, 48 + 34 =
    // 82.
    const Case cases[] = {
        { 16, true, 48 * 2 + 8 + 26 + 38 },
        { 16, false, 130 },
        { 3, true, 48 + 8 + 26 + 38 },
        { 0, false, 82 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reactions << (c.gestures ? " with gestures" : ""));
        auto strip = PingStripView::create();
        strip->configure(
            reactions(c.reactions), {}, c.gestures ? allGestures() : std::vector<PingGesture> {});
        const kit::Rect frame = strip->frame();
        EXPECT_EQ(frame.height(), c.height);
        // Title and close glyph hang from the top edge, so they are measured from the height: at
        // 168 the title stands at y 148 and the glyph at y 140.
        EXPECT_EQ(strip->title()->frame().origin, (kit::Point { 13, c.height - 20 }));
        EXPECT_EQ(strip->closeButton()->frame().origin, (kit::Point { frame.width() - 33, c.height - 28 }));
        if (c.gestures) {
            EXPECT_EQ(strip->gestureButtons().size(), 7u);
            // Gestures sit above the reaction rows, at y 55 over one row and y 103 over two.
            EXPECT_EQ(strip->gestureButtons().front()->frame().minY(), 48.0 * strip->rowCount() + 7);
        }
    }
}

TEST(PingStripView, NeverNarrowerThan132AndEmptyStillHasARow)
{
    auto strip = PingStripView::create();
    EXPECT_EQ(strip->frame().size, (kit::Size { 100, 104 }));
    strip->configure({}, {}, {});
    EXPECT_EQ(strip->frame().size, (kit::Size { 132, 82 }));
    EXPECT_EQ(strip->rowCount(), 1);
    strip->configure({ Reaction("👍", "да") }, {}, {});
    EXPECT_EQ(strip->frame().width(), 132);
    // Sixteen reactions are wider than that: eight buttons of at least 44 with 2-point gaps.
    strip->configure(reactions(16), {}, {});
    double row = 0;
    for (size_t i = 0; i < 8; ++i)
        row += strip->buttons()[i]->frame().width();
    // Seven gaps of 2 lie between eight buttons, with 8 points of margin on either side. At the
    // smallest button width this is 352 + 14 + 16 = 382, well over 132.
    EXPECT_DOUBLE_EQ(strip->frame().width(), row + 7 * 2 + 16);
    // Rows are centred.
    EXPECT_DOUBLE_EQ(strip->buttons()[0]->frame().minX(), 8);
}

TEST(PingStripView, ButtonsHaveTheirTwoSizes)
{
    auto normal = ReactionButton::create(Reaction("😂", "ха"), std::nullopt, false);
    EXPECT_EQ(normal->frame().size, (kit::Size { 44, 48 }));
    EXPECT_EQ(normal->textLabel()->superview(), normal.get());
    EXPECT_EQ(normal->emojiLabel()->frame().minY(), 22);
    EXPECT_EQ(normal->textLabel()->frame().minY(), 5);
    auto wide = ReactionButton::create(Reaction("🤝", "поддерживаю полностью"), std::nullopt, false);
    EXPECT_DOUBLE_EQ(wide->frame().width(), wide->textLabel()->frame().width() + 10);

    // In the compact size the text leaves the view tree and becomes the tooltip, and the emoji
    // moves to the middle of the 32-point square.
    auto compact = ReactionButton::create(Reaction("👋", "привет"), PingGesture::wave, true);
    EXPECT_EQ(compact->frame().size, (kit::Size { 32, 32 }));
    EXPECT_EQ(compact->textLabel()->superview(), nullptr);
    EXPECT_EQ(compact->toolTip(), "привет");
    EXPECT_NEAR(compact->emojiLabel()->frame().midX(), 16, 1e-9);
    EXPECT_NEAR(compact->emojiLabel()->frame().midY(), 16, 1e-9);
}

TEST(PingStripView, ConfiguringTwiceKeepsOnlyTheSecondSet)
{
    auto strip = PingStripView::create();
    strip->configure(reactions(10), {}, allGestures());
    // A copy of the pointer keeps the old button alive after the strip drops it, so its superview
    // can still be asked.
    auto first = strip->buttons().front();
    strip->configure(reactions(3), {}, {});
    EXPECT_EQ(first->superview(), nullptr);
    size_t reactionViews = 0;
    for (const auto& view : strip->subviews())
        reactionViews += dynamic_cast<ReactionButton*>(view.get()) ? 1 : 0;
    EXPECT_EQ(reactionViews, 3u);
}

TEST(PingStripView, WithNoAnimationEngineTheReactionsSimplyShow)
{
    ASSERT_EQ(kit::AnimationEngine::installed(), nullptr);
    auto strip = PingStripView::create();
    strip->configure(reactions(4), {}, allGestures());
    strip->show({ 40, 60 });
    EXPECT_TRUE(strip->isShown());
    // A pop held clear before its start would leave the buttons invisible with no engine to run
    // it.
    for (const auto& button : strip->buttons()) {
        EXPECT_EQ(button->layer()->animation("pop"), nullptr);
        EXPECT_EQ(button->layer()->presentedOpacity(), 1);
    }
}

TEST_F(PingStripViewTest, ShowPopsTheReactionsInOneAfterAnother)
{
    auto strip = PingStripView::create();
    strip->configure(reactions(4), {}, allGestures());
    kit::Transaction::flush();
    const double now = kit::AnimationEngine::currentTime();
    strip->show({ 40, 60 });
    EXPECT_TRUE(strip->isShown());
    EXPECT_EQ(strip->alpha(), 1);
    EXPECT_EQ(strip->layer()->anchorPoint(), (kit::Point { 0.5, 0.2 }));
    const auto* reveal = dynamic_cast<const kit::SpringAnimation*>(strip->layer()->animation("reveal"));
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(reveal->damping, 16);
    EXPECT_EQ(reveal->stiffness, 420);
    ASSERT_NE(strip->layer()->animation("fade"), nullptr);

    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto& layer = *strip->buttons()[i]->layer();
        const auto* pop = dynamic_cast<const kit::SpringAnimation*>(layer.animation("pop"));
        ASSERT_NE(pop, nullptr);
        // Button i starts 0.05 + 0.032 * i seconds after show, so the four begin at 0.05, 0.082,
        // 0.114 and 0.146.
        EXPECT_NEAR(*pop->beginTime, now + 0.05 + 0.032 * i, 1e-9);
        // Without the backwards fill a button would stand in full view until its turn came, then
        // jump back to the start of its pop.
        EXPECT_EQ(pop->fillMode, kit::FillMode::backwards);
        EXPECT_EQ(pop->damping, 13);
        EXPECT_EQ(pop->stiffness, 480);
        EXPECT_EQ(pop->mass, 0.8);
        const auto* fade = layer.animation("fade");
        ASSERT_NE(fade, nullptr);
        EXPECT_NEAR(*fade->beginTime, now + 0.05 + 0.032 * i, 1e-9);
    }
    // Before its turn the last reaction is held clear.
    kit::AnimationEngine::shared().evaluate(now + 0.1);
    // Its start at 0.146 is still ahead of 0.1. The gesture buttons take no part in the sequence.
    EXPECT_EQ(strip->buttons()[3]->layer()->presentedOpacity(), 0);
    EXPECT_FALSE(strip->gestureButtons()[0]->layer()->hasAnimations());

    // Shown already: it moves, nothing replays.
    for (const auto& button : strip->buttons())
        button->layer()->removeAllAnimations();
    strip->layer()->removeAllAnimations();
    strip->show({ 90, 60 });
    EXPECT_EQ(strip->frame().origin, (kit::Point { 90, 60 }));
    EXPECT_FALSE(strip->layer()->hasAnimations());
    EXPECT_FALSE(strip->buttons()[0]->layer()->hasAnimations());
}

// A strip of three reactions and all gestures, already shown in a 400 by 300 window, with each
// callback recorded. The callbacks capture this, so the struct has to stay where it was built.
// Each test case makes a new one and so starts from empty records.
struct Window {
    kit::HeadlessWindowHost host { { 400, 300 } };
    std::shared_ptr<PingStripView> strip = PingStripView::create();
    std::vector<std::string> pings;
    std::vector<PingGesture> gestures;
    int closes = 0;

    Window()
    {
        host.contentView().addSubview(strip);
        strip->configure(reactions(3), {}, allGestures());
        strip->show({ 50, 50 });
        strip->onPing = [this](const std::string& emoji) { pings.push_back(emoji); };
        strip->onGesture = [this](PingGesture gesture) { gestures.push_back(gesture); };
        strip->onClose = [this] { ++closes; };
    }
    // Matches the origin given to show; the two have to change together.
    kit::Point inWindow(kit::Point local) const { return local + kit::Point { 50, 50 }; }
};

// The slack reaches 4 points past the left edge and includes its end: a release at exactly 4
// counts, one at 5 does not. Until the release the button is held at a scale of 0.88.
TEST_F(PingStripViewTest, ReleaseTapsWithinFourPoints)
{
    struct Case {
        double beyondLeftEdge;
        bool taps;
    };
    const Case cases[] = { { 0, true }, { 4, true }, { 5, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.beyondLeftEdge);
        Window window;
        const kit::Rect frame = window.strip->buttons()[0]->frame();
        window.host.mouseDown(window.inWindow(frame.center()));
        EXPECT_DOUBLE_EQ(window.strip->buttons()[0]->layer()->transform().m11, 0.88);
        window.host.mouseUp(window.inWindow({ frame.minX() - c.beyondLeftEdge, frame.midY() }));
        EXPECT_EQ(window.pings.size(), c.taps ? 1u : 0u);
    }
}

TEST_F(PingStripViewTest, GesturesAndTheCloseGlyphReport)
{
    Window window;
    window.host.click(window.inWindow(window.strip->gestureButtons()[2]->frame().center()));
    EXPECT_EQ(window.gestures, std::vector<PingGesture> { PingGesture::peace });
    window.host.click(window.inWindow(window.strip->closeButton()->frame().center()));
    EXPECT_EQ(window.closes, 1);
    // The popup does not close itself.
    EXPECT_TRUE(window.strip->isShown());
}

TEST_F(PingStripViewTest, HoverSwellsAReactionAndHideTakesItAway)
{
    Window window;
    const auto& reaction = *window.strip->buttons()[1];
    window.host.moveMouse(window.inWindow(reaction.frame().center()));
    ASSERT_TRUE(reaction.isHovered());
    // The transform already holds its final value while the animation plays, so it is read without
    // advancing the clock.
    EXPECT_DOUBLE_EQ(reaction.layer()->transform().m11, 1.14);
    EXPECT_EQ(reaction.textLabel()->textColor(), kit::Color::white(0.92));
    const auto* scale = dynamic_cast<const kit::BasicAnimation*>(reaction.layer()->animation("scale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_DOUBLE_EQ(scale->duration, 0.13);
    EXPECT_EQ(scale->timingFunction, kit::TimingFunction::easeOut());

    window.strip->hide();
    // The mouse has not moved, so hide itself must end the hover; otherwise the reaction would
    // still be swollen at the next show.
    EXPECT_FALSE(reaction.isHovered());
    EXPECT_DOUBLE_EQ(reaction.layer()->transform().m11, 1.0);
    EXPECT_EQ(reaction.textLabel()->textColor(), kit::Color::white(0.55));
    EXPECT_EQ(window.strip->alpha(), 0);

    // A hovered gesture keeps its hover through the hide.
    window.strip->show({ 50, 50 });
    const auto& gesture = *window.strip->gestureButtons()[0];
    window.host.moveMouse(window.inWindow(gesture.frame().center()));
    ASSERT_TRUE(gesture.isHovered());
    window.strip->hide();
    EXPECT_TRUE(gesture.isHovered());
}

// Right of the glyph the reach stops just short of 4 points: 3 is found, 4 is not. On the left of
// a reaction, in the release test, exactly 4 still counts.
TEST(PingStripView, ButtonAtFindsTheCloseGlyphWithinFourPoints)
{
    auto strip = PingStripView::create();
    strip->configure(reactions(16), {}, allGestures());
    const kit::Rect close = strip->closeButton()->frame();
    EXPECT_EQ(strip->button({ close.maxX() + 3, close.midY() }), strip->closeButton().get());
    EXPECT_EQ(strip->button({ close.midX(), close.minY() - 3.9 }), strip->closeButton().get());
    EXPECT_EQ(strip->button({ close.maxX() + 4, close.midY() }), nullptr);
    EXPECT_EQ(strip->button(strip->buttons()[9]->frame().center()), strip->buttons()[9].get());
    EXPECT_EQ(strip->button(strip->gestureButtons()[6]->frame().center()), strip->gestureButtons()[6].get());
    EXPECT_EQ(strip->button({ 1, 1 }), nullptr);
}

} // namespace ping_strip_view_test
