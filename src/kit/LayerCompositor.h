#pragma once

#include "kit/CairoHandles.h"
#include "kit/Color.h"
#include "kit/DeviceRect.h"
#include "kit/Geometry.h"
#include "kit/Image.h"
#include "kit/PictureBudget.h"
#include "kit/PlainPages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {

class Layer;

// Keeps a layer tree's picture between frames in a back buffer of its own (an image surface of the
// viewport's size in device pixels) and brings it up to date with as little drawing as it can:
//
// - Damage: every layer remembers the device rectangle it was last drawn in. A change of a layer (its
//   content, or where and how it is composited) damages the old and the new rectangle; a change under
//   a hidden or fully transparent layer damages nothing. Only the damaged region is repainted, and
//   subtrees outside it are passed over.
// - Kept pictures: a layer whose drawing (its content and everything under it) has not changed for a
//   few frames (and covers at most half the viewport) is rasterised once into a picture of its own at
//   the device scale and then only
//   composited while it moves, turns, scales a little or fades. A picture that would be magnified or
//   shrunk enough to blur is drawn again, and so is one left resampled when its layer comes to rest.
// - Runs of stable sublayers: sublayers of a layer that keep drawing the same while one beside them
//   changes at every frame (a card's shadows and body under a breathing head, a head's parts around a
//   blinking eyelid) are kept together in one picture and composited once.
// - Moves too small to see: a layer whose drawing has not changed stays where it was last drawn
//   (and at that opacity) while every corner of its drawing lies within a quarter of a device pixel of
//   its true place and its opacity within 1/255 of the true one. The blur of a shadow counts as the
//   shape that casts it: spread over many pixels, it changes too little across one for a few
//   hundredths of a pixel more to show. Each layer is measured against where
//   it was drawn, never against the last frame, so the error never grows past that; a layer that
//   comes to rest is drawn exactly where it is at the next update.
// - Budget: kept pictures not composited for a few seconds are let go, and so are the least recently
//   composited while they hold more than a cap (see pictureBudget()); a layer outside the window keeps
//   none.
// - Shadows: a layer's blurred shadow mask is kept, keyed by the shadow's shape, radius and scale, so
//   a moving layer reuses it.
// - What a layer that is hidden or fully transparent kept (its pictures and shadow mask, and all under
//   it) is let go at once: the memory follows what is on screen.
//
// With caching off, every update repaints the whole buffer from scratch, exactly as renderLayerTree()
// draws: the reference the kept pictures are measured against.
//
// Owned by whoever shows the tree (a panel, a benchmark, a test); main thread only.
class LayerCompositor {
public:
    enum class Caching {
        on,
        off,
    };

    explicit LayerCompositor(Caching caching = Caching::on);
    ~LayerCompositor();
    LayerCompositor(const LayerCompositor&) = delete;
    LayerCompositor& operator=(const LayerCompositor&) = delete;

    // Brings the back buffer up to date with the presented values of the tree, which is drawn as
    // renderLayerTree() draws it into a surface of viewport.size × scale pixels (rounded up). Returns
    // the rectangles repainted; a new root, viewport or scale repaints everything.
    const std::vector<DeviceRect>& update(const Layer& root, const Rect& viewport, double scale);
    // The next update repaints everything (kept pictures stay as long as their layers do not change).
    void setNeedsFullRepaint() { m_fullRepaint = true; }
    // An opaque colour the tree is drawn on, so that the buffer can replace what is on screen in one
    // copy; none (the default) leaves the buffer see-through where nothing is drawn. A change repaints
    // everything at the next update.
    void setBackdrop(const std::optional<Color>& color);
    const std::optional<Color>& backdrop() const { return m_backdrop; }
    // Makes the back buffer when it is first needed or changes size: a premultiplied ARGB32 image
    // surface of exactly that size (its pixels may live where another process reads them, such as
    // memory shared with the X server). Null, or a surface that is not such an image, falls back to
    // an image surface of the compositor's own.
    using SurfaceFactory = std::function<cairo::SurfaceHandle(int width, int height)>;
    void setSurfaceFactory(SurfaceFactory factory) { m_surfaceFactory = std::move(factory); }
    // How whole pages of the back buffer are freed, for giveBackPlainPages(); none (the default)
    // keeps them. Applies from the next buffer made.
    void setPageRelease(PlainPages::Release release) { m_pageRelease = std::move(release); }
    // Gives back the pages of the back buffer that hold only the backdrop (see PlainPages), while
    // nobody else reads the buffer. The buffer keeps its pixels: updates and image() fill in what they
    // touch, and whoever reads it otherwise calls prepareToRead() first. Returns the bytes given back.
    size_t giveBackPlainPages();
    void prepareToRead(const DeviceRect& rect) { m_plainPages.restore(rect); }

    // Whether a frame in which every layer that moved stays held (and nothing would be drawn) draws the
    // one held furthest from its place instead; off by default. For a window whose frames come so fast
    // (a hovered card's 60 a second) that a frame left undrawn shows as a stall in a smooth motion: what
    // such a frame draws is what the next frames would have drawn.
    void setDrawsEveryFrame(bool draws) { m_drawsEveryFrame = draws; }
    bool drawsEveryFrame() const { return m_drawsEveryFrame; }

    // Whether the last update drew every layer exactly where its presented values place it: false
    // while some layer is kept where it was last drawn because it moved by less than can be seen. An
    // update with nothing changed since then draws such layers in place, so whoever shows the tree
    // asks for one once things stop changing.
    bool isSettled() const { return m_settled; }

    // The back buffer (premultiplied ARGB32, device scale 1); null before the first update.
    cairo_surface_t* surface() const { return m_surface.get(); }
    // A copy of the back buffer.
    Image image() const;
    // How many layers have a kept picture, and how many were drawn into one in the last update.
    size_t keptPictureCount() const;
    size_t picturesDrawnInLastUpdate() const { return m_picturesDrawn; }
    // How many runs of sublayers are kept together in one picture.
    size_t keptSublayerRunCount() const;
    // The bytes of pixels kept besides the back buffer: pictures, runs and shadow masks. A layer that is
    // hidden, fully transparent or outside the window keeps none.
    size_t keptBytes() const;
    // What the kept pictures, runs and shadow masks may hold: they are let go when not drawn for a
    // while, least recently drawn first while over the cap.
    PictureBudget& pictureBudget() { return m_budget; }
    const PictureBudget& pictureBudget() const { return m_budget; }
    // How many shadow masks were blurred (and kept) in the last update.
    size_t shadowMasksDrawnInLastUpdate() const { return m_shadowsDrawn; }
    // How many coverages of rounded outlines (through which kept pictures are laid) were made in the
    // last update.
    size_t outlineCoveragesDrawnInLastUpdate() const { return m_outlinesDrawn; }

private:
    class Cache;

    Caching m_caching;
    // Before the cache: the pictures the cache keeps count against it until they go.
    PictureBudget m_budget;
    std::unique_ptr<Cache> m_cache;
    cairo::SurfaceHandle m_surface;
    SurfaceFactory m_surfaceFactory;
    PlainPages::Release m_pageRelease;
    // Filled in again by image() too, which changes no pixel.
    mutable PlainPages m_plainPages;
    const Layer* m_root { nullptr };
    std::weak_ptr<const Layer> m_rootAlive;
    Rect m_viewport;
    double m_scale { 0 };
    bool m_fullRepaint { true };
    std::vector<DeviceRect> m_damage;
    size_t m_picturesDrawn { 0 };
    size_t m_shadowsDrawn { 0 };
    size_t m_outlinesDrawn { 0 };
    bool m_settled { true };
    bool m_drawsEveryFrame { false };
    std::optional<Color> m_backdrop;
    // The backdrop's pixel in the buffer (transparent without one).
    uint32_t m_backdropPixel { 0 };
};

} // namespace kit
