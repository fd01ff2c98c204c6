// kit-window-demo [screenshot.png]
//
// Opens a borderless panel at the bottom centre of the main screen, shows a few shapes and texts in
// it, waits until the window has been drawn, writes a screenshot of the whole X display to the given
// file (kit-window-demo.png by default) and quits. Needs DISPLAY; under Xvfb no compositor runs, so
// the panel shows its opaque fallback colour around the card.

#include "kit/GradientLayer.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"
#include "kit/TextLayer.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/X11Capture.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

std::shared_ptr<kit::ShapeLayer> head(kit::Point center, kit::Color skin)
{
    auto face = kit::ShapeLayer::create();
    face->setFrame({ center.x - 30, center.y - 30, 60, 60 });
    face->setPath(kit::Path::ellipse({ 0, 0, 60, 60 }));
    face->setFillColor(skin);
    face->setStrokeColor(kit::Color::fromHex(0x0B0B10));
    face->setLineWidth(3);
    for (double x : { 20.0, 40.0 }) {
        auto eye = kit::ShapeLayer::create();
        eye->setFrame({ x - 4, 30, 8, 11 });
        eye->setPath(kit::Path::ellipse({ 0, 0, 8, 11 }));
        eye->setFillColor(kit::Color::fromHex(0x0B0B10));
        face->addSublayer(eye);
    }
    auto smile = kit::ShapeLayer::create();
    smile->setFrame({ 18, 12, 24, 14 });
    kit::Path curve;
    curve.moveTo({ 2, 10 });
    curve.addQuadCurveTo({ 22, 10 }, { 12, 0 });
    smile->setPath(curve);
    smile->setFillColor(std::nullopt);
    smile->setStrokeColor(kit::Color::fromHex(0x0B0B10));
    smile->setLineWidth(3);
    smile->setLineCap(kit::LineCap::round);
    face->addSublayer(smile);
    return face;
}

std::shared_ptr<kit::ShapeLayer> star(kit::Point center, double radius, kit::Color color)
{
    std::vector<kit::Point> points;
    for (int i = 0; i < 10; ++i) {
        const double angle = std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const double r = i % 2 == 0 ? radius : radius * 0.45;
        points.push_back({ radius + r * std::cos(angle), radius + r * std::sin(angle) });
    }
    auto shape = kit::ShapeLayer::create();
    shape->setFrame({ center.x - radius, center.y - radius, 2 * radius, 2 * radius });
    shape->setPath(kit::Path::polygon(points));
    shape->setFillColor(color);
    return shape;
}

std::shared_ptr<kit::TextLayer> text(
    const char* string, kit::Rect frame, double size, kit::FontWeight weight, kit::Color color)
{
    auto layer = kit::TextLayer::create();
    layer->setFrame(frame);
    layer->setString(string);
    layer->setFont(kit::Font::rounded(size, weight));
    layer->setForegroundColor(color);
    return layer;
}

std::shared_ptr<kit::Layer> makeScene(kit::Size size)
{
    auto root = kit::Layer::create();
    root->setBounds({ 0, 0, size.width, size.height });

    auto card = kit::Layer::create();
    card->setFrame({ 20, 20, size.width - 40, size.height - 40 });
    card->setBackgroundColor(kit::Color::fromHex(0x1E1E26));
    card->setCornerRadius(24);
    card->setBorderColor(kit::Color::white(0.18));
    card->setBorderWidth(1.5);
    card->setShadowOpacity(0.32);
    card->setShadowOffset({ 0, -8 });
    card->setShadowRadius(12);
    root->addSublayer(card);

    auto glow = kit::GradientLayer::create();
    glow->setFrame({ 0, 0, size.width - 40, 70 });
    glow->setColors({ kit::Color::fromHex(0xFF8A5B, 0.55), kit::Color::fromHex(0x7B61FF, 0.0) });
    glow->setStartPoint({ 0.5, 0 });
    glow->setEndPoint({ 0.5, 1 });
    card->addSublayer(glow);
    card->setMasksToBounds(true);

    const kit::Color skins[]
        = { kit::Color::fromHex(0xF6C9A8), kit::Color::fromHex(0xC98B5E), kit::Color::fromHex(0x8D5A3B) };
    for (int i = 0; i < 3; ++i)
        card->addSublayer(head({ 70.0 + 100 * i, 90 }, skins[i]));
    card->addSublayer(star({ size.width - 100, 95 }, 34, kit::Color::fromHex(0xFFD23F)));

    card->addSublayer(text("Видар · полка", { 24, size.height - 40 - 54, 360, 34 }, 24, kit::FontWeight::bold,
        kit::Color::white()));
    card->addSublayer(text("три друга рядом ☕️", { 24, size.height - 40 - 80, 360, 22 }, 15,
        kit::FontWeight::medium, kit::Color::white(0.7)));
    return root;
}

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string output = argc > 1 ? argv[1] : "kit-window-demo.png";

    kit::GlibMainQueue queue;
    kit::MainQueue::setMain(&queue);
    auto desktop = kit::GtkDesktop::open();
    if (!desktop) {
        std::fprintf(stderr, "%s\n", desktop.error().c_str());
        return 1;
    }
    const auto screen = (*desktop)->screens().mainScreen();
    if (!screen) {
        std::fprintf(stderr, "[demo] нет ни одного экрана\n");
        return 1;
    }

    const kit::Size size { 520, 260 };
    const kit::Rect visible = screen->visibleFrame;
    kit::GtkPanel panel(
        **desktop, { visible.midX() - size.width / 2, visible.minY() + 16, size.width, size.height });
    panel.setOpaqueFallbackColor(kit::Color::fromHex(0x2B3A4A));
    panel.setRootLayer(makeScene(size));
    panel.orderFront();

    // Drawn, and the server has caught up with the drawing.
    queue.runUntil([&] { return panel.renderCount() > 0 && panel.isOnScreen(); }, 10.0);
    (*desktop)->sync();
    queue.runUntil([] { return false; }, 0.2);
    (*desktop)->sync();
    if (panel.renderCount() == 0) {
        std::fprintf(stderr, "[demo] окно так и не было нарисовано\n");
        return 1;
    }

    auto shot = kit::captureScreen((*desktop)->xdisplay());
    if (!shot) {
        std::fprintf(stderr, "%s\n", shot.error().c_str());
        return 1;
    }
    if (auto written = kit::writePNG(*shot, output); !written) {
        std::fprintf(stderr, "[demo] %s\n", written.error().message.c_str());
        return 1;
    }
    std::printf("[demo] снимок экрана: %s (%dx%d)\n", output.c_str(), shot->width(), shot->height());
    kit::MainQueue::setMain(nullptr);
    return 0;
}
