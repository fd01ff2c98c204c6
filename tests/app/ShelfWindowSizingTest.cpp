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

namespace {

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
    EXPECT_EQ(frame(), (kit::Rect { plain.origin, { 430, 168 } }));
    EXPECT_EQ(scene->frame(), shelf->contentView().bounds());
    sizing->applyCompactPanel(false, true);
    EXPECT_EQ(frame(), plain);
}

TEST_F(ShelfWindowSizingTest, TheScenesCompactSwitchSizesTheWindowThroughItsCallback)
{
    build(5);
    scene->onCompactChanged = [this](bool compact) { sizing->applyCompactPanel(compact, true); };
    const kit::Rect plain = frame();
    const double rightInset = shelf->contentRightInset();

    scene->setCompactMode(true);
    EXPECT_EQ(frame(), (kit::Rect { plain.origin, { 430, 168 } }));
    EXPECT_EQ(shelf->contentLeftInset(), 24);
    EXPECT_EQ(shelf->contentRightInset(), 24);
    EXPECT_EQ(scene->frame(), shelf->contentView().bounds());
    EXPECT_EQ(scene->miniStrip->frame(), scene->bounds());

    scene->setCompactMode(false);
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

} // namespace
