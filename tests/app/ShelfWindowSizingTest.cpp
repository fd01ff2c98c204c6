#include "app/ShelfWindowSizing.h"

#include "kit/CurrentInput.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessInputState.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessScreens.h"
#include "rig/MiniStripView.h"
#include "shelf/ShelfGeometry.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfSceneFixture.h"

namespace shelf_window_sizing_test {

using vidar::ShelfGeometry;
using Extent = vidar::ShelfSceneView::OverlayExtent;

const kit::Rect kScreen { 0, 0, 1920, 1080 };

class ShelfWindowSizingTest : public test::ShelfSceneTest {
protected:
    void build(int64_t cardCount, vidar::AppSettings settings = {})
    {
        kit::CurrentInput::setSource(&input);
        shelf = vidar::ShelfPanel::create(
            cardCount,
            [](const kit::Rect& frame) {
                auto panel = std::make_unique<kit::HeadlessPanel>(frame);
                panel->setScreen(kit::Screen {
                    .name = "A", .frame = kScreen, .visibleFrame = kScreen, .displayUUID = std::nullopt });
                return panel;
            },
            &screens);
        scene = makeScene(cardCount, settings);
        shelf->contentView().addSubview(scene);
        shelf->window().setFrame({ { 400, 300 }, ShelfGeometry::fullPanelSize(cardCount) });
        scene->setFrame(shelf->contentView().bounds());
        sizing = std::make_unique<vidar::ShelfWindowSizing>(*shelf, *scene);
    }
    ~ShelfWindowSizingTest() override { kit::CurrentInput::setSource(nullptr); }

    kit::Rect frame() const { return shelf->window().frame(); }
    // Steps the window's resize at 60 frames a second until it ends; the frames it passed through.
    std::vector<kit::Rect> runResize()
    {
        std::vector<kit::Rect> frames;
        for (int step = 0; step < 600 && sizing->animation()->isRunning(); ++step) {
            sizing->animation()->advance(1.0 / 60);
            frames.push_back(frame());
            EXPECT_EQ(scene->frame(), shelf->contentView().bounds());
        }
        EXPECT_FALSE(sizing->animation()->isRunning());
        return frames;
    }

    kit::HeadlessInputState input;
    kit::HeadlessScreens screens { { kit::Screen {
        .name = "A", .frame = kScreen, .visibleFrame = kScreen, .displayUUID = std::nullopt } } };
    std::unique_ptr<vidar::ShelfPanel> shelf;
    std::shared_ptr<vidar::ShelfSceneView> scene;
    std::unique_ptr<vidar::ShelfWindowSizing> sizing;
};

TEST_F(ShelfWindowSizingTest, CompactSizes)
{
    struct Case {
        int64_t n;
        kit::Size size;
    };
    for (const auto& c : { Case { 5, { 430, 168 } }, Case { 1, { 206, 168 } }, Case { 0, { 162, 168 } } }) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(ShelfGeometry::compactPanelSize(c.n), c.size);
    }
}

TEST_F(ShelfWindowSizingTest, OverlayGrowthAndItsUndo)
{
    build(5);
    const kit::Rect plain = frame();
    const double base = plain.size.height;

    // 10 points below the shelf: 14 points of drop, the window's bottom edge moves down by them. A top
    // that keeps its 12 points of margin under the full height does not grow the window upwards.
    sizing->applyOverlayPanel(Extent { .bottom = -10, .top = base - 12 });
    EXPECT_EQ(sizing->overlayGrowth(), (vidar::OverlayWindowGrowth { .drop = 14, .rise = 0 }));
    EXPECT_EQ(frame(), (kit::Rect { plain.origin.x, plain.origin.y - 14, plain.size.width, base + 14 }));
    EXPECT_EQ(shelf->contentBottomInset(), 14);
    EXPECT_EQ(scene->frame(), (kit::Rect { 0, 14, plain.size.width, base }));

    // Reaching above: rise by top + 12 - base; the same report again changes nothing.
    sizing->applyOverlayPanel(Extent { .bottom = 10, .top = base + 8 });
    EXPECT_EQ(sizing->overlayGrowth(), (vidar::OverlayWindowGrowth { .drop = 0, .rise = 20 }));
    EXPECT_EQ(frame(), (kit::Rect { plain.origin.x, plain.origin.y, plain.size.width, base + 20 }));
    sizing->applyOverlayPanel(Extent { .bottom = 10, .top = base + 8 });
    EXPECT_EQ(frame(), (kit::Rect { plain.origin.x, plain.origin.y, plain.size.width, base + 20 }));

    // No extent: back to the plain frame, the shelf view fills the content, no bottom inset.
    sizing->applyOverlayPanel(Extent { .bottom = -30, .top = 0 });
    sizing->applyOverlayPanel(std::nullopt);
    EXPECT_EQ(sizing->overlayGrowth(), vidar::OverlayWindowGrowth::none());
    EXPECT_EQ(frame(), plain);
    EXPECT_EQ(shelf->contentBottomInset(), 0);
    EXPECT_EQ(scene->frame(), shelf->contentView().bounds());
}

TEST_F(ShelfWindowSizingTest, CompactTakesTheGrowthOutFirstAndKeepsTheCorner)
{
    build(5);
    const kit::Rect plain = frame();
    sizing->applyOverlayPanel(Extent { .bottom = -20, .top = 0 });
    sizing->applyCompactPanel(true, true);
    EXPECT_EQ(sizing->overlayGrowth(), vidar::OverlayWindowGrowth::none());
    runResize();
    EXPECT_EQ(frame(), (kit::Rect { plain.origin, { 430, 168 } }));
    EXPECT_EQ(scene->frame(), shelf->contentView().bounds());
    sizing->applyCompactPanel(false, true);
    runResize();
    EXPECT_EQ(frame(), plain);
}

TEST_F(ShelfWindowSizingTest, TheCompactSwitchResizesTheWindowOverAShortTime)
{
    build(5);
    const kit::Rect plain = frame();
    const kit::Rect compact { plain.origin, { 430, 168 } };
    struct Case {
        const char* name;
        bool compact;
        kit::Rect from;
        kit::Rect to;
    };
    for (const auto& c :
        { Case { "into compact", true, plain, compact }, Case { "out of it", false, compact, plain } }) {
        SCOPED_TRACE(c.name);
        sizing->applyCompactPanel(c.compact, true);
        // Nothing jumps: the window still has its old frame until the clock steps it.
        EXPECT_EQ(frame(), c.from);
        const auto frames = runResize();
        ASSERT_FALSE(frames.empty());
        // 562 points narrower or wider: half a second at the desktop's pace, 30 steps at 60 a second
        // (one more where the steps add up to a hair less).
        EXPECT_GE(frames.size(), 30u);
        EXPECT_LE(frames.size(), 31u);
        EXPECT_EQ(frames.back(), c.to);
        // The first step moves a little, not all the way.
        EXPECT_NE(frames.front().size, c.from.size);
        EXPECT_NE(frames.front().size, c.to.size);
        for (size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            // The bottom-left corner stays; the size moves one way only, between the two ends.
            EXPECT_EQ(frames[i].origin, plain.origin);
            EXPECT_GE(frames[i].width(), std::min(c.from.width(), c.to.width()));
            EXPECT_LE(frames[i].width(), std::max(c.from.width(), c.to.width()));
            if (i > 0) {
                const kit::Size smaller = c.compact ? frames[i].size : frames[i - 1].size;
                const kit::Size larger = c.compact ? frames[i - 1].size : frames[i].size;
                EXPECT_LE(smaller.width, larger.width);
                EXPECT_LE(smaller.height, larger.height);
            }
        }
    }

    // Unanimated, the window jumps; a report of the overlays during a resize lands on its end first.
    sizing->applyCompactPanel(true, false);
    EXPECT_EQ(frame(), compact);
    EXPECT_FALSE(sizing->animation()->isRunning());
    sizing->applyCompactPanel(false, true);
    sizing->animation()->advance(0.1);
    scene->setCompactMode(false);
    sizing->applyOverlayPanel(Extent { .bottom = -10, .top = 0 });
    EXPECT_FALSE(sizing->animation()->isRunning());
    EXPECT_EQ(frame(),
        (kit::Rect { plain.origin.x, plain.origin.y - 14, plain.size.width, plain.size.height + 14 }));
}

// The scene reports its overlays whenever a note or popover comes or goes, also while the window
// resizes; a report that changes no growth must not cut the resize short.
TEST_F(ShelfWindowSizingTest, AReportThatChangesNoGrowthLeavesTheResizeRunning)
{
    build(5);
    const kit::Rect plain = frame();
    const kit::Rect compact { plain.origin, { 430, 168 } };
    struct Case {
        const char* name;
        bool compact;
        std::optional<Extent> report;
        kit::Rect to;
    };
    for (const auto& c :
        { Case { "into compact, overlays below", true, Extent { .bottom = -40, .top = 0 }, compact },
            Case { "out of it, nothing shown", false, std::nullopt, plain } }) {
        SCOPED_TRACE(c.name);
        scene->setCompactMode(c.compact);
        sizing->applyCompactPanel(c.compact, true);
        sizing->animation()->advance(0.1);
        const kit::Rect midway = frame();
        sizing->applyOverlayPanel(c.report);
        EXPECT_TRUE(sizing->animation()->isRunning());
        EXPECT_EQ(frame(), midway);
        EXPECT_GT(runResize().size(), 3u);
        EXPECT_EQ(frame(), c.to);
    }
}

TEST_F(ShelfWindowSizingTest, TheScenesCompactSwitchSizesTheWindowThroughItsCallback)
{
    build(5);
    scene->onCompactChanged = [this](bool compact) { sizing->applyCompactPanel(compact, true); };
    const kit::Rect plain = frame();
    const double rightInset = shelf->contentRightInset();

    scene->setCompactMode(true);
    runResize();
    EXPECT_EQ(frame(), (kit::Rect { plain.origin, { 430, 168 } }));
    EXPECT_EQ(shelf->contentLeftInset(), 24);
    EXPECT_EQ(shelf->contentRightInset(), 24);
    EXPECT_EQ(scene->frame(), shelf->contentView().bounds());
    EXPECT_EQ(scene->panels().miniStrip->frame(), scene->bounds());

    scene->setCompactMode(false);
    runResize();
    EXPECT_EQ(frame(), plain);
    EXPECT_EQ(shelf->contentLeftInset(), 78);
    EXPECT_EQ(shelf->contentRightInset(), rightInset);
    EXPECT_EQ(scene->frame(), shelf->contentView().bounds());
}

TEST_F(ShelfWindowSizingTest, CompactShelfNeverGrows)
{
    vidar::AppSettings compact;
    compact.compact = true;
    build(5, compact);
    const kit::Rect plain = frame();
    sizing->applyOverlayPanel(Extent { .bottom = -40, .top = 900 });
    EXPECT_EQ(sizing->overlayGrowth(), vidar::OverlayWindowGrowth::none());
    EXPECT_EQ(frame(), plain);
}

} // namespace shelf_window_sizing_test
