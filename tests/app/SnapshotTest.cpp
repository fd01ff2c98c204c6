/*
 * Checks the name a snapshot gets and the PNG written for a window. A headless window with a known
 * size, scale and colour is drawn to a temporary directory, and the image is read back through
 * cairo to compare its dimensions and one pixel. Log and error lines go to separate lists, so a
 * failed write can be told from a successful one.
 */
#include "app/Snapshot.h"

#include "kit/Layer.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "support/AnimationTime.h"
#include "support/TestOutput.h"

#include <cairo.h>
#include <gtest/gtest.h>

namespace {

using vidar::Date;

TEST(SnapshotPath, JoinsTheDirectoryAndTheNameWithOneSeparator)
{
    // This is 1700000000123.9 milliseconds; the name ends in 123, so the fraction is cut and not
    // rounded up to 124.
    const Date now = Date::fromUnixTime(1'700'000'000.1239);
    struct Case {
        std::string directory;
        std::string path;
    };
    for (const auto& c : { Case { "/tmp/snaps", "/tmp/snaps/shelf-1700000000123.png" },
             Case { "/tmp/snaps/", "/tmp/snaps/shelf-1700000000123.png" },
             Case { "out", "out/shelf-1700000000123.png" } }) {
        SCOPED_TRACE(c.directory);
        EXPECT_EQ(vidar::snapshotPath(c.directory, now).string(), c.path);
    }
}

class SnapshotTest : public test::AnimationTimeTest {
protected:
    // The member initialisers below have run by the time this body does, so the window already
    // exists.
    SnapshotTest() { window->contentView()->layer()->setBackgroundColor(kit::Color { 0, 0, 1, 1 }); }

    std::vector<std::string> logLines;
    std::vector<std::string> errorLines;
    core::LogSink log { [this](const std::string& line) { logLines.push_back(line); } };
    core::LogSink errors { [this](const std::string& line) { errorLines.push_back(line); } };
    // 120 by 40 points at scale 2, which makes an image of 240 by 80 pixels.
    std::shared_ptr<kit::Window> window
        = kit::Window::create(std::make_unique<kit::HeadlessPanel>(kit::Rect { 0, 0, 120, 40 }, 2));
    test::TempDir dir { "vidar-snap" };
    const Date now = Date::fromUnixTime(1'700'000'000.5);
};

TEST_F(SnapshotTest, WritesTheWindowAtItsScale)
{
    vidar::writeSnapshot(*window, dir.path().string(), now, log, errors);

    const auto path = dir / "shelf-1700000000500.png";
    EXPECT_EQ(logLines, std::vector<std::string> { "[snap] " + path.string() });
    EXPECT_TRUE(errorLines.empty());
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    // On failure cairo returns a surface in an error state, not null, so the status has to be
    // checked before the pixels are read.
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image), 240);
    EXPECT_EQ(cairo_image_surface_get_height(image), 80);
    // The content is drawn: the middle pixel is the content view's opaque blue.
    cairo_surface_flush(image);
    // The stride is in bytes and may include padding, so the row is found on the byte pointer: row
    // 40 of 80.
    const auto* row = cairo_image_surface_get_data(image) + 40 * cairo_image_surface_get_stride(image);
    // Pixel 120 of 240, as a 32-bit value with alpha on top, then red, green and blue.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(row)[120], 0xFF0000FFu);
    cairo_surface_destroy(image);
}

TEST_F(SnapshotTest, AFileThatCannotBeWrittenStillLogsItsPathAndTellsTheError)
{
    // Two levels are absent; the write must fail without creating either.
    const auto missing = (dir / "missing" / "deeper").string();
    vidar::writeSnapshot(*window, missing, now, log, errors);

    EXPECT_EQ(logLines, std::vector<std::string> { "[snap] " + missing + "/shelf-1700000000500.png" });
    ASSERT_EQ(errorLines.size(), 1u);
    EXPECT_TRUE(errorLines.front().starts_with("[snap] ")) << errorLines.front();
    EXPECT_FALSE(std::filesystem::exists(missing));
}

} // namespace
