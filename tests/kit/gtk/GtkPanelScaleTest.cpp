#include "DesktopFixture.h"
#include "SquareOverFallback.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/X11Capture.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kChildVariable = "VIDAR_TEST_SCALE_TWO_CHILD";

bool isChild()
{
    return std::getenv(kChildVariable) != nullptr;
}

// GTK takes its scale once per process, when it opens the display. The test therefore runs itself
// again in a fresh process with GDK_SCALE=2 and checks there; here it only waits for the verdict.
class GtkPanelAtScaleTwo : public test::DesktopTest {
protected:
    void SetUp() override
    {
        if (isChild()) {
            DesktopTest::SetUp();
            return;
        }
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP()
                << "DISPLAY is not set: this test needs an X server (scripts/test starts Xvfb for it)";
    }
    void TearDown() override
    {
        if (isChild())
            DesktopTest::TearDown();
    }

    // Runs this very test in a child process at scale 2; true when it passed there.
    bool passesInChild()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        std::vector<std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            std::string variable(*entry);
            if (!variable.starts_with("GDK_SCALE=") && !variable.starts_with(kChildVariable))
                variables.push_back(variable);
        }
        variables.push_back("GDK_SCALE=2");
        variables.push_back(std::string(kChildVariable) + "=1");
        std::vector<char*> envp;
        for (auto& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::string program = "/proc/self/exe";
        std::vector<char*> argv { program.data(), filter.data(), nullptr };
        pid_t child = 0;
        if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            return false;
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

TEST_F(GtkPanelAtScaleTwo, PointsAreTwoDevicePixels)
{
    if (!isChild()) {
        EXPECT_TRUE(passesInChild())
            << "the checks at scale 2 failed in the child process (its output is above)";
        return;
    }
    Display* display = desktop->xdisplay();
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    EXPECT_EQ(desktop->screens().mainScreen()->frame, (kit::Rect { 0, 0, width / 2.0, height / 2.0 }));

    kit::GtkPanel panel(*desktop, { 100, 100, 200, 100 });
    const auto root = test::squareOverFallback(panel).first;
    // Drawn all over, so that the window is whole and takes a click anywhere.
    root->setBackgroundColor(kit::Color::fromHex(0x102030));
    panel.setRootLayer(root);
    std::vector<kit::MouseEvent> downs;
    panel.onMouseEvent = [&](const kit::MouseEvent& event) {
        if (event.type == kit::MouseEvent::Type::down)
            downs.push_back(event);
    };
    panel.orderFront();
    ASSERT_TRUE(runUntil([&] { return panel.isOnScreen() && panel.renderCount() > 0; }));
    // The picture is read once everything asked has been drawn.
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(panel.backingScaleFactor(), 2.0);
    EXPECT_EQ(panel.frame(), (kit::Rect { 100, 100, 200, 100 }));

    // 200 by 100 points are 400 by 200 pixels; the top edge is 200 points above the bottom.
    const int top = height - 400;
    XWindowAttributes attributes {};
    XGetWindowAttributes(display, panel.xid(), &attributes);
    int x = 0;
    int y = 0;
    Window child = None;
    XTranslateCoordinates(display, panel.xid(), DefaultRootWindow(display), 0, 0, &x, &y, &child);
    EXPECT_EQ((kit::PixelRect { x, y, attributes.width, attributes.height }),
        (kit::PixelRect { 200, top, 400, 200 }));

    // The square covers points x 20..60, y 10..40: pixels 40..120 across, rows 120..180 from the top.
    auto shot = captureShown(panel, kit::PixelRect { 200, top, 400, 200 });
    ASSERT_TRUE(shot.has_value()) << shot.error();
    EXPECT_EQ(shot->pixel(41, 121), 0xffff0000u);
    EXPECT_EQ(shot->pixel(118, 178), 0xffff0000u);
    EXPECT_EQ(shot->pixel(38, 150), 0xff102030u);
    EXPECT_EQ(shot->pixel(80, 182), 0xff102030u);

    ASSERT_TRUE(xdotool("mousemove " + std::to_string(300) + " " + std::to_string(top + 40) + " click 1"));
    ASSERT_TRUE(runUntil([&] { return !downs.empty(); }));
    EXPECT_EQ(downs.front().locationInWindow, (kit::Point { 50, 80 }));
    EXPECT_EQ(desktop->input().pointerLocation(), (kit::Point { 150, (height - top - 40) / 2.0 }));
}

// At two pixels a point, what the panel puts on the window is the repainted rows widened to whole
// points: rows that were not repainted, on pages of the back buffer that may have been given back for
// holding only the backdrop. Those must reach the window as the backdrop, never as the zeros a freed
// page reads as.
TEST_F(GtkPanelAtScaleTwo, RowsPutBesideARepaintShowTheBackdropWhereTheirPagesWereFreed)
{
    if (!isChild()) {
        EXPECT_TRUE(passesInChild())
            << "the checks at scale 2 failed in the child process (its output is above)";
        return;
    }
    // White below, where the window draws nothing and so is not there.
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const int screenHeight = DisplayHeight(desktop->xdisplay(), DefaultScreen(desktop->xdisplay()));
    const Window below = other.openWindow(200, screenHeight - 400, 400, 200);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(below); }));
    kit::GtkPanel panel(*desktop, { 100, 100, 200, 100 });
    const auto [root, square] = test::squareOverFallback(panel);
    // Far from the square, something that keeps frames coming while the square rests.
    auto ticker = kit::Layer::create();
    ticker->setBackgroundColor(kit::Color::fromHex(0xffffff));
    ticker->setFrame({ 170, 5, 10, 10 });
    root->addSublayer(ticker);
    panel.setRootLayer(root);
    panel.orderFront();
    ASSERT_TRUE(runUntil([&] { return panel.isOnScreen() && panel.renderCount() > 0; }));
    ASSERT_TRUE(panel.presentsFromSharedMemory());
    const size_t full = residentSharedBytes();
    auto change = [&](const std::function<void()>& apply) {
        const uint64_t before = panel.renderCount();
        {
            kit::Transaction transaction;
            kit::Transaction::setDisableActions(true);
            apply();
        }
        return runUntil([&] { return panel.renderCount() > before; });
    };

    // The pages around the resting square go while the ticker moves.
    const auto deadline = std::chrono::steady_clock::now() + test::kPatienceDuration;
    int ticks = 0;
    while (residentSharedBytes() + 100'000 > full && std::chrono::steady_clock::now() < deadline)
        ASSERT_TRUE(change([&] { ticker->setFrame({ ++ticks % 2 ? 171.0 : 170.0, 5, 10, 10 }); }));
    ASSERT_LT(residentSharedBytes() + 100'000, full) << "the backdrop's pages were not given back";

    // Moved into rows left alone since the start, at half a point: the repaint starts on an odd row,
    // and the row GTK's whole points add above it lies on a page given back.
    ASSERT_TRUE(change([&] { square->setFrame({ 100, 30.5, 40, 30 }); }));
    ASSERT_TRUE(waitUntilQuiet());

    const int top = DisplayHeight(desktop->xdisplay(), DefaultScreen(desktop->xdisplay())) - 400;
    auto shot = captureShown(panel, kit::PixelRect { 200, top, 400, 200 });
    ASSERT_TRUE(shot.has_value()) << shot.error();
    int black = 0;
    for (int row = 0; row < 200; ++row)
        for (int column = 0; column < 400; ++column)
            black += (shot->pixel(column, row) & 0xf0f0f0) == 0;
    EXPECT_EQ(black, 0) << "pixels of a freed page reached the window";
}

} // namespace
