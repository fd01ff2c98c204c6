/*
 * Checks the screen arithmetic with tables of worked numbers: turning y-down pixels into y-up
 * points, reading the screen edges that panels reserve, cutting those off a monitor, naming a
 * display and computing a mode's refresh rate. The functions are called with plain values, so no
 * display is needed. The pixel rectangles of struts, monitors and work areas share one y-down
 * space, while `Rect` and `Point` results are measured from the primary monitor's bottom-left
 * corner.
 */
#include "kit/gtk/ScreenGeometry.h"

#include <gtest/gtest.h>

#include <numeric>
#include <regex>

using kit::PixelRect;
using kit::Point;
using kit::Rect;
using kit::ScreenSpace;
using kit::Strut;

TEST(ScreenSpace, FlipsPixelsAboutThePrimaryMonitor)
{
    struct Case {
        const char* name;
        PixelRect primary;
        double scale;
        PixelRect pixels;
        Rect points;
    };
    // The expected y is the primary's bottom edge less the rectangle's bottom edge, over the
    // scale: 1080 - (50 + 300) = 730, and at two pixels per point (2160 - (100 + 600)) / 2 = 730.
    // The expected x counts from the primary's left edge, so a monitor to its left gets 0 - 1280 =
    // -1280.
    const Case cases[] = {
        { "primary itself", { 0, 0, 1920, 1080 }, 1, { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 } },
        { "window near the top-left", { 0, 0, 1920, 1080 }, 1, { 100, 50, 400, 300 },
            { 100, 730, 400, 300 } },
        { "shorter monitor to the right", { 0, 0, 1920, 1080 }, 1, { 1920, 0, 1280, 1024 },
            { 1920, 56, 1280, 1024 } },
        { "monitor above a primary that sits lower in the root", { 0, 1080, 1920, 1080 }, 1,
            { 0, 0, 1920, 1080 }, { 0, 1080, 1920, 1080 } },
        { "primary not at the root's origin", { 1280, 0, 1920, 1080 }, 1, { 0, 56, 1280, 1024 },
            { -1280, 0, 1280, 1024 } },
        { "two pixels per point", { 0, 0, 3840, 2160 }, 2, { 200, 100, 800, 600 }, { 100, 730, 400, 300 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenSpace space(c.primary, c.scale);
        EXPECT_EQ(space.rectFromPixels(c.pixels), c.points);
        // GTK's window coordinates are the pixels over the scale; the same rectangle must come back.
        const Rect fromLogical = space.rectFromLogical(
            c.pixels.x / c.scale, c.pixels.y / c.scale, c.pixels.width / c.scale, c.pixels.height / c.scale);
        EXPECT_EQ(fromLogical, c.points);
        // The way back: a y-up rectangle gives its top-left corner in y-down window coordinates,
        // so (100, 730, 400, 300) returns to (100, 50).
        EXPECT_EQ(space.logicalOrigin(c.points), (Point { c.pixels.x / c.scale, c.pixels.y / c.scale }));
    }
}

TEST(ScreenSpace, PointerPixelsBecomeYUpPoints)
{
    const ScreenSpace space({ 0, 0, 1920, 1080 }, 1);
    EXPECT_EQ(space.pointFromPixels(0, 1080), (Point { 0, 0 }));
    EXPECT_EQ(space.pointFromPixels(10, 0), (Point { 10, 1080 }));
    // A point has no height to take off, so only the axis flips: 1080 - 780 = 300.
    EXPECT_EQ(space.pointFromLogical(300, 780), (Point { 300, 300 }));
}

TEST(Struts, ReadFromPartialAndWholeEdgeProperties)
{
    struct Case {
        const char* name;
        std::vector<long> values;
        std::vector<Strut> struts;
    };
    // The first four values are the widths reserved at left, right, top and bottom; the other
    // eight are a start and an inclusive end for each edge in that order. A bottom width of 48
    // from 0 to 1919 thus becomes y = 1080 - 48 = 1032 and width 1920. With four values a strut
    // runs along the whole edge; six values give no strut, although one of them is 48.
    const Case cases[] = {
        { "dock along the bottom of the left monitor", { 0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0, 1919 },
            { { Strut::Edge::bottom, { 0, 1032, 1920, 48 } } } },
        { "top bar and left panel", { 60, 0, 28, 0, 28, 1079, 0, 0, 0, 3199, 0, 0 },
            { { Strut::Edge::left, { 0, 28, 60, 1052 } }, { Strut::Edge::top, { 0, 0, 3200, 28 } } } },
        { "right panel, whole edge (old four-value form)", { 0, 30, 0, 0 },
            { { Strut::Edge::right, { 3170, 0, 30, 1080 } } } },
        { "nothing reserved", { 0, 0, 0, 0 }, {} },
        { "malformed length", { 0, 0, 0, 48, 0, 0 }, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The vectors compare element by element, so the order matters too: left comes before top.
        EXPECT_EQ(kit::strutsFromProperty(c.values, 3200, 1080), c.struts);
    }
}

TEST(VisibleArea, StrutsShrinkOnlyTheMonitorsTheyTouch)
{
    const PixelRect left { 0, 0, 1920, 1080 };
    const PixelRect right { 1920, 0, 1280, 1024 };
    const std::vector<Strut> struts = {
        { Strut::Edge::bottom, { 0, 1032, 1920, 48 } }, // dock on the left monitor only
        { Strut::Edge::top, { 0, 0, 3200, 28 } }, // bar across both
    };
    // The bar takes the top 28 rows and the dock starts at 1032, which leaves 1032 - 28 = 1004.
    EXPECT_EQ(kit::visibleArea(left, true, struts, std::nullopt), (PixelRect { 0, 28, 1920, 1004 }));
    // The dock ends at x = 1920, just where this monitor begins, so only the bar counts: 1024 - 28
    // = 996.
    EXPECT_EQ(kit::visibleArea(right, false, struts, std::nullopt), (PixelRect { 1920, 28, 1280, 996 }));
}

TEST(VisibleArea, WorkAreaAppliesToThePrimaryMonitorOnly)
{
    const PixelRect primary { 0, 0, 1920, 1080 };
    const PixelRect other { 1920, 0, 1280, 1024 };
    // One rectangle for the whole desktop, as window managers publish it: it cannot describe the
    // second monitor's own edges.
    const PixelRect workArea { 0, 32, 1920, 1000 };
    EXPECT_EQ(kit::visibleArea(primary, true, {}, workArea), (PixelRect { 0, 32, 1920, 1000 }));
    EXPECT_EQ(kit::visibleArea(other, false, {}, workArea), other);
}

TEST(VisibleArea, AReservationThatSwallowsTheMonitorLeavesItWhole)
{
    const PixelRect monitor { 0, 0, 1920, 1080 };
    const std::vector<Strut> struts = { { Strut::Edge::left, { 0, 0, 2500, 1080 } } };
    // A strut 2500 wide leaves nothing of 1920, and the work area below starts at 3000, beyond the
    // monitor's right edge. Both give the full monitor rather than an empty area.
    EXPECT_EQ(kit::visibleArea(monitor, true, struts, std::nullopt), monitor);
    EXPECT_EQ(kit::visibleArea(monitor, true, {}, PixelRect { 3000, 0, 100, 100 }), monitor);
}

TEST(DisplayUUID, IsANameBasedUUIDInUpperCase)
{
    // Reference values from an independent implementation of name-based (SHA-1) UUIDs over this
    // program's namespace: identifiers key stored positions, so they must never drift.
    EXPECT_EQ(kit::displayUUID({}, "DP-1"), "7F473F0B-F37D-597A-840E-C5FD05F4AB24");
    std::vector<uint8_t> edid(128);
    // Bytes 0 to 127, each different, so that a skipped or reordered byte would change the
    // identifier.
    std::iota(edid.begin(), edid.end(), 0);
    EXPECT_EQ(kit::displayUUID(edid, "DP-1"), "71BA3D74-D5FA-51C7-A35C-056CB07441DD");
}

TEST(DisplayUUID, EdidDecidesWhenPresentAndNamesOtherwise)
{
    std::vector<uint8_t> edid(128, 0x5a);
    // The same monitor on another connector keeps its identifier.
    EXPECT_EQ(kit::displayUUID(edid, "DP-1"), kit::displayUUID(edid, "HDMI-1"));
    std::vector<uint8_t> otherEdid = edid;
    otherEdid[12] = 0x01; // another serial number
    EXPECT_NE(kit::displayUUID(edid, "DP-1"), kit::displayUUID(otherEdid, "DP-1"));
    EXPECT_NE(kit::displayUUID({}, "DP-1"), kit::displayUUID({}, "DP-2"));
    // The third group must start with 5, the UUID version for SHA-1 names, and the fourth with 8,
    // 9, A or B, the standard variant.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    for (const std::string& id : { kit::displayUUID(edid, ""), kit::displayUUID({}, "screen") }) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(std::regex_match(id, form));
    }
}

TEST(RefreshRateOfMode, FromModeTimings)
{
    struct Case {
        const char* name;
        uint64_t dotClock;
        unsigned hTotal, vTotal;
        bool interlaced, doubleScan;
        std::optional<double> rate;
    };
    // The rate is the dot clock over the pixels of a whole frame: 148500000 / (2200 * 1125) = 60.
    // Interlacing doubles it, as 74250000 gives 30 frames but 60 fields; double scan counts 525
    // lines as 1050. A zero clock or zero totals give no rate.
    const Case cases[] = {
        { "1080p60", 148500000, 2200, 1125, false, false, 60.0 },
        { "1080i60 shows 60 fields", 74250000, 2200, 1125, true, false, 60.0 },
        { "double scan halves the rate", 25175000, 800, 525, false, true, 25175000.0 / (800.0 * 1050.0) },
        { "no clock", 0, 2200, 1125, false, false, std::nullopt },
        { "no totals", 148500000, 0, 0, false, false, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rate = kit::refreshRateOfMode(c.dotClock, c.hTotal, c.vTotal, c.interlaced, c.doubleScan);
        // Must stop the test on a mismatch, since both optionals are dereferenced below.
        ASSERT_EQ(rate.has_value(), c.rate.has_value());
        if (rate) {
            EXPECT_DOUBLE_EQ(*rate, *c.rate);
        }
    }
}
