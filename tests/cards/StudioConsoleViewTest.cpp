/*
 * Checks the narrow console of four cells: layout, hit testing, inbox colours, hover, press and
 * the flash on receiving. A cell's look comes from several inputs at once: inbox light wins over
 * hover and press, and a flash covers the history cell until a delayed settle returns it to what
 * the counts ask for. Clicks go through a helper struct that holds the console in a headless
 * window and records what onSelect reports. Timed tests move the fixture's clock by hand.
 */
#include "cards/StudioConsoleView.h"

#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/Tokens.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

namespace {

using kit::Color;
using vidar::StudioConsoleView;
using vidar::Tokens;
using Cell = StudioConsoleView::Cell;

class StudioConsoleViewTest : public test::AnimationTimeTest { };

TEST(StudioConsoleView, CellsStackFromStatusDownToSettings)
{
    auto console = StudioConsoleView::create();
    EXPECT_EQ(console->frame(), (kit::Rect { 0, 0, 36, 120 }));
    EXPECT_TRUE(console->isInteractiveNow());
    EXPECT_TRUE(console->acceptsFirstMouse({}));
    // Cells of 24 points stand 28 apart, which leaves 4 points between them and 6 at the plate's
    // edges.
    const std::pair<Cell, kit::Rect> cells[] = {
        { Cell::status, { 6, 90, 24, 24 } },
        { Cell::history, { 6, 62, 24, 24 } },
        { Cell::friends, { 6, 34, 24, 24 } },
        { Cell::settings, { 6, 6, 24, 24 } },
    };
    for (const auto& [cell, rect] : cells) {
        SCOPED_TRACE(static_cast<int>(cell));
        EXPECT_EQ(console->backing(cell)->frame(), rect);
        EXPECT_EQ(console->glyph(cell)->frame(), rect);
        EXPECT_EQ(console->glyph(cell)->strokeColor(), Tokens::Chrome::glyphIdle());
        EXPECT_EQ(console->backing(cell)->backgroundColor(), Color::clear());
        // Every glyph stays inside its cell's 5-point inset (round caps aside).
        const kit::Rect drawn = console->glyph(cell)->path()->bounds();
        // Path coordinates are the cell's own, 0 to 24, so a 5-point inset gives 5 to 19; the tiny
        // tolerance absorbs rounding.
        EXPECT_GE(drawn.minX(), 5 - 1e-9);
        EXPECT_LE(drawn.maxX(), 19 + 1e-9);
        EXPECT_GE(drawn.minY(), 5 - 1e-9);
        EXPECT_LE(drawn.maxY(), 19 + 1e-9);
    }
}

// For hits each cell grows by 2 points on every side, which closes the 4-point gaps: status takes
// y 88 to 116, history 60 to 88, friends 32 to 60 and settings 4 to 32. The low edge belongs to
// the cell and the high one does not, so y 88 is status and 87.9 is history.
TEST(StudioConsoleView, CellAtMeetsAtSharedEdgesWithoutOverlap)
{
    auto console = StudioConsoleView::create();
    struct Case {
        kit::Point point;
        std::optional<Cell> cell;
    };
    const Case cases[] = {
        { { 4, 88 }, Cell::status },
        { { 4, 87.9 }, Cell::history },
        { { 3.9, 100 }, std::nullopt },
        { { 31.9, 100 }, Cell::status },
        { { 32, 100 }, std::nullopt },
        { { 18, 115.9 }, Cell::status },
        { { 18, 116 }, std::nullopt },
        { { 18, 60 }, Cell::history },
        { { 18, 32 }, Cell::friends },
        { { 18, 4 }, Cell::settings },
        { { 18, 3.9 }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(console->cell(c.point), c.cell);
    }
}

TEST(StudioConsoleView, InboxColoursFollowTheCounts)
{
    struct Case {
        int unread, actionable, requests;
        std::optional<Color> history, friends;
    };
    const Color warm = Tokens::Chrome::unreadWarm();
    const Color amber = Tokens::Chrome::unreadAmber();
    // History is lit by unread, and actionable merely turns that light from warm to amber; friends
    // depends on requests alone. So 5, 5, 4 lights both in amber.
    const Case cases[] = {
        { 3, 0, 0, warm, std::nullopt },
        { 3, 1, 0, amber, std::nullopt },
        // Nothing unread: no light, whatever the actionable count says.
        { 0, 2, 0, std::nullopt, std::nullopt },
        { 0, 0, 1, std::nullopt, amber },
        { 5, 5, 4, amber, amber },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unread << "/" << c.actionable << "/" << c.requests);
        auto console = StudioConsoleView::create();
        console->setInboxCounts(c.unread, c.actionable, c.requests);
        const std::pair<Cell, std::optional<Color>> lights[]
            = { { Cell::history, c.history }, { Cell::friends, c.friends } };
        for (const auto& [cell, light] : lights) {
            const auto& backing = *console->backing(cell);
            if (light) {
                // One light colour serves three places: thinned to 0.2 in the backing, unthinned
                // in the glyph and the shadow.
                EXPECT_EQ(backing.backgroundColor(), light->withAlpha(0.2));
                EXPECT_EQ(backing.shadowColor(), *light);
                EXPECT_EQ(backing.shadowOpacity(), 0.55);
                EXPECT_EQ(backing.shadowRadius(), 5);
                EXPECT_EQ(console->glyph(cell)->strokeColor(), *light);
            } else {
                EXPECT_EQ(backing.backgroundColor(), Color::clear());
                EXPECT_EQ(backing.shadowOpacity(), 0);
                EXPECT_EQ(console->glyph(cell)->strokeColor(), Tokens::Chrome::glyphIdle());
            }
        }
        // Status and settings never glow.
        EXPECT_EQ(console->backing(Cell::status)->backgroundColor(), Color::clear());
        EXPECT_EQ(console->backing(Cell::settings)->backgroundColor(), Color::clear());
    }
}

TEST(StudioConsoleView, HoverLightsACellUnlessItGlows)
{
    auto console = StudioConsoleView::create();
    console->setInboxCounts(0, 0, 1);

    console->setHovered(Cell::settings);
    EXPECT_EQ(console->backing(Cell::settings)->backgroundColor(), Tokens::Chrome::cellFillHover());
    EXPECT_EQ(console->glyph(Cell::settings)->strokeColor(), Tokens::Chrome::glyphHover());
    console->setHovered(std::nullopt);
    EXPECT_EQ(console->backing(Cell::settings)->backgroundColor(), Color::clear());
    EXPECT_EQ(console->glyph(Cell::settings)->strokeColor(), Tokens::Chrome::glyphIdle());

    // The glowing friends cell ignores the hover look.
    console->setHovered(Cell::friends);
    EXPECT_EQ(
        console->backing(Cell::friends)->backgroundColor(), Tokens::Chrome::unreadAmber().withAlpha(0.2));
    EXPECT_EQ(console->glyph(Cell::friends)->strokeColor(), Tokens::Chrome::unreadAmber());

    // Engagement lights like hover; both on the same cell stay lit until both are cleared.
    console->setEngaged(Cell::status);
    console->setHovered(Cell::status);
    console->setHovered(std::nullopt);
    EXPECT_EQ(console->backing(Cell::status)->backgroundColor(), Tokens::Chrome::cellFillHover());
    console->setEngaged(std::nullopt);
    EXPECT_EQ(console->backing(Cell::status)->backgroundColor(), Color::clear());
}

// Each flash moves the settle to 0.55 seconds after itself. With flashes at 0 and 0.3 it is due at
// 0.85, so at 0.8 the flash colour still stands and 0.05 later it is gone.
TEST_F(StudioConsoleViewTest, ABurstOfFlashesSettlesOnceAfterTheLast)
{
    auto console = StudioConsoleView::create();
    console->setInboxCounts(2, 0, 0);
    // Shown once, so that its changes animate.
    kit::Transaction::flush();
    const auto& backing = *console->backing(Cell::history);
    const Color flash = Tokens::Chrome::receiveSweep().withAlpha(0.24);

    console->receiveGlow();
    EXPECT_EQ(backing.backgroundColor(), flash);
    EXPECT_EQ(backing.shadowOpacity(), 0.65);
    EXPECT_EQ(backing.shadowColor(), Tokens::Chrome::receiveSweep());
    EXPECT_EQ(backing.shadowRadius(), 6);
    ASSERT_NE(backing.animation("backgroundColor"), nullptr);
    EXPECT_DOUBLE_EQ(backing.animation("backgroundColor")->duration, 0.3);

    time.advance(0.3);
    console->receiveGlow();
    // The first flash's settle would have come at 0.55 s: it was postponed.
    time.advance(0.5);
    EXPECT_EQ(backing.backgroundColor(), flash);
    EXPECT_TRUE(console->isSettlePending());
    time.advance(0.05);
    EXPECT_FALSE(console->isSettlePending());
    // The settle goes back to the inbox look, here warm for two unread with none actionable, and
    // not to dark.
    EXPECT_EQ(backing.backgroundColor(), Tokens::Chrome::unreadWarm().withAlpha(0.2));
    EXPECT_EQ(backing.shadowColor(), Tokens::Chrome::unreadWarm());
    EXPECT_EQ(backing.shadowOpacity(), 0.55);
    // Nothing else is left to run.
    EXPECT_EQ(time.queue.pendingCount(), 0u);
}

TEST_F(StudioConsoleViewTest, AFlashWithNothingUnreadSettlesDark)
{
    auto console = StudioConsoleView::create();
    // No counts were set, so the settle finds nothing to light and clears the flash.
    console->receiveGlow();
    time.advance(0.55);
    EXPECT_EQ(console->backing(Cell::history)->backgroundColor(), Color::clear());
    EXPECT_EQ(console->backing(Cell::history)->shadowOpacity(), 0);
}

TEST_F(StudioConsoleViewTest, AConsoleGoneBeforeItsSettleIsLeftAlone)
{
    auto console = StudioConsoleView::create();
    console->receiveGlow();
    // Drops the test's owning pointer while the settle is still due. Whatever is left in the queue
    // must not reach the dead console; getting through the advance, past 0.55, is the whole check,
    // so no expectation follows.
    console.reset();
    time.advance(1);
}

// Holds a console at 100, 40 in a window of 200 by 200 and keeps the selected cells in order.
// onSelect captures this, so the struct must not be copied or moved.
struct Clicks {
    kit::HeadlessWindowHost host { { 200, 200 } };
    std::shared_ptr<StudioConsoleView> console = StudioConsoleView::create();
    std::vector<Cell> selected;

    Clicks()
    {
        console->setFrameOrigin({ 100, 40 });
        host.contentView().addSubview(console);
        console->onSelect = [this](Cell cell) { selected.push_back(cell); };
    }
    kit::Point at(Cell cell) const
    {
        // cellRect is in the console's space, so the console's origin is added: status, centred at
        // 18, 102, is clicked at 118, 142.
        return StudioConsoleView::cellRect(cell).center() + kit::Point { 100, 40 };
    }
};

// The press decides which cell looks pressed, the release which one is selected. The pressed cell
// has to lose its scale and fill even when the button comes up over another.
TEST_F(StudioConsoleViewTest, ReleaseSelectsTheCellUnderItWhicheverWasPressed)
{
    Clicks clicks;
    clicks.host.mouseDown(clicks.at(Cell::history));
    const auto& glyph = *clicks.console->glyph(Cell::history);
    EXPECT_EQ(glyph.affineTransform(), kit::AffineTransform::makeScale(0.9, 0.9));
    EXPECT_EQ(clicks.console->backing(Cell::history)->backgroundColor(), Tokens::Chrome::cellFillPress());

    clicks.host.mouseUp(clicks.at(Cell::friends));
    EXPECT_EQ(clicks.selected, std::vector<Cell> { Cell::friends });
    EXPECT_EQ(glyph.affineTransform(), kit::AffineTransform());
    EXPECT_EQ(clicks.console->backing(Cell::history)->backgroundColor(), Color::clear());
}

TEST_F(StudioConsoleViewTest, ReleaseOutsideEveryCellSelectsNothing)
{
    Clicks clicks;
    clicks.host.mouseDown(clicks.at(Cell::settings));
    // Between the plate's edge and the grown cell squares.
    clicks.host.mouseUp({ 100 + 2, 40 + 60 });
    // Local x 2 is on the 36-point plate but left of the hit area, which starts at 4. The pressed
    // glyph still has to return to full size.
    EXPECT_TRUE(clicks.selected.empty());
    EXPECT_EQ(clicks.console->glyph(Cell::settings)->affineTransform(), kit::AffineTransform());
}

TEST_F(StudioConsoleViewTest, PressKeepsTheInboxColourOfAGlowingCell)
{
    Clicks clicks;
    // One unread and actionable, so history glows amber. The press fill must not hide that light,
    // while the click still selects.
    clicks.console->setInboxCounts(1, 1, 0);
    clicks.host.mouseDown(clicks.at(Cell::history));
    EXPECT_EQ(clicks.console->backing(Cell::history)->backgroundColor(),
        Tokens::Chrome::unreadAmber().withAlpha(0.2));
    clicks.host.mouseUp(clicks.at(Cell::history));
    EXPECT_EQ(clicks.selected, std::vector<Cell> { Cell::history });
}

TEST_F(StudioConsoleViewTest, PointsAreReadWhereTheConsoleIsDrawnWhileItSlides)
{
    Clicks clicks;
    kit::Transaction::flush();
    kit::ViewAnimationGroup::run(0.28, kit::TimingFunction::linear(), [&] {
        clicks.console->setFrameOrigin({ 130, 40 });
    });
    // The moment is passed in and the clock itself stays put, so the later evaluate at + 1 also
    // counts from the start of the slide, well past its 0.28 seconds.
    kit::AnimationEngine::shared().evaluate(time.now() + 0.14);
    // Half-way the console is drawn at x 115, not at its final 130.
    EXPECT_NEAR(clicks.console->localPoint({ 125, 50 }).x, 10, 1e-6);
    EXPECT_NEAR(clicks.console->localPoint({ 125, 50 }).y, 10, 1e-6);
    kit::AnimationEngine::shared().evaluate(time.now() + 1);
    // The slide is over, so the final origin applies: 135 - 130 = 5.
    EXPECT_NEAR(clicks.console->localPoint({ 135, 50 }).x, 5, 1e-6);
}

} // namespace
