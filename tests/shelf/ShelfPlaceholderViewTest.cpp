/*
 * Checks the tile first by itself, for size, look and hover fill, and then inside a headless
 * window, for the taps it reports. The standalone tests read the view's layer and parts straight
 * after create(), with no window or layout pass. The window tests count calls of onTap, so they
 * cover the route of a press from the host to the callback. That callback is optional and may be
 * cleared again while the tile is on screen.
 */
#include "shelf/ShelfPlaceholderView.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/SymbolImageView.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/Tokens.h"

#include <gtest/gtest.h>

namespace {

using vidar::ShelfPlaceholderView;
using vidar::Tokens;

TEST(ShelfPlaceholderView, IsAlwaysTheWideTileAtTheGivenOrigin)
{
    // An empty, a smaller and a larger frame: whatever size is asked for, the tile keeps its own
    // 156 by 112 and takes over just the origin.
    const kit::Rect frames[] = { {}, { 78, 142, 10, 10 }, { 5, 6, 400, 300 } };
    for (const auto& frame : frames) {
        SCOPED_TRACE(frame.size.width);
        auto view = ShelfPlaceholderView::create(frame);
        EXPECT_EQ(view->frame(), (kit::Rect { frame.origin, { 156, 112 } }));
    }
}

TEST(ShelfPlaceholderView, LooksLikeAChromeTileWithIconTitleAndHint)
{
    auto view = ShelfPlaceholderView::create();
    const auto& layer = *view->layer();
    EXPECT_EQ(layer.backgroundColor(), Tokens::Chrome::cellFill());
    EXPECT_EQ(layer.cornerRadius(), 24);
    EXPECT_EQ(layer.cornerCurve(), kit::CornerCurve::continuous);
    EXPECT_EQ(layer.borderColor(), Tokens::Chrome::border());
    EXPECT_EQ(layer.borderWidth(), 1);
    EXPECT_EQ(layer.shadowOpacity(), 0.35);
    EXPECT_EQ(layer.shadowRadius(), 5);
    EXPECT_EQ(layer.shadowOffset(), (kit::Size { 0, -2 }));

    EXPECT_TRUE(view->icon()->hasSymbol());
    EXPECT_EQ(view->icon()->tintColor(), kit::Color::fromRGB255(255, 179, 122));
    EXPECT_EQ(view->title()->text(), "добавить друга");
    EXPECT_EQ(view->title()->font(), kit::Font::rounded(14, kit::FontWeight::semibold));
    EXPECT_EQ(view->hint()->text(), "по @нику");
    EXPECT_EQ(view->hint()->textColor(), kit::Color::white(0.5));

    // Laid out around the middle (56): icon above, title and hint below, both full width.
    EXPECT_EQ(view->icon()->frame(), (kit::Rect { 63, 62, 30, 26 }));
    // Height counts upward here, so the title at 42 stands above the hint at 23. Their heights are
    // left unchecked. The icon is centred across: (156 - 30) / 2 = 63.
    EXPECT_EQ(view->title()->frame().origin, (kit::Point { 0, 42 }));
    EXPECT_EQ(view->title()->frame().size.width, 156);
    EXPECT_EQ(view->hint()->frame().origin, (kit::Point { 0, 23 }));
    EXPECT_EQ(view->hint()->frame().size.width, 156);
}

TEST(ShelfPlaceholderView, HoverSwitchesTheFill)
{
    auto view = ShelfPlaceholderView::create();
    view->setHovered(true);
    EXPECT_EQ(view->layer()->backgroundColor(), Tokens::Chrome::cellFillHover());
    view->setHovered(false);
    EXPECT_EQ(view->layer()->backgroundColor(), Tokens::Chrome::cellFill());
}

TEST(ShelfPlaceholderView, EveryReleaseOnTheTileTaps)
{
    kit::HeadlessWindowHost host({ 400, 300 });
    // The zero size is replaced by the tile's own, so it covers x 78 to 234 and y 142 to 254, and
    // the click at (100, 150) lands inside.
    auto view = ShelfPlaceholderView::create({ 78, 142, 0, 0 });
    host.contentView().addSubview(view);
    int taps = 0;
    view->onTap = [&] { ++taps; };

    host.click({ 100, 150 });
    EXPECT_EQ(taps, 1);
    // A press that wanders far, even off the tile, is still a tap when the release reaches it.
    host.mouseDown({ 80, 145 });
    // (300, 20) lies right of and below the tile, so no hit test at the release point could find
    // it.
    host.dragMouse({ 300, 20 });
    host.mouseUp({ 300, 20 });
    EXPECT_EQ(taps, 2);
    // Without a callback a release does nothing.
    view->onTap = nullptr;
    host.click({ 100, 150 });
    EXPECT_EQ(taps, 2);
}

TEST(ShelfPlaceholderView, TheFirstClickIntoAWindowWithoutTheFocusTaps)
{
    // The shelf never takes the keyboard focus: every click on it comes while another program has it;
    // its title and icon are part of the one target.
    kit::HeadlessWindowHost host({ 400, 300 });
    host.panel().setKeyFromDesktop(false);
    auto view = ShelfPlaceholderView::create({ 78, 142, 0, 0 });
    host.contentView().addSubview(view);
    int taps = 0;
    view->onTap = [&] { ++taps; };
    host.click({ 100, 150 });
    EXPECT_EQ(taps, 1);
    // The click points below come from the bounds of the title and the icon, so the layout has to
    // be settled first.
    host.window().layoutIfNeeded();
    for (const kit::View* part : { static_cast<const kit::View*>(view->title().get()),
             static_cast<const kit::View*>(view->icon().get()) }) {
        // With nullptr as the target the centre comes out in the coordinates that host.click
        // takes.
        host.click(part->convertPointToView(part->bounds().center(), nullptr));
    }
    // One tap from the tile plus one from each part: neither the title nor the icon keeps a click
    // for itself.
    EXPECT_EQ(taps, 3);
}

} // namespace
