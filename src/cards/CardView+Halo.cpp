#include "cards/CardView.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"
#include "kit/Transaction.h"
#include "model/Tokens.h"

namespace vidar {

namespace {

// The card's outline glowing in `color`: two blurred fills of decreasing reach and a 2-point stroke.
// Only the glow outside the outline shows, since the halo lies beneath the opaque card surface.
std::shared_ptr<const kit::Image> drawHalo(const kit::Color& color, double pad, double scale)
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    const kit::Size size { Tokens::Card::size.width + 2 * pad, Tokens::Card::size.height + 2 * pad };
    const kit::Rect drawing { { 0, 0 }, size };
    const kit::Path outline = kit::Path::roundedRect(drawing.insetBy(pad, pad), Tokens::Card::cornerRadius);

    auto root = kit::Layer::create();
    root->setAnchorPoint({ 0, 0 });
    root->setBounds(drawing);
    auto layer = [&](double blur) {
        auto shape = kit::ShapeLayer::create();
        shape->setAnchorPoint({ 0, 0 });
        shape->setFrame(drawing);
        shape->setPath(outline);
        if (blur > 0) {
            shape->setFillColor(color);
            shape->setShadowColor(color);
            shape->setShadowOpacity(1);
            shape->setShadowOffset({ 0, 0 });
            shape->setShadowRadius(blur);
        } else {
            shape->setFillColor(std::nullopt);
            shape->setStrokeColor(color);
            shape->setLineWidth(2);
        }
        root->addSublayer(shape);
    };
    layer(18);
    layer(9);
    layer(0);

    auto image = kit::renderToImage(*root, size, scale);
    // A halo that cannot be drawn stays empty; the card still works without it.
    return std::make_shared<const kit::Image>(image ? std::move(*image) : kit::Image());
}

std::shared_ptr<const kit::Image>& warmHaloCache()
{
    static std::shared_ptr<const kit::Image> s_warmHaloCache;
    return s_warmHaloCache;
}

std::shared_ptr<const kit::Image>& goldenHaloCache()
{
    static std::shared_ptr<const kit::Image> s_goldenHaloCache;
    return s_goldenHaloCache;
}

} // namespace

std::shared_ptr<const kit::Image> CardView::warmHaloImage(double pad, double scale)
{
    // Drawn once: every card passes the same pad, and later calls share the first image.
    auto& cache = warmHaloCache();
    if (!cache)
        cache = drawHalo(kit::Color::fromRGB255(255, 179, 122), pad, scale);
    return cache;
}

std::shared_ptr<const kit::Image> CardView::goldenHaloImage(double pad, double scale)
{
    auto& cache = goldenHaloCache();
    if (!cache)
        cache = drawHalo(Tokens::Glow::golden(), pad, scale);
    return cache;
}

} // namespace vidar
