#pragma once

#include "kit/AffineTransform.h"
#include "kit/Color.h"
#include "kit/DrawingReach.h"
#include "kit/FunctionRef.h"
#include "kit/Geometry.h"
#include "kit/Homography.h"
#include "kit/Path.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kit {

class Layer;
class ShapeLayer;
class GradientLayer;

namespace detail {

// A rectangle of whole device pixels.
struct PixelBox {
    int x0 { 0 }, y0 { 0 }, x1 { 0 }, y1 { 0 };
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
    int64_t area() const { return isEmpty() ? 0 : int64_t(width()) * height(); }
    PixelBox inflated(int by) const { return { x0 - by, y0 - by, x1 + by, y1 + by }; }
    PixelBox intersection(const PixelBox& o) const
    {
        return { std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1) };
    }
    PixelBox united(const PixelBox& o) const
    {
        if (isEmpty())
            return o;
        if (o.isEmpty())
            return *this;
        return { std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1) };
    }
    bool intersects(const PixelBox& o) const { return !intersection(o).isEmpty(); }
    bool operator==(const PixelBox&) const = default;
};

// An alpha (of a colour or an opacity) below this rounds to nothing in 8-bit pixels: what is drawn with
// it leaves every pixel as it was, so a layer that draws only with such alphas draws nothing at all and
// is neither painted, kept nor counted in any damage. (A colour that has faded all but out, like a veil
// eased towards transparent that stops a hair short of it, would otherwise cost a full composite.)
inline constexpr double kInvisibleAlpha = 0.5 / 255;
inline bool isVisibleAlpha(double alpha)
{
    return alpha >= kInvisibleAlpha && alpha <= 1e300;
}

// Whether a colour is there and shows.
bool isVisible(const std::optional<Color>& color);
// Whether every point of a path is finite.
bool isFinite(const Path& path);
// A layer's corner radius within `bounds`: no more than half their shorter side, none when not finite.
double clampedRadius(const Layer& layer, const Rect& bounds);
// The outline of `bounds` with the layer's corners: what its background fills and its rounded clip cuts.
Path boundsPath(const Layer& layer, const Rect& bounds);

// The whole pixels that hold `rect` (clamped far outside any surface).
PixelBox pixelBox(const Rect& rect);
// The whole pixels of a context's clip.
PixelBox clipBox(cairo_t* cr);

bool hasShadow(const Layer& layer);
// How many device pixels past its source a layer's shadow may reach, blur and offset together.
int shadowReach(const Layer& layer, const AffineTransform& t);
// The miter limit a shape layer's stroke is drawn with.
double strokedMiterLimit(const ShapeLayer& layer);
// The area of its own coordinates that a layer alone (no sublayers) may draw into, its shadow apart.
Rect ownExtent(const Layer& layer);
// Where a layer's shadow falls before it is blurred (its source moved by the offset), and how far its
// blur shows past that at the shadow's opacity, in the layer's coordinates; none when the layer casts
// no shadow.
std::optional<Rect> shadowSource(const Layer& layer, const Rect& drawn);
std::optional<Rect> shadowExtent(const Layer& layer, const Rect& drawn);
// The area of its own coordinates that a layer and its sublayers may draw into (`drawn`), and the outline
// of the same with the blur of their shadows left out (`sharp`: what the drawing's edges lie within, its
// rounded corners cut off along the diagonals), or none when a
// perspective makes it unbounded. composeExtents() unites the sublayers' extents placed in the layer's
// plane as `placedSublayer` gives them: placedExtents() of their own extents and their maps into the
// layer's plane (Homography of presentedTransformToSuperlayer()).
struct Extents {
    Rect drawn;
    DrawingReach sharp;
};
// A sublayer's extents in its superlayer's plane; `draws` false when it draws nothing there.
struct PlacedExtents {
    bool draws { false };
    Extents extents;
};
std::optional<Rect> localExtent(const Layer& layer);
std::optional<Extents> localExtents(const Layer& layer);
// Extents placed by `plane`; none when the plane sends a corner of them to infinity.
std::optional<PlacedExtents> placedExtents(const Extents& inner, const Homography& plane);
std::optional<Extents> composeExtents(
    const Layer& layer, FunctionRef<std::optional<PlacedExtents>(const Layer&)> placedSublayer);

class Painter;
struct OutlineCoverage;

// What a renderer that keeps pictures between frames offers the painter. The painter asks before it
// draws each layer whose place on the device is affine.
class PaintCache {
public:
    virtual ~PaintCache() = default;
    // Draws the layer (and everything under it) at `opacity` from what it keeps, or leaves it out
    // because nothing of it lies in the area being repainted; false when the painter must draw it.
    virtual bool paintLayer(
        Painter& painter, const Layer& layer, const Homography& h, const AffineTransform& t, double opacity)
        = 0;
    // Where and how opaque the layer is drawn, given where the painter would place it: a cache may
    // keep a layer where it was last drawn while it has moved or faded by less than can be seen.
    virtual void heldPlacement(const Layer& layer, Homography& toDevice, double& opacity)
    {
        (void)layer, (void)toDevice, (void)opacity;
    }
    // localExtent(), remembered between frames.
    virtual std::optional<Rect> extent(const Layer& layer) = 0;
    // The kept blurred shadow mask (A8) of a layer for this key, or null.
    struct ShadowKey {
        uint64_t sourceVersion { 0 };
        double a { 0 }, b { 0 }, c { 0 }, d { 0 };
        double fractionX { 0 }, fractionY { 0 };
        double sigma { 0 };
        bool operator==(const ShadowKey&) const = default;
    };
    struct ShadowMask {
        cairo_surface_t* surface { nullptr };
        // The mask's top-left pixel relative to the whole-pixel part of the layer's device origin.
        int x { 0 }, y { 0 };
    };
    virtual std::optional<ShadowMask> shadowMask(const Layer& layer, const ShadowKey& key) = 0;
    virtual void keepShadowMask(
        const Layer& layer, const ShadowKey& key, cairo_surface_t* surface, int x, int y)
        = 0;
    // How the sublayers of a layer from one index on are drawn: `count` of them (at least one) either
    // drawn by the cache from one picture kept of them together (`drawn`), or left to the painter to
    // draw one by one. Runs of sublayers that keep drawing the same while another one beside them
    // changes at every frame (a card's shadows and body under a breathing head, a head's parts around
    // a blinking eyelid) then cost one composite instead of one each.
    struct SublayerRun {
        size_t count { 1 };
        bool drawn { false };
    };
    // With `coverage`, a picture is laid through it (or through the clip `clip` sets where it cannot be).
    virtual SublayerRun paintSublayerRun(Painter& painter, const Layer& layer,
        const std::vector<Layer*>& sublayers, size_t from, const Homography& h, const AffineTransform& t,
        const OutlineCoverage* coverage, const std::function<void(cairo_t*)>* clip)
    {
        (void)painter, (void)layer, (void)h, (void)t, (void)coverage, (void)clip;
        return { sublayers.size() - from, false };
    }
    // Whether rounded clips are applied once to the finished subtree instead of to every shape.
    virtual bool clipsGroups() const { return true; }
    // Whether the layer is about to be drawn from a kept picture (or not at all).
    virtual bool drawsFromPicture(const Layer& layer)
    {
        (void)layer;
        return false;
    }
    // The coverage of a layer's rounded outline in the device pixels of `box`, kept while the outline
    // (`key`) stays the same; `fill` fills the outline on an A8 context whose user space is device
    // pixels. Null when the cache keeps none.
    struct OutlineKey {
        AffineTransform toDevice;
        double x { 0 }, y { 0 }, width { 0 }, height { 0 };
        double radius { 0 };
        int curve { 0 };
        bool operator==(const OutlineKey&) const = default;
    };
    virtual const OutlineCoverage* outlineCoverage(
        const Layer& layer, const OutlineKey& key, PixelBox box, const std::function<void(cairo_t*)>& fill)
    {
        (void)layer, (void)key, (void)box, (void)fill;
        return nullptr;
    }
    // The coverage of a filled shape in the device pixels of `box`, kept while the shape and its place
    // (`key`) stay the same; `fill` fills it on an A8 context whose user space is device pixels. What a
    // still shape costs at each repaint across its edges is then our kernel's fill through it, not
    // cairo's rasterising of its path. Null when the cache keeps none.
    struct ShapeKey {
        Path path;
        AffineTransform toDevice;
        // The layer's bounds on the device, that clip the shape.
        double clipX { 0 }, clipY { 0 }, clipWidth { 0 }, clipHeight { 0 };
        bool evenOdd { false };
        bool operator==(const ShapeKey&) const = default;
    };
    virtual const OutlineCoverage* shapeCoverage(
        const Layer& layer, const ShapeKey& key, PixelBox box, const std::function<void(cairo_t*)>& fill)
    {
        (void)layer, (void)key, (void)box, (void)fill;
        return nullptr;
    }
    // paintLayer(), the kept picture laid only through `coverage` (or through the clip that `clip` sets
    // where it cannot be); false, with nothing drawn, when the painter must draw the layer itself.
    virtual bool paintLayerThrough(Painter& painter, const Layer& layer, const Homography& h,
        const AffineTransform& t, double opacity, const OutlineCoverage& coverage,
        const std::function<void(cairo_t*)>& clip)
    {
        (void)painter, (void)layer, (void)h, (void)t, (void)opacity, (void)coverage, (void)clip;
        return false;
    }
    // A layer's own drawing (what it draws itself, beneath its sublayers, or its border, above them)
    // from a picture kept of it, laid through `coverage` (or through the clip `clip` sets where it
    // cannot be); `draw` draws that part on a context whose user space is device pixels, the border in
    // the colour it is given (none: the layer's own). The border is kept by its shape alone, drawn in an
    // opaque colour and laid at its colour's alpha, so a border whose colour changes at every frame (a
    // pulsing glow) is coloured afresh instead of stroked again. False, with nothing drawn, when the
    // painter must draw it.
    enum class OwnDrawing { beneath, above };
    using OwnPainting = std::function<void(cairo_t*, const std::optional<Color>& borderColour)>;
    virtual bool paintOwnThrough(const Layer& layer, OwnDrawing part, const AffineTransform& t,
        cairo_t* target, const OutlineCoverage& coverage, const std::function<void(cairo_t*)>& clip,
        const OwnPainting& draw)
    {
        (void)layer, (void)part, (void)t, (void)target, (void)coverage, (void)clip, (void)draw;
        return false;
    }
    // A transparent ARGB32 image of `width` × `height` to draw into for a moment, given back (with
    // giveBackScratch()) before anything else borrowed after it; null when the painter must make its own.
    virtual cairo_surface_t* borrowScratch(int width, int height)
    {
        (void)width, (void)height;
        return nullptr;
    }
    virtual void giveBackScratch(cairo_surface_t* scratch) { (void)scratch; }
    // Between these, the painter draws off screen something the area being repainted depends on, so
    // no layer may be left out for lying outside that area.
    virtual void beginOffscreen() = 0;
    virtual void endOffscreen() = 0;
};

// Draws layer trees onto one Cairo context whose user space is device pixels, with y down. With a
// cache, kept pictures stand in for unchanged layers; without one every layer is drawn afresh.
class Painter {
public:
    explicit Painter(cairo_t* cr, PaintCache* cache = nullptr)
        : m_cr(cr)
        , m_cache(cache)
    {
    }

    cairo_t* context() const { return m_cr; }

    // `toDevice` maps the layer's own coordinates to device pixels.
    void paint(const Layer& layer, const Homography& toDevice);
    // The layer and its sublayers, masked, at full opacity, the layer itself never from the cache:
    // what a cache keeps of the layer.
    void paintWhole(const Layer& layer, const Homography& h, const AffineTransform& t);
    // `count` of `sublayers` of a layer that `parentToDevice` places, from index `from` on.
    void paintSublayers(
        const std::vector<Layer*>& sublayers, size_t from, size_t count, const Homography& parentToDevice);

    // The coverage of the layer's rounded outline on the device, from the cache; null when it keeps none.
    const OutlineCoverage* outlineCoverageOf(const Layer& layer, const AffineTransform& t);

private:
    // Where and at what opacity a layer placed by `placed` is drawn (where the cache keeps it, if it
    // holds it in place); none when it draws nothing, hidden or transparent.
    struct Placement {
        Homography toDevice;
        double opacity { 1 };
    };
    std::optional<Placement> placementOf(const Layer& layer, const Homography& placed);
    void paintSublayer(const Layer& layer, const Homography& parentToDevice);
    std::optional<Rect> extentOf(const Layer& layer);
    void clipToExtent(const Layer& layer, const AffineTransform& t);
    void paintMasked(const Layer& layer, const Homography& h, const AffineTransform& t, double opacity);
    // paintMasked() of a layer that only fills its bounds, masked by one filled shape; false, with nothing
    // drawn, for any other.
    bool paintFillThroughMask(
        const Layer& layer, const Homography& h, const AffineTransform& t, double opacity);
    void paintBody(const Layer& layer, const AffineTransform& t, const Homography& h);
    void paintShadowAndContent(const Layer& layer, const AffineTransform& t, const Homography& h);
    // Whether the whole of the current clip, or of a box, lies inside the layer's rounded bounds.
    bool clipLiesInside(const Layer& layer, const Rect& bounds, const AffineTransform& t);
    bool boxLiesInside(const Layer& layer, const Rect& bounds, const AffineTransform& t, PixelBox box);
    void clipToRoundedBounds(const Layer& layer, const AffineTransform& t);
    // A sublayer of `owner` from its kept picture through the kept coverage of the owner's outline;
    // false, with nothing drawn, when it must go through the outline's clip.
    bool paintThroughOutline(const Layer& owner, const AffineTransform& ownerToDevice, const Layer& sublayer,
        const Homography& placed);
    // `sublayers` [from, to) of `owner` (placed by `parentToDevice`), each through the owner's outline:
    // one that lies inside it as it is, one drawn from its kept picture through the outline's coverage,
    // and each run of the others drawn together apart and laid through the coverage, in their order.
    void paintSublayersThroughOutline(const Layer& owner, const AffineTransform& ownerToDevice,
        const std::vector<Layer*>& sublayers, size_t from, size_t to, const Homography& parentToDevice);
    // Draws what `draw` draws within `box` (device pixels) apart, and lays it through the coverage of
    // `owner`'s outline.
    void paintApartThroughOutline(const Layer& owner, const AffineTransform& ownerToDevice, PixelBox box,
        const std::function<void(Painter&)>& draw);
    // Whether a sublayer of the owner whose outline's coverage is `m_ownerCoverage`, placed by `placed`,
    // is clipped by a rounded outline of its own that lies where the owner's covers wholly.
    bool outlineLiesInside(const Layer& layer, const Homography& placed);
    // The device pixels a layer placed by `placed` may draw into within the clip: empty when it draws
    // nothing, none when they are unbounded.
    std::optional<PixelBox> drawnBox(const Layer& layer, const Homography& placed);
    // A layer's own drawing beneath its sublayers (background, contents, shape, gradient, text) or above
    // them (its border, in `borderColour` when one is given).
    void paintOwn(const Layer& layer, const AffineTransform& t, PaintCache::OwnDrawing part,
        const std::optional<Color>& borderColour = std::nullopt);
    void paintOwnThroughOutline(const Layer& layer, const AffineTransform& t, PaintCache::OwnDrawing part);
    void paintShadowOfWhole(const Layer& layer, const AffineTransform& t, const Homography& h);
    void paintContent(const Layer& layer, const AffineTransform& t, const Homography& h);
    void paintContents(const Layer& layer, const Rect& bounds);
    void paintShape(const ShapeLayer& layer);
    void paintGradient(const GradientLayer& layer, const Rect& bounds);
    // Blurs the alpha of what `drawSource` draws (in device pixels) within `box` and lays it beneath.
    void paintShadow(const Layer& layer, const AffineTransform& t, PixelBox box, uint64_t sourceVersion,
        const std::function<void(cairo_t*)>& drawSource);
    void paintProjected(const Layer& layer, const Homography& h);

    cairo_t* m_cr;
    PaintCache* m_cache;
    // The layer whose rounded clip is applied to its own drawing and to each sublayer that reaches it,
    // instead of once to everything it draws, through the coverage of its outline.
    const Layer* m_roundedClipOwner { nullptr };
    const OutlineCoverage* m_ownerCoverage { nullptr };
};

} // namespace detail
} // namespace kit
