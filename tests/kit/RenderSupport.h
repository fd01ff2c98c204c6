#pragma once

#include "kit/Image.h"
#include "kit/Layer.h"
#include "kit/Snapshot.h"
#include "kit/Transaction.h"

#include <gtest/gtest.h>

namespace test {

// Changes made in a test take effect at once, without implicit animations.
struct Immediate {
    Immediate() { kit::Transaction::setDisableActions(true); }
    kit::Transaction transaction;
};

// A rendered layer tree, read back in the root's own coordinates (points, y up).
struct Rendered {
    kit::Image image;
    double scale { 1 };
    double height { 0 };

    // The pixel holding the point.
    kit::Color at(kit::Point point) const
    {
        return image.colorAt(static_cast<int>(std::floor(point.x * scale)),
            static_cast<int>(std::floor((height - point.y) * scale)));
    }
    double alpha(kit::Point point) const { return at(point).alpha; }
};

inline Rendered render(const kit::Layer& root, kit::Size size, double scale = 1)
{
    auto image = kit::renderToImage(root, size, scale);
    EXPECT_TRUE(image) << (image ? "" : image.error().message);
    return { image ? std::move(*image) : kit::Image(), scale, size.height };
}

// A root layer of the given size with its origin at the lower left.
inline std::shared_ptr<kit::Layer> makeRoot(double width, double height)
{
    auto root = kit::Layer::create();
    root->setAnchorPoint({ 0, 0 });
    root->setBounds({ 0, 0, width, height });
    return root;
}

// Pixels whose alpha is at least `threshold`, and the box holding them (in pixels, rows from the top).
struct Ink {
    int count { 0 };
    int x0 { 0 }, y0 { 0 }, x1 { -1 }, y1 { -1 };
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

inline Ink ink(const kit::Image& image, double threshold = 0.25)
{
    Ink result;
    result.x0 = image.width();
    result.y0 = image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.colorAt(x, y).alpha < threshold)
                continue;
            ++result.count;
            result.x0 = std::min(result.x0, x);
            result.y0 = std::min(result.y0, y);
            result.x1 = std::max(result.x1, x);
            result.y1 = std::max(result.y1, y);
        }
    }
    return result;
}

} // namespace test
