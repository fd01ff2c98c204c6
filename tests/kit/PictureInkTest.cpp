#include "kit/PictureInk.h"

#include "RenderSupport.h"
#include "kit/LayerCompositor.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using kit::Color;
using kit::LayerCompositor;
using kit::Path;
using kit::Point;
using kit::detail::PixelBox;

using test::Immediate;

kit::cairo::SurfaceHandle pictureWith(int width, int height, const std::vector<std::pair<int, int>>& inked)
{
    kit::cairo::SurfaceHandle picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_surface_flush(picture.get());
    unsigned char* data = cairo_image_surface_get_data(picture.get());
    const int stride = cairo_image_surface_get_stride(picture.get());
    for (auto [x, y] : inked) {
        // The faintest pixel there is: alpha 1 alone.
        const uint32_t faint = 0x01000000;
        std::memcpy(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, &faint, 4);
    }
    cairo_surface_mark_dirty(picture.get());
    return picture;
}

TEST(PictureInk, FindsThePixelsThatDraw)
{
    struct Case {
        std::string what;
        std::vector<std::pair<int, int>> inked;
        PixelBox ink;
    };
    const Case cases[] = {
        { "nothing", {}, {} },
        { "one pixel", { { 3, 2 } }, { 3, 2, 4, 3 } },
        { "the corners", { { 0, 0 }, { 8, 5 } }, { 0, 0, 9, 6 } },
        { "the far corner", { { 8, 5 } }, { 8, 5, 9, 6 } },
        { "a column and a row", { { 2, 1 }, { 2, 4 }, { 6, 3 } }, { 2, 1, 7, 5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto picture = pictureWith(9, 6, c.inked);
        EXPECT_EQ(kit::detail::inkBox(picture.get()), c.ink);
    }
}

// Wide rows are passed over several pixels at a time: ink is found at every place within and between
// those steps, and at either end of a row whose width is no multiple of them.
TEST(PictureInk, FindsInkAtEveryPlaceOfAWideRow)
{
    constexpr int kWidth = 37;
    for (int x = 0; x < kWidth; ++x) {
        SCOPED_TRACE("ink at " + std::to_string(x));
        EXPECT_EQ(
            kit::detail::inkBox(pictureWith(kWidth, 3, { { x, 1 } }).get()), (PixelBox { x, 1, x + 1, 2 }));
        // With a second pixel to the right of it, in another row: both ends are found.
        if (x + 5 < kWidth) {
            EXPECT_EQ(kit::detail::inkBox(pictureWith(kWidth, 3, { { x, 0 }, { x + 5, 2 } }).get()),
                (PixelBox { x, 0, x + 6, 3 }));
        }
    }
}

// The cut is a copy of the inked part, pixel for pixel: nothing of it is left as it was allocated.
TEST(PictureInk, TheCutHoldsEveryPixelOfTheInk)
{
    constexpr int kWidth = 23, kHeight = 17;
    std::vector<std::pair<int, int>> inked;
    for (int y = 3; y < 15; ++y)
        for (int x = 2; x < 20; ++x)
            inked.emplace_back(x, y);
    auto picture = pictureWith(kWidth, kHeight, inked);
    // Every inked pixel different: a translucent ramp of premultiplied values.
    unsigned char* data = cairo_image_surface_get_data(picture.get());
    const int stride = cairo_image_surface_get_stride(picture.get());
    for (auto [x, y] : inked) {
        const auto alpha = static_cast<uint32_t>(8 + 10 * (y - 3) + (x - 2) % 10);
        const uint32_t pixel
            = alpha << 24 | (alpha / 2) << 16 | static_cast<uint32_t>(x) << 8 | static_cast<uint32_t>(y);
        std::memcpy(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, &pixel, 4);
    }
    cairo_surface_mark_dirty(picture.get());
    std::vector<uint32_t> expected;
    for (int y = 3; y < 15; ++y)
        for (int x = 2; x < 20; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, 4);
            expected.push_back(pixel);
        }

    PixelBox box { 50, 60, 50 + kWidth, 60 + kHeight };
    auto cut = kit::detail::croppedToInk(std::move(picture), box);
    ASSERT_EQ(box, (PixelBox { 52, 63, 70, 75 }));
    ASSERT_EQ(cairo_image_surface_get_width(cut.get()), 18);
    ASSERT_EQ(cairo_image_surface_get_height(cut.get()), 12);
    EXPECT_EQ(cairo_image_surface_get_format(cut.get()), CAIRO_FORMAT_ARGB32);
    const unsigned char* cutData = cairo_image_surface_get_data(cut.get());
    const int cutStride = cairo_image_surface_get_stride(cut.get());
    size_t differing = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 18; ++x) {
            uint32_t pixel;
            std::memcpy(&pixel, cutData + static_cast<size_t>(y) * cutStride + static_cast<size_t>(x) * 4, 4);
            differing += pixel != expected[static_cast<size_t>(y) * 18 + static_cast<size_t>(x)];
        }
    EXPECT_EQ(differing, 0u);
    // Drawn on like any image.
    {
        kit::cairo::ContextHandle cr(cairo_create(cut.get()));
        cairo_set_source_rgba(cr.get(), 1, 1, 1, 1);
        cairo_rectangle(cr.get(), 0, 0, 1, 1);
        cairo_fill(cr.get());
        EXPECT_EQ(cairo_status(cr.get()), CAIRO_STATUS_SUCCESS);
    }
}

TEST(PictureInk, APictureIsCutToItsInkAndKeepsItsPlace)
{
    auto picture = pictureWith(40, 30, { { 5, 7 }, { 20, 25 } });
    PixelBox box { 100, 200, 140, 230 };
    auto cut = kit::detail::croppedToInk(std::move(picture), box);
    EXPECT_EQ(box, (PixelBox { 105, 207, 121, 226 }));
    EXPECT_EQ(cairo_image_surface_get_width(cut.get()), 16);
    EXPECT_EQ(cairo_image_surface_get_height(cut.get()), 19);
    EXPECT_EQ(kit::detail::inkBox(cut.get()), (PixelBox { 0, 0, 16, 19 }));

    // A picture inked nearly to its edges is kept whole, and so is one with no ink at all.
    for (const auto& inked :
        { std::vector<std::pair<int, int>> { { 0, 0 }, { 39, 28 } }, std::vector<std::pair<int, int>> {} }) {
        PixelBox whole { 100, 200, 140, 230 };
        auto kept = kit::detail::croppedToInk(pictureWith(40, 30, inked), whole);
        EXPECT_EQ(whole, (PixelBox { 100, 200, 140, 230 }));
        EXPECT_EQ(cairo_image_surface_get_width(kept.get()), 40);
    }
}

// A soft-shadowed ring on a plain background: what its box is found from (its stroke's reach and the
// full reach of its shadow's blur) is larger than what it inks.
struct Ring {
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::ShapeLayer> ring;
    static constexpr kit::Size kSize { 300, 200 };
    static constexpr double kScale = 2;

    Ring()
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        root->setBackgroundColor(Color::fromHex(0x1B1B24));
        ring = kit::ShapeLayer::create();
        ring->setBounds({ 0, 0, 40, 30 });
        ring->setPosition({ 90, 100 });
        ring->setPath(Path::ellipse({ 2, 2, 36, 26 }));
        ring->setFillColor(Color::fromHex(0xF6C9A8));
        ring->setStrokeColor(Color::fromHex(0xFFFFFF));
        ring->setLineWidth(3);
        ring->setShadowOpacity(0.2);
        ring->setShadowRadius(10);
        ring->setShadowOffset({ 0, -4 });
        root->addSublayer(ring);
    }
    void update(LayerCompositor& compositor) { compositor.update(*root, { {}, kSize }, kScale); }
    // Unchanged for a few frames, the ring is kept as a picture when it is next drawn.
    void keepAsPicture(LayerCompositor& compositor)
    {
        for (int frame = 0; frame < 3; ++frame)
            update(compositor);
        {
            Immediate immediate;
            ring->setPosition(ring->position() + Point { 1, 0 });
        }
        update(compositor);
    }
};

TEST(PictureInk, ACutPictureIsLaidWhereTheWholeOneWouldBe)
{
    Ring scene;
    LayerCompositor compositor;
    scene.keepAsPicture(compositor);
    ASSERT_EQ(compositor.keptPictureCount(), 1u);
    // Moved by whole pixels (laid as it is), by fractions (resampled or held), and stretched a little.
    struct Step {
        std::string what;
        Point by;
        double scale;
    };
    const Step steps[] = {
        { "whole pixels", { 3, -2 }, 1 },
        { "whole pixels back", { -3, 2 }, 1 },
        { "a fraction", { 0.3, 0.2 }, 1 },
        { "another fraction", { 0.45, -0.35 }, 1 },
        { "stretched", { 0, 0 }, 1.02 },
        { "stretched and moved", { 5.5, 1 }, 0.98 },
    };
    for (const Step& step : steps) {
        {
            Immediate immediate;
            scene.ring->setPosition(scene.ring->position() + step.by);
            scene.ring->setTransform(kit::Transform3D::makeScale(step.scale, step.scale, 1));
        }
        scene.update(compositor);
        ASSERT_EQ(compositor.picturesDrawnInLastUpdate(), 0u) << step.what;
        auto reference = test::reference(*scene.root, Ring::kSize, Ring::kScale);
        test::expectSamePicture(reference, compositor.image(), step.what, 0.02);
        EXPECT_LE(test::compare(reference, compositor.image()).largest, 80) << step.what;
    }
}

TEST(PictureInk, APictureIsCutAnewWhenWhatItDrawsGrows)
{
    Ring scene;
    LayerCompositor compositor;
    scene.keepAsPicture(compositor);
    ASSERT_EQ(compositor.keptPictureCount(), 1u);
    // The ring's drawing grows past what its picture inked (a wider stroke, a darker shadow): it is
    // drawn afresh, kept again and cut to its new ink, moving by whole pixels and fractions meanwhile.
    {
        Immediate immediate;
        scene.ring->setLineWidth(7);
        scene.ring->setShadowOpacity(0.7);
    }
    size_t drawn = 0;
    const double moves[] = { 1, 1, 1, 1, 0.45, 1, -2.7, 1 };
    for (int frame = 0; frame < 8; ++frame) {
        {
            Immediate immediate;
            scene.ring->setPosition(scene.ring->position() + Point { moves[frame], 0 });
        }
        scene.update(compositor);
        drawn += compositor.picturesDrawnInLastUpdate();
        auto reference = test::reference(*scene.root, Ring::kSize, Ring::kScale);
        test::expectSamePicture(reference, compositor.image(), "grown, frame " + std::to_string(frame), 0.02);
        EXPECT_LE(test::compare(reference, compositor.image()).largest, 80) << frame;
    }
    EXPECT_GE(drawn, 1u);
    EXPECT_EQ(compositor.keptPictureCount(), 1u);
}

} // namespace
