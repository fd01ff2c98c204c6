/*
 * Renders small view trees without a real window and reads back the pixels or the written file.
 * Hosts may nest: an inner one takes over process-wide services, which go back to the outer one
 * when it is destroyed, so their scopes must close in reverse order.
 */
#include "kit/headless/HeadlessWindowHost.h"

#include "kit/Layer.h"
#include "kit/View.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using kit::Color;

TEST(HeadlessWindowHost, RendersTheViewTreeWhereTheViewsAre)
{
    kit::HeadlessWindowHost host({ 100, 80 }, 1);
    // The content view counts y upwards: the top edge at 10 + 60 = 70 lies 10 below the top of the
    // 80-high window, hence row 10.
    auto flipped = kit::View::create({ 10, 10, 60, 60 });
    flipped->setFlipped(true);
    flipped->layer()->setBackgroundColor(Color { 0, 0, 1, 1 });
    auto top = kit::View::create({ 0, 0, 20, 10 }); // the top-left corner of the flipped view
    top->layer()->setBackgroundColor(Color { 1, 0, 0, 1 });
    flipped->addSubview(top);
    host.contentView().addSubview(flipped);

    auto image = host.render();
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width(), 100);
    ASSERT_EQ(image->height(), 80);
    // Rows count from the top: the flipped view spans rows 10...70 and its red corner rows 10...20.
    EXPECT_EQ(image->colorAt(15, 15), (Color { 1, 0, 0, 1 }));
    // Row 25 is 15 rows into the flipped view, past the 10-high red subview, so blue shows.
    EXPECT_EQ(image->colorAt(15, 25), (Color { 0, 0, 1, 1 }));
    EXPECT_EQ(image->colorAt(15, 65), (Color { 0, 0, 1, 1 }));
    EXPECT_EQ(image->colorAt(15, 75).alpha, 0);
    EXPECT_EQ(image->colorAt(5, 15).alpha, 0);
}

TEST(HeadlessWindowHost, WritesAPNGAndRestoresTheProcessServices)
{
    test::TempDir dir;
    {
        kit::HeadlessWindowHost outer({ 10, 10 });
        {
            kit::HeadlessWindowHost host({ 30, 20 });
            host.contentView().layer()->setBackgroundColor(Color::white());
            ASSERT_TRUE(host.renderToPNG(dir / "window.png"));
        }
        // The outer host's input answers again.
        outer.moveMouse({ 3, 4 });
        EXPECT_EQ(outer.input().pointerLocation(), (kit::Point { 3, 4 }));
    }
    EXPECT_GT(std::filesystem::file_size(dir / "window.png"), 0u);
}

} // namespace
