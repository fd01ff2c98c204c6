#include "kit/gtk/DrawnShape.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

using kit::DeviceRect;
using kit::DrawnShape;

namespace drawn_shape_test {

struct Box {
    int x, y, width, height;
    bool operator==(const Box&) const = default;
};

std::vector<Box> boxes(const DrawnShape& shape)
{
    std::vector<Box> found;
    for (int i = 0; i < cairo_region_num_rectangles(shape.region()); ++i) {
        cairo_rectangle_int_t rect;
        cairo_region_get_rectangle(shape.region(), i, &rect);
        found.push_back({ rect.x, rect.y, rect.width, rect.height });
    }
    return found;
}

void fill(cairo_surface_t* surface, double x, double y, double width, double height, double red, double green,
    double blue, double alpha)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, x, y, width, height);
    cairo_set_source_rgba(cr, red, green, blue, alpha);
    cairo_fill(cr);
    cairo_destroy(cr);
}

} // namespace drawn_shape_test

using drawn_shape_test::boxes;
using drawn_shape_test::fill;
using Box = drawn_shape_test::Box;

TEST(DrawnShape, FollowsWhatIsDrawnWhereTheBufferWasRepaintedAndNowhereElse)
{
    cairo_surface_t* buffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 10);
    fill(buffer, 0, 0, 20, 10, 0, 0, 0, 0);
    fill(buffer, 2, 1, 4, 3, 1, 0, 0, 1);
    // A faint pixel counts: anything not transparent is drawn.
    fill(buffer, 10, 5, 1, 1, 1, 1, 1, 1.0 / 255);
    DrawnShape shape;
    EXPECT_TRUE(shape.update(buffer, { DeviceRect { 0, 0, 20, 10 } }));
    EXPECT_EQ(boxes(shape), (std::vector<Box> { { 2, 1, 4, 3 }, { 10, 5, 1, 1 } }));

    // Nothing repainted where the square is: it stays, whatever the buffer holds there now.
    fill(buffer, 2, 1, 4, 3, 0, 0, 0, 0);
    fill(buffer, 10, 5, 1, 1, 0, 0, 0, 0);
    EXPECT_TRUE(shape.update(buffer, { DeviceRect { 8, 4, 4, 4 } }));
    EXPECT_EQ(boxes(shape), (std::vector<Box> { { 2, 1, 4, 3 } }));
    // The same repaint again changes nothing.
    EXPECT_FALSE(shape.update(buffer, { DeviceRect { 8, 4, 4, 4 } }));
    cairo_surface_destroy(buffer);
}

// A window that cannot show what lies behind it shows its partly transparent pixels over its fallback
// colour, and drawing in that very colour is drawn all the same.
TEST(DrawnShape, UnderAnOpaqueColourPartlyTransparentPixelsAreLaidOverIt)
{
    const kit::Color under = kit::Color::fromRGB255(28, 28, 32);
    cairo_surface_t* buffer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    fill(buffer, 0, 0, 8, 8, 0, 0, 0, 0);
    fill(buffer, 0, 0, 8, 2, under.red, under.green, under.blue, 1);
    // An L: rows 0..1 whole, rows 2..5 only the first three columns, half-transparent white.
    fill(buffer, 0, 2, 3, 4, 1, 1, 1, 0.5);
    DrawnShape shape;
    EXPECT_TRUE(shape.update(buffer, { DeviceRect { 0, 0, 8, 8 } }, under));
    EXPECT_EQ(boxes(shape), (std::vector<Box> { { 0, 0, 8, 2 }, { 0, 2, 3, 4 } }));
    const auto* pixels = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(buffer));
    const int stride = cairo_image_surface_get_stride(buffer) / 4;
    EXPECT_EQ(pixels[0], 0xff1c1c20u);
    // 128 of white, and 28 or 32 of the colour below through the rest.
    EXPECT_EQ(pixels[3 * stride + 1], 0xff8e8e90u);
    // Outside the shape nothing is laid over.
    EXPECT_EQ(pixels[3 * stride + 5], 0u);

    // A smaller buffer keeps nothing beyond its edges.
    cairo_surface_t* smaller = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    fill(smaller, 0, 0, 4, 4, 0, 0, 0, 0);
    EXPECT_TRUE(shape.update(smaller, { DeviceRect { 0, 0, 4, 4 } }, under));
    EXPECT_TRUE(boxes(shape).empty());
    cairo_surface_destroy(smaller);
    cairo_surface_destroy(buffer);
}
