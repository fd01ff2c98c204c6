#include "DesktopFixture.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/X11Capture.h"
#include "support/CompositorSupport.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>

namespace {

// The window's pixels as the server holds them, against a fresh drawing of the same tree: the panel
// puts what it repainted straight from a back buffer it shares with the server, so any rectangle put
// at the wrong place, from the wrong rows or before it was finished shows here.
class GtkPanelPresentTest : public test::DesktopTest {
protected:
    static constexpr kit::Rect kFrame { 400, 300, 200, 100 };

    void checkWindowShowsTheTree(kit::GtkPanel& panel, const kit::Layer& root, const std::string& what)
    {
        checkWindowShowsTheTree(panel, root, kFrame, what);
    }

    // The tree as it shows over a white window below: where it draws nothing the window is not there.
    static kit::Image overWhite(kit::Image image)
    {
        uint32_t* pixels = image.pixels();
        for (size_t i = 0; i < static_cast<size_t>(image.width()) * static_cast<size_t>(image.height());
             ++i) {
            const uint32_t rest = 255 - (pixels[i] >> 24);
            uint32_t out = 0xff000000u;
            for (int shift = 0; shift < 24; shift += 8)
                out |= std::min<uint32_t>((pixels[i] >> shift & 0xff) + rest, 255) << shift;
            pixels[i] = out;
        }
        return image;
    }

    void checkWindowShowsTheTree(
        kit::GtkPanel& panel, const kit::Layer& root, const kit::Rect& frame, const std::string& what)
    {
        SCOPED_TRACE(what);
        // Settled: nothing is held a fraction of a pixel off its place any more.
        ASSERT_TRUE(waitUntilQuiet());
        ASSERT_FALSE(panel.isSettling());
        const int top = rootHeight() - static_cast<int>(frame.maxY());
        auto shot = captureShown(panel,
            kit::PixelRect { static_cast<int>(frame.minX()), top, static_cast<int>(frame.width()),
                static_cast<int>(frame.height()) });
        ASSERT_TRUE(shot.has_value()) << shot.error();
        test::expectSamePicture(m_whiteBelow ? overWhite(test::reference(root, frame.size, 1))
                                             : test::reference(root, frame.size, 1),
            *shot, what);
    }

    // Makes a change without animation and waits until the window has been drawn after it.
    void change(kit::GtkPanel& panel, const std::function<void()>& apply)
    {
        const uint64_t before = panel.renderCount();
        {
            kit::Transaction transaction;
            kit::Transaction::setDisableActions(true);
            apply();
        }
        ASSERT_TRUE(runUntil([&] { return panel.renderCount() > before; }));
    }

    bool m_whiteBelow { false };
};

TEST_F(GtkPanelPresentTest, TheWindowShowsTheExactDrawingThroughMovesFadesAndNewColours)
{
    kit::GtkPanel panel(*desktop, kFrame);
    const kit::Color backdrop = kit::Color::fromHex(0x204060);
    panel.setOpaqueFallbackColor(backdrop);
    auto root = kit::Layer::create();
    // The reference is drawn on nothing: the root's own colour stands for the panel's backdrop.
    root->setBackgroundColor(backdrop);
    auto card = kit::Layer::create();
    card->setBackgroundColor(kit::Color::fromHex(0xf4e2c8));
    card->setBorderColor(kit::Color::fromHex(0x5a3d2b));
    card->setBorderWidth(1.5);
    card->setCornerRadius(9);
    card->setFrame({ 14, 12, 70, 60 });
    root->addSublayer(card);
    auto ball = kit::ShapeLayer::create();
    ball->setPath(kit::Path::ellipse({ 0, 0, 34, 22 }));
    ball->setFillColor(kit::Color::fromHex(0xd04a6a));
    ball->setStrokeColor(kit::Color::fromHex(0x301020));
    ball->setLineWidth(2);
    ball->setBounds({ 0, 0, 34, 22 });
    ball->setPosition({ 120, 50 });
    root->addSublayer(ball);
    panel.setRootLayer(root);
    panel.orderFront();
    ASSERT_TRUE(runUntil([&] { return panel.isOnScreen() && panel.renderCount() > 0; }));
    ASSERT_FALSE(panel.isSeeThrough()) << "this check expects no compositor, as under Xvfb";
    EXPECT_TRUE(panel.presentsFromSharedMemory()) << "Xvfb offers MIT-SHM to a local client";
    checkWindowShowsTheTree(panel, *root, "first frame");

    // Each step repaints two small regions. Whole-pixel moves composite kept pictures without
    // resampling them, so the window must match the fresh drawing everywhere but in rounding.
    for (int step = 1; step <= 6; ++step) {
        change(panel, [&] { ball->setPosition(ball->position() + kit::Point { 7, -3 }); });
        change(panel, [&] { card->setPosition(card->position() + kit::Point { 1, step % 2 ? 1.0 : -1.0 }); });
    }
    checkWindowShowsTheTree(panel, *root, "after moves");
    change(panel, [&] { card->setOpacity(0.6); });
    checkWindowShowsTheTree(panel, *root, "faded");
    change(panel, [&] { card->setBackgroundColor(kit::Color::fromHex(0x88c0a0)); });
    checkWindowShowsTheTree(panel, *root, "new colour");

    // Shown again after being ordered out, the panel paints everything afresh into a new buffer.
    panel.orderOut();
    ASSERT_TRUE(runUntil([&] { return !panel.isOnScreen(); }));
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        ball->setPosition({ 60, 40 });
    }
    const uint64_t hiddenCount = panel.renderCount();
    panel.orderFront();
    ASSERT_TRUE(runUntil([&] { return panel.isOnScreen() && panel.renderCount() > hiddenCount; }));
    EXPECT_TRUE(panel.presentsFromSharedMemory());
    checkWindowShowsTheTree(panel, *root, "shown again");
}

// Most of a shelf's window draws nothing. The pages of the back buffer that hold nothing drawn are
// given back while the panel is shown, and the window still shows the exact drawing wherever
// something is drawn there later and wherever the server asks for its pixels again.
TEST_F(GtkPanelPresentTest, PagesOfTheBufferThatShowOnlyTheBackdropAreFreedAndTheWindowStaysExact)
{
    constexpr kit::Rect kLarge { 300, 200, 640, 400 };
    // White below, where the window is not there since it draws nothing.
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window below
        = other.openWindow(static_cast<int>(kLarge.minX()), rootHeight() - static_cast<int>(kLarge.maxY()),
            static_cast<int>(kLarge.width()), static_cast<int>(kLarge.height()));
    ASSERT_TRUE(runUntil([&] { return other.isMapped(below); }));
    m_whiteBelow = true;
    kit::GtkPanel panel(*desktop, kLarge);
    panel.setOpaqueFallbackColor(kit::Color::fromHex(0x204060));
    auto root = kit::Layer::create();
    auto dot = kit::Layer::create();
    dot->setBackgroundColor(kit::Color::fromHex(0xd04a6a));
    dot->setCornerRadius(6);
    dot->setFrame({ 20, 20, 30, 24 });
    root->addSublayer(dot);
    panel.setRootLayer(root);
    panel.orderFront();
    ASSERT_TRUE(runUntil([&] { return panel.isOnScreen() && panel.renderCount() > 0; }));
    ASSERT_TRUE(panel.presentsFromSharedMemory()) << "Xvfb offers MIT-SHM to a local client";
    const size_t full = residentSharedBytes();
    // 640 × 400 pixels of four bytes: a megabyte, nearly all of it the backdrop.
    ASSERT_GE(full, size_t { 1'000'000 });

    // The pages go while frames keep coming (a second or so after the first).
    const auto deadline = std::chrono::steady_clock::now() + test::kPatienceDuration;
    int step = 0;
    while (residentSharedBytes() + 700'000 > full && std::chrono::steady_clock::now() < deadline)
        change(panel, [&] { dot->setPosition(dot->position() + kit::Point { ++step % 2 ? 1.0 : -1.0, 0 }); });
    ASSERT_LT(residentSharedBytes() + 700'000, full) << "shared memory still resident";

    // Drawn again where the pages went, the window shows the tree exactly.
    checkWindowShowsTheTree(panel, *root, kLarge, "freed");
    change(panel, [&] { dot->setFrame({ 500, 330, 80, 50 }); });
    checkWindowShowsTheTree(panel, *root, kLarge, "drawn where pages were freed");

    // Covered and uncovered, the window is painted from the buffer for the server again.
    Display* display = desktop->xdisplay();
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xffffff;
    const int top = rootHeight() - static_cast<int>(kLarge.maxY());
    const Window cover = XCreateWindow(display, DefaultRootWindow(display), static_cast<int>(kLarge.minX()),
        top, static_cast<unsigned>(kLarge.width()), static_cast<unsigned>(kLarge.height()), 0, CopyFromParent,
        InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    const uint64_t before = panel.renderCount();
    XDestroyWindow(display, cover);
    XSync(display, False);
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > before; }));
    checkWindowShowsTheTree(panel, *root, kLarge, "exposed");
}

} // namespace
