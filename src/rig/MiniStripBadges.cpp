#include "rig/MiniStripBadges.h"

#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Window.h"
#include "model/Tokens.h"
#include "rig/MiniStripView.h"

namespace vidar {

namespace {

constexpr double kBadgeSize = 44;
constexpr double kTraceSize = 17;
constexpr double kEmberSize = 34;

} // namespace

std::shared_ptr<MiniHeadBadge> MiniHeadBadge::create()
{
    return std::shared_ptr<MiniHeadBadge>(new MiniHeadBadge);
}

MiniHeadBadge::MiniHeadBadge()
    : PressableView({ 0, 0, kBadgeSize, kBadgeSize }, 0.92, 4)
    , m_plate(kit::Layer::create())
    , m_head(kit::Layer::create())
    , m_ring(kit::ShapeLayer::create())
{
    const kit::Rect bounds = this->bounds();
    layer()->setShadowColor(kit::Color::black());
    layer()->setShadowOpacity(0.3);
    layer()->setShadowRadius(4);
    layer()->setShadowOffset({ 0, -2 });
    layer()->setShadowPath(kit::Path::ellipse(bounds));

    m_plate->setName("badge.plate");
    m_plate->setAnchorPoint({ 0, 0 });
    m_plate->setFrame(bounds);
    m_plate->setCornerRadius(kBadgeSize / 2);
    m_plate->setBackgroundColor(kit::Color::fromHex(0x1B1B21));
    layer()->addSublayer(m_plate);

    m_head->setName("badge.head");
    m_head->setAnchorPoint({ 0, 0 });
    m_head->setFrame(bounds.insetBy(3, 3));
    m_head->setCornerRadius(19);
    m_head->setMasksToBounds(true);
    // The still fills the circle and is cropped to it.
    m_head->setContentsGravity(kit::ContentsGravity::resizeAspectFill);
    m_plate->addSublayer(m_head);

    m_ring->setName("badge.ring");
    m_ring->setAnchorPoint({ 0, 0 });
    m_ring->setFrame(bounds);
    m_ring->setPath(kit::Path::ellipse(bounds.insetBy(1, 1)));
    m_ring->setFillColor(std::nullopt);
    m_ring->setLineWidth(2);
    layer()->addSublayer(m_ring);
}

double MiniHeadBadge::backingScale() const
{
    return window() ? window()->backingScaleFactor() : 2;
}

void MiniHeadBadge::update(int index, const std::shared_ptr<const kit::Image>& image, const kit::Color& ring)
{
    m_index = index;
    // The strip is filled again whenever anything on the shelf changes (twice a second while friends
    // come and go): the kept portrait, or one drawn the same as the one shown, keeps the one shown, so
    // that the badge is not drawn again for nothing. The kept one is known by its address alone.
    const auto& shown = m_head->contents();
    if (shown != image && !(shown && image && *shown == *image))
        m_head->setContents(image);
    m_head->setContentsScale(backingScale());
    m_ring->setStrokeColor(ring);
}

void MiniHeadBadge::setTrace(const std::optional<std::string>& emoji, bool amber)
{
    std::optional<std::string> key;
    if (emoji)
        key = amber ? *emoji + "!" : *emoji;
    if (key == m_traceKey)
        return;
    m_traceKey = key;
    if (m_traceLayer) {
        m_traceLayer->removeFromSuperlayer();
        m_traceLayer.reset();
    }
    if (!emoji)
        return;

    // Centred under the badge, hanging 3 points below its bottom edge, above the ring.
    auto container = kit::Layer::create();
    container->setName("badge.trace");
    container->setFrame({ (bounds().width() - kTraceSize) / 2, -3, kTraceSize, kTraceSize });
    container->setZPosition(20);

    const kit::Rect disc { 0, 0, kTraceSize, kTraceSize };
    auto plate = kit::ShapeLayer::create();
    plate->setName("badge.trace.disc");
    plate->setFrame(disc);
    plate->setPath(kit::Path::ellipse(disc));
    plate->setFillColor(amber ? kit::Color::fromHex(0xF0A24B, 0.97) : kit::Color::white(0.96));
    plate->setShadowColor(kit::Color::black());
    plate->setShadowOpacity(0.35);
    plate->setShadowRadius(2);
    plate->setShadowOffset({ 0, -1 });
    container->addSublayer(plate);

    const double scale = backingScale();
    auto glyph = kit::Layer::create();
    glyph->setName("badge.trace.emoji");
    glyph->setFrame(disc);
    glyph->setContents(
        std::make_shared<const kit::Image>(MiniStripView::emojiImage(*emoji, disc.size, scale)));
    glyph->setContentsScale(scale);
    container->addSublayer(glyph);

    layer()->addSublayer(container);
    m_traceLayer = container;
    kit::SpringAnimation pop(std::string(kit::LayerKeyPath::transformScale), 0.0, 1.0, 12, 420);
    container->addAnimation(pop, "pop");
}

void MiniHeadBadge::tapped()
{
    if (onTap)
        onTap(m_index);
}

std::shared_ptr<MiniHistoryEmber> MiniHistoryEmber::create()
{
    return std::shared_ptr<MiniHistoryEmber>(new MiniHistoryEmber);
}

MiniHistoryEmber::MiniHistoryEmber()
    : PressableView({ 0, 0, kEmberSize, kEmberSize }, 0.94, 4)
    , m_plate(kit::Layer::create())
    , m_glyph(kit::ShapeLayer::create())
{
    const kit::Rect bounds = this->bounds();
    m_plate->setName("ember.plate");
    m_plate->setAnchorPoint({ 0, 0 });
    m_plate->setFrame(bounds);
    m_plate->setCornerRadius(11);
    m_plate->setCornerCurve(kit::CornerCurve::continuous);
    m_plate->setShadowPath(kit::Path::roundedRect(bounds, 11, kit::CornerCurve::continuous));
    m_plate->setBorderWidth(1);
    m_plate->setBackgroundColor(Tokens::Chrome::cellFill());
    layer()->addSublayer(m_plate);

    // A clock: a circle with the hour hand up and the minute hand towards three o'clock.
    const kit::Rect square = bounds.insetBy(9, 9);
    const double r = std::min(square.width(), square.height()) / 2;
    const kit::Point c = square.center();
    kit::Path clock = kit::Path::ellipse({ c.x - r, c.y - r, 2 * r, 2 * r });
    clock.moveTo(c);
    clock.addLineTo(c + kit::Point { 0, 0.58 * r });
    clock.moveTo(c);
    clock.addLineTo(c + kit::Point { 0.46 * r, 0.08 * r });
    m_glyph->setName("ember.glyph");
    m_glyph->setAnchorPoint({ 0, 0 });
    m_glyph->setFrame(bounds);
    m_glyph->setPath(clock);
    m_glyph->setFillColor(std::nullopt);
    m_glyph->setLineWidth(1.6);
    m_glyph->setLineCap(kit::LineCap::round);
    m_glyph->setLineJoin(kit::LineJoin::round);
    layer()->addSublayer(m_glyph);
    setState(0, 0);
}

void MiniHistoryEmber::setState(int unread, int actionable)
{
    if (unread != 0) {
        const kit::Color& glow
            = actionable >= 1 ? Tokens::Chrome::unreadAmber() : Tokens::Chrome::unreadWarm();
        m_plate->setShadowColor(glow);
        m_plate->setShadowOffset({ 0, 0 });
        m_plate->setShadowRadius(6);
        m_plate->setShadowOpacity(0.5);
        m_plate->setBorderColor(glow.withAlpha(0.55));
        m_glyph->setStrokeColor(Tokens::Chrome::glyphHover());
    } else {
        m_plate->setShadowColor(kit::Color::black());
        m_plate->setShadowOffset({ 0, -2 });
        m_plate->setShadowRadius(5);
        m_plate->setShadowOpacity(0.35);
        m_plate->setBorderColor(Tokens::Chrome::border());
        m_glyph->setStrokeColor(Tokens::Chrome::glyphIdle());
    }
}

void MiniHistoryEmber::tapped()
{
    if (onTap)
        onTap();
}

} // namespace vidar
