/*
 * Builds a small layer tree that is driven by frame number, and counts device pixels exactly with
 * integers. The Scene constructor makes the whole tree once and keeps handles to the layers that
 * step() then changes in place; a test calls step(), updates its compositor and compares pictures.
 * For damage checks, devicePixels() turns y-up points into y-down pixels, the form the other
 * helpers take, and both covers() and within() rest on sums of overlap(). onBackdrop() stands
 * apart: it turns a reference picture with transparency into the opaque one expected over a
 * backdrop.
 */
#pragma once

// What the compositor's tests share: a small scene with something of everything that animates, and
// measures of the damage rectangles a frame reports.

#include "RenderSupport.h"
#include "kit/LayerCompositor.h"
#include "kit/ShapeLayer.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace layer_compositor_scene {

using kit::Color;
using kit::DeviceRect;
using kit::LayerCompositor;
using kit::Path;
using kit::Point;
using kit::Rect;
using kit::Size;
using kit::Transform3D;

constexpr double pi = std::numbers::pi;

using test::Immediate;

// Sets no bounds or position, only the path. A caller that moves the layer by its position sets
// those itself, as Scene does for its dot.
inline std::shared_ptr<kit::ShapeLayer> shape(const Path& path, Color fill, std::optional<Color> stroke = {})
{
    auto layer = kit::ShapeLayer::create();
    layer->setPath(path);
    layer->setFillColor(fill);
    layer->setStrokeColor(stroke);
    layer->setLineWidth(2);
    layer->setLineJoin(kit::LineJoin::round);
    return layer;
}

// A rectangle of device pixels for a rectangle of the root's points (y up) in a root `height` tall.
inline DeviceRect devicePixels(const Rect& rect, double height, double scale)
{
    // Near edges round down and far edges up, so a partly covered pixel counts as whole. The y
    // axis flips, so the top comes from maxY: { 10, 20, 5.5, 8 } in a root 160 tall at scale 2
    // gives { 20, 264, 11, 16 }.
    int x0 = static_cast<int>(std::floor(rect.minX() * scale));
    int y0 = static_cast<int>(std::floor((height - rect.maxY()) * scale));
    int x1 = static_cast<int>(std::ceil(rect.maxX() * scale));
    int y1 = static_cast<int>(std::ceil((height - rect.minY()) * scale));
    return { x0, y0, x1 - x0, y1 - y0 };
}

inline int64_t overlap(const DeviceRect& a, const DeviceRect& b)
{
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Both sides must be positive before multiplying: rectangles apart on both axes would
    // otherwise give two negative lengths and a positive area. Rectangles that only touch share
    // nothing.
    return x1 > x0 && y1 > y0 ? int64_t(x1 - x0) * (y1 - y0) : 0;
}

// Pixels shared by two rectangles are counted twice, so the sum is the damaged area only for
// disjoint rectangles.
inline int64_t area(const std::vector<DeviceRect>& rects)
{
    int64_t total = 0;
    for (const auto& r : rects)
        total += int64_t(r.width) * r.height;
    return total;
}

// Whether the (disjoint) damage rectangles cover all of `box`.
inline bool covers(const std::vector<DeviceRect>& damage, const DeviceRect& box)
{
    int64_t covered = 0;
    for (const auto& r : damage)
        covered += overlap(r, box);
    // Equality works only because no pixel is counted twice. An empty box is covered by any
    // damage, even none.
    return covered == int64_t(box.width) * box.height;
}

// Whether every damaged pixel lies within one of `allowed`.
inline bool within(const std::vector<DeviceRect>& damage, const std::vector<DeviceRect>& allowed)
{
    for (const auto& r : damage) {
        // Summed over the allowed rectangles, so damage may straddle two of them: 10 x 4 pixels
        // split 6 and 4 wide give 24 + 16 = 40 and pass. The sum is exact while the allowed
        // rectangles are disjoint.
        int64_t inside = 0;
        for (const auto& a : allowed)
            inside += overlap(r, a);
        if (inside < int64_t(r.width) * r.height)
            return false;
    }
    return true;
}

inline DeviceRect inflated(DeviceRect r, int by)
{
    return { r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by };
}

// The reference picture laid on an opaque colour, as the buffer of a panel that shows no desktop.
inline kit::Image onBackdrop(kit::Image image, const Color& color)
{
    // Blue first, to match the loop below, where channel 0 is the lowest byte of a pixel.
    const uint32_t backdrop[3] = { static_cast<uint32_t>(std::lround(color.blue * 255)),
        static_cast<uint32_t>(std::lround(color.green * 255)),
        static_cast<uint32_t>(std::lround(color.red * 255)) };
    uint32_t* pixels = image.pixels();
    for (int i = 0; i < image.width() * image.height(); ++i) {
        uint32_t p = pixels[i];
        uint32_t alpha = p >> 24;
        uint32_t result = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            // The pixel's channels are already multiplied by its alpha, so only the backdrop is
            // weighted, and 127 rounds the division to nearest. A channel of 128 at alpha 128 over
            // a backdrop of 32 gives 128 + 16 = 144.
            uint32_t value = ((p >> (8 * c)) & 0xFF) + (backdrop[c] * (255 - alpha) + 127) / 255;
            // The clamp keeps a channel larger than its alpha from carrying into the next byte.
            result |= std::min(value, 255u) << (8 * c);
        }
        pixels[i] = result;
    }
    return image;
}

// A small scene with something of everything that animates: cards with shadows, a clipped rounded
// group, a turning star, a fading badge, a morphing lid, a moving dot and a changing caption.
struct Scene {
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::Layer> card;
    std::shared_ptr<kit::Layer> movingCard;
    std::shared_ptr<kit::Layer> star;
    std::shared_ptr<kit::Layer> badge;
    std::shared_ptr<kit::ShapeLayer> lid;
    std::shared_ptr<kit::ShapeLayer> dot;
    std::shared_ptr<kit::Layer> clipped;
    std::shared_ptr<kit::TextLayer> caption;
    static constexpr Size kSize { 240, 160 };

    Scene()
    {
        // Named, so that it lives until the constructor ends and spans all the setters below.
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        root->setBackgroundColor(Color::fromHex(0x1B1B24));

        card = kit::Layer::create();
        card->setFrame({ 16, 20, 100, 124 });
        card->setBackgroundColor(Color::fromHex(0x2E2E3C));
        card->setCornerRadius(16);
        card->setShadowOpacity(0.45);
        card->setShadowRadius(8);
        // With y up, a negative offset drops the shadow below the card.
        card->setShadowOffset({ 0, -4 });
        root->addSublayer(card);

        clipped = kit::Layer::create();
        clipped->setFrame({ 8, 36, 84, 80 });
        clipped->setCornerRadius(18);
        clipped->setMasksToBounds(true);
        clipped->setBackgroundColor(Color::fromHex(0x7AC6F0));
        card->addSublayer(clipped);
        // The ellipse starts 10 points below the group's bottom edge, so the clip really cuts it.
        auto face
            = shape(Path::ellipse({ 12, -10, 60, 70 }), Color::fromHex(0xF6C9A8), Color::fromHex(0x0B0B10));
        clipped->addSublayer(face);
        lid = shape(Path::ellipse({ 22, 30, 18, 4 }), Color::fromHex(0xE0A98A));
        face->addSublayer(lid);

        star = kit::Layer::create();
        star->setBounds({ 0, 0, 30, 30 });
        star->setPosition({ 50, 18 });
        Path starPath;
        for (int i = 0; i < 10; ++i) {
            // Ten points alternate between radii 14 and 6 about (15, 15), the middle of the star's
            // bounds, starting at the top tip (15, 29).
            double r = i % 2 == 0 ? 14 : 6;
            double a = pi / 2 + i * pi / 5;
            Point p { 15 + r * std::cos(a), 15 + r * std::sin(a) };
            i == 0 ? starPath.moveTo(p) : starPath.addLineTo(p);
        }
        starPath.closeSubpath();
        star->addSublayer(shape(starPath, Color::fromHex(0xF2C879), Color::fromHex(0x0B0B10)));
        card->addSublayer(star);

        movingCard = kit::Layer::create();
        movingCard->setFrame({ 130, 70, 70, 60 });
        movingCard->setBackgroundColor(Color::fromHex(0x4C8DFF));
        movingCard->setCornerRadius(12);
        movingCard->setShadowOpacity(0.5);
        movingCard->setShadowRadius(5);
        // Repeats the card's size and corner radius, so it has to change along with them.
        movingCard->setShadowPath(Path::roundedRect({ 0, 0, 70, 60 }, 12));
        movingCard->addSublayer(shape(Path::ellipse({ 20, 15, 30, 30 }), Color::white(0.9)));
        root->addSublayer(movingCard);

        badge = kit::Layer::create();
        badge->setFrame({ 200, 20, 28, 28 });
        badge->setBackgroundColor(Color::fromHex(0xEF4E5F));
        badge->setCornerRadius(14);
        badge->setBorderWidth(2);
        badge->setBorderColor(Color::white());
        root->addSublayer(badge);

        dot = shape(Path::ellipse({ 0, 0, 10, 10 }), Color::fromHex(0x9FE0C4));
        dot->setBounds({ 0, 0, 10, 10 });
        dot->setPosition({ 130, 40 });
        root->addSublayer(dot);

        caption = kit::TextLayer::create();
        caption->setFrame({ 124, 136, 112, 20 });
        caption->setFontSize(13);
        caption->setStrokeColor(Color::black());
        caption->setStrokeWidth(2);
        caption->setString("кадр 0");
        root->addSublayer(caption);
    }

    // Values come from the frame number, not from the previous step, so frames can be repeated or
    // skipped. The caption's text is the exception: it changes only on multiples of ten and
    // otherwise keeps what it had.
    void step(int frame)
    {
        Immediate immediate;
        double t = frame / 60.0;
        // Breathing: the clipped group scales a little and bobs by fractions of a point.
        clipped->setTransform(
            Transform3D::makeTranslation(0, 0.7 * std::sin(2 * pi * t), 0)
                .scaled(1 + 0.015 * std::sin(2 * pi * t), 1 - 0.02 * std::sin(2 * pi * t), 1));
        // One turn in 60 frames, 6 degrees a frame.
        star->setTransform(Transform3D::makeRotation(2 * pi * t, 0, 0, 1));
        movingCard->setPosition({ 165 + 20 * std::sin(pi * t) + 0.37 * frame, 100 });
        badge->setOpacity(0.5 + 0.5 * std::cos(2 * pi * t));
        // A blink every 20 frames, 4 frames long.
        double closed = frame % 20 < 4 ? std::sin(pi * (frame % 20 + 1) / 5) : 0;
        // The top edge stays at 38 while the lower edge drops. Over the four blink frames closed
        // is about 0.59, 0.95, 0.95 and 0.59, so the height goes from 4 to about 17.3 at most.
        lid->setPath(Path::ellipse({ 22, 34 - 14 * closed, 18, 4 + 14 * closed }));
        // At scale 2 this is 3 whole pixels a frame; at scale 1 every odd frame lands on half a
        // pixel.
        dot->setPosition({ 130 + frame * 1.5, 40 });
        if (frame % 10 == 0)
            caption->setString("кадр " + std::to_string(frame));
        // Alternates between 0.6 and 1, so the caption changes at every frame even while its text
        // stays.
        caption->setForegroundColor(Color::white(0.6 + 0.4 * (frame % 2)));
    }
};

} // namespace layer_compositor_scene
