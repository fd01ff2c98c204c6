#include "kit/LayerCompositor.h"

#include "kit/FlatFill.h"
#include "kit/Homography.h"
#include "kit/Layer.h"
#include "kit/LayerPainter.h"
#include "kit/OutlineCoverageMaker.h"
#include "kit/PictureCopy.h"
#include "kit/PictureInk.h"
#include "kit/PictureLaying.h"
#include "kit/PictureResample.h"
#include "kit/PictureTint.h"
#include "kit/PlacementHold.h"
#include "kit/RepaintRegion.h"
#include "kit/ScratchSurfaces.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>

namespace kit {

using detail::ahead;
using detail::clipBox;
using detail::cornerDistance;
using detail::isModestRescale;
using detail::isNearlyInPlace;
using detail::isWholeTranslation;
using detail::kHeldDistance;
using detail::kHeldOpacity;
using detail::kLeadDistance;
using detail::Painter;
using detail::PixelBox;
using detail::pixelBox;

namespace {

// Frames a layer's drawing must stay the same before it is kept as a picture: a layer that changes at
// every frame is cheaper drawn directly than drawn twice.
constexpr int kStableFrames = 2;
// A picture resampled for a layer that moved is drawn again exactly once the layer has kept one place
// for kStableFrames walks and this long. At three frames a second the breathing cards move every few
// walks and a blink redraws a head every two seconds: counted in walks alone, every part of every head
// came to rest before each blink and was drawn again for it.
constexpr double kRestSeconds = 1;
// A run of sublayers whose members cover less than this share of its picture is composited only where
// they draw, in at most so many rectangles.
constexpr double kSparseRun = 0.6;
constexpr size_t kMaximumRunParts = 48;
// A sparse run over more than this many device pixels is not kept as one picture: laid by its members'
// boxes it saves little over their own pictures, and a change of any one member (a caption's new
// text every few seconds, among the scene's two dozen small layers) would draw the whole box again.
constexpr int64_t kLargestSparseRun = 64 * 1024;
// Past this many rectangles the damaged region is repainted in fewer, larger boxes (see repaintBoxesOf()).
constexpr size_t kMaximumDamageRects = 16;
constexpr int kMaximumPictureSide = 4096;
// What kept pictures may hold. The six-card shelf at scale 2 composites about 10-12 MB of pictures
// every few seconds and up to 16 MB within ten (cards, runs, shadow masks and the pictures nested in
// them); a cap of 12 MB made it draw nearly twice the pictures, 16 MB no more than with no cap. The cap
// is that and a quarter more. Pictures not composited for five seconds and 120 frames go whatever the
// total: at 24 frames a second that is five seconds; at the three of the owner's absence a blink every
// two seconds needs the head's and the card's pictures again, and drawing them afresh each time cost
// about a fifth of the program's time there.
constexpr PictureBudget::Limits kPictureLimits {
    .capBytes = size_t { 20 } << 20,
    .idleFrames = 120,
    .idleSeconds = 5,
};

// Whether the painter draws nothing of a layer itself and lays its sublayers straight where the layer
// is drawn (no group, clip or shadow of its own): what it draws first is one of them.
bool drawsOnlySublayers(const Layer& layer)
{
    const auto background = layer.presentedBackgroundColor();
    const auto& contents = layer.contents();
    return layer.kind() == Layer::Kind::plain && !(background && detail::isVisibleAlpha(background->alpha))
        && (!contents || contents->isEmpty()) && !(layer.presentedBorderWidth() > 0)
        && !detail::hasShadow(layer) && !layer.mask() && !layer.masksToBounds()
        && layer.presentedOpacity() >= 1;
}

} // namespace

// What the compositor remembers of each layer it has seen, and the walk that finds the damage.
class LayerCompositor::Cache final : public detail::PaintCache {
public:
    // Aligned to a cache line, so that its first fields span as few lines as they can.
    struct alignas(64) Entry {
        // What the walk reads of every layer it reaches, even one it passes over at once, lies
        // together at the record's start: the records are read once a frame, long after the drawing
        // has pushed them out of the caches, so each line they span is a miss.
        uint64_t seen { 0 };
        // Frames in a row with the same drawing, and with the same place on the device, counted up to
        // the frame `countedFrame`: a visible layer in a subtree the walk passed over as unchanged
        // counts every frame since then too (see stableFramesOf()).
        uint64_t countedFrame { 0 };
        int stableFrames { 0 };
        int placeStableFrames { 0 };
        bool visible { false };
        bool placed { false };
        // Whether `exactToDevice` holds the last walk's place, whether the layer moved since the walk
        // before, whether it lay where it was drawn, and whether it (or something under it) was kept
        // where it was last drawn then.
        bool hasExact { false };
        bool moving { false };
        bool inPlace { false };
        bool held { false };
        bool heldInside { false };
        bool hasPlane { false };
        // Whether the layer has left the place it was first drawn at since it was last shown.
        bool moved { false };
        // How many entries the walk reached at and under the layer the last time it went down to them:
        // as many as it passes over with the layer while nothing under it changes.
        size_t subtreeEntries { 1 };
        uint64_t version { 0 };
        uint64_t treeVersion { 0 };
        uint64_t innerVersion { 0 };
        uint64_t contentVersion { 0 };
        uint64_t maskTreeVersion { 0 };
        uint64_t planeVersion { 0 };
        double zPosition { 0 };
        // The opacity the layer was last drawn at, and its presented opacity in the last walk.
        double opacity { 1 };
        double exactOpacity { 1 };
        // When the layer came to its place on the device, on the budget's clock.
        double placedAt { 0 };
        PixelBox clip;
        // Where the layer was last drawn, and where its presented values placed it in the last walk.
        AffineTransform toDevice;
        AffineTransform exactToDevice;
        // The map from the layer's plane into its superlayer's, for the version `planeVersion`.
        Homography plane;
        // localExtents(), for the inner version they were found at.
        bool hasExtent { false };
        uint64_t extentVersion { 0 };
        std::optional<detail::Extents> extents;
        // The same placed in the superlayer's plane, for the version and inner version they were
        // placed at.
        bool hasPlacedExtents { false };
        uint64_t placedExtentsVersion { 0 };
        uint64_t placedExtentsInnerVersion { 0 };
        std::optional<detail::PlacedExtents> placedExtents;
        // The device pixels the layer and its sublayers may touch: all of them, and within the clips of
        // its ancestors and the viewport (what a change damages).
        PixelBox whole;
        PixelBox drawn;
        bool bounded { false };
        std::weak_ptr<const Layer> layer;
        // The kept picture: the layer drawn whole under `pictureToDevice`, covering `pictureBox`.
        KeptPicture picture;
        AffineTransform pictureToDevice;
        PixelBox pictureBox;
        uint64_t pictureVersion { 0 };
        // Runs of sublayers kept together in one picture, by their first member: `key` holds the
        // sublayers that could be (and their tree versions) at the last frame, `length` how many of
        // the first stayed the same, for `stableFrames` frames. The picture is drawn under `toDevice`
        // (where this layer was placed) and covers `box`.
        struct Run {
            std::vector<std::pair<const Layer*, uint64_t>> key;
            size_t length { 0 };
            int stableFrames { 0 };
            uint64_t usedFrame { 0 };
            KeptPicture picture;
            AffineTransform toDevice;
            PixelBox box;
            // Where the members draw within `box`, when they cover little of it (captions spread
            // along the shelf): only those pixels are composited.
            std::vector<PixelBox> parts;
        };
        std::unordered_map<const Layer*, Run> runs;
        // The frame in which the sublayers were last painted, and the one before.
        uint64_t sublayersPainted { 0 };
        uint64_t sublayersPaintedBefore { 0 };
        // The coverage of the layer's rounded outline on the device, made for `outlineKey`: what its
        // sublayers' pictures are laid through while it stays where it is.
        std::unique_ptr<detail::OutlineCoverage> outline;
        OutlineKey outlineKey;
        // The coverage of the shape the layer is filled through (a scrim's, with its hole), made for
        // `shapeKey` over the box around the hole.
        std::unique_ptr<detail::OutlineCoverage> shape;
        ShapeKey shapeKey;
        // The layer's own drawing beneath its sublayers and above them, kept apart from them while it
        // is laid through its outline part by part: drawn under `toDevice` over `box` at the version
        // `version` of that part (the fill version beneath, the content version above). A version is
        // kept once it is met a second time (`seen`): a part that changes at every frame keeps none.
        struct Own {
            KeptPicture picture;
            AffineTransform toDevice;
            PixelBox box;
            uint64_t version { 0 };
            uint64_t seen { 0 };
            // The opaque colour a border's picture holds (0xRRGGBB).
            uint32_t tint { 0 };
        };
        Own own[2];
        // The kept shadow mask.
        KeptPicture shadow;
        ShadowKey shadowKey;
        int shadowX { 0 };
        int shadowY { 0 };
    };

    Cache(bool keepsPictures, PictureBudget& budget)
        : m_keepsPictures(keepsPictures)
        , m_budget(budget)
    {
    }
    ~Cache() override
    {
        for (auto& [layer, e] : m_entries)
            forget(e);
    }
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    void beginFrame(const Layer& root, PixelBox viewportBox)
    {
        ++m_frame;
        m_furthest = {};
        m_seenCount = 0;
        m_passedOver.clear();
        m_root = &root;
        m_viewportBox = viewportBox;
        m_damage.clear();
        m_picturesDrawn = 0;
        m_shadowsDrawn = 0;
        m_outlinesDrawn = 0;
    }

    struct WalkResult {
        // Whether the layer or something under it is kept where it was last drawn.
        bool held { false };
        // Whether something under the layer left the place it was kept at without a change of its own:
        // pictures drawn of it there are stale.
        bool released { false };
        // The entries reached at and under the layer.
        size_t entries { 1 };
    };

    // Walks the visible tree, records where each layer now draws, and collects the damage. `exact` is
    // where the presented values place the layer, `h` where it is drawn: under its superlayer as that
    // is drawn, or where it was last drawn if it has moved by less than can be seen since.
    // A layer is kept in place only while its superlayer is drawn where it was (`parentMoved` false): a
    // layer moves with what it lies on.
    WalkResult walk(const Layer& layer, const Homography& exact, const Homography& placed, PixelBox clip,
        bool covered, bool parentMoved)
    {
        Entry& e = entryFor(layer);
        see(e);
        catchUp(e);
        double opacity = layer.presentedOpacity();
        bool visible = !layer.presentedHidden() && detail::isVisibleAlpha(opacity);
        const bool wasHeld = e.held;
        const bool wasHeldInside = e.heldInside;
        const bool unchanged = layer.version() == e.version;
        e.held = false;
        e.heldInside = false;
        if (!visible) {
            if (e.visible && !covered)
                damage(e.drawn);
            // Its sublayers are forgotten as the walk passes them by; the layer's own pictures go too,
            // for a hidden layer may stay hidden for good (a closed popover, a finished bubble), and
            // shown again it is drawn afresh anyway when anything under it changed meanwhile.
            releasePictures(e);
            e.visible = false;
            e.placed = false;
            e.hasExact = false;
            return { false, wasHeld && unchanged };
        }
        opacity = std::min(opacity, 1.0);
        Homography h = placed;
        e.moving = false;
        e.inPlace = false;
        if (!h.isAffine() || !exact.isAffine())
            e.hasExact = false;
        else
            h = holdPlacement(layer, e, exact.affine(), h, opacity, clip, parentMoved);
        if (!h.isAffine()) {
            // A layer in perspective is drawn flat and projected, sublayers and all, never from kept
            // pictures; any change in it repaints the area it may reach.
            bool changed = !e.visible || e.placed || e.treeVersion != layer.treeVersion() || e.clip != clip;
            if (changed && !covered) {
                damage(e.drawn);
                damage(clip);
            }
            e.visible = true;
            e.placed = false;
            e.treeVersion = layer.treeVersion();
            e.version = layer.version();
            e.innerVersion = layer.innerVersion();
            e.stableFrames = 0;
            e.clip = clip;
            e.drawn = clip;
            e.bounded = false;
            e.picture.reset();
            return { false, wasHeld && unchanged };
        }
        AffineTransform t = h.affine();
        const Layer* mask = layer.mask().get();
        bool placeChanged = !e.placed || t != e.toDevice;
        e.moved = e.visible && e.placed && (e.moved || placeChanged);
        // A layer kept in place changed only where it lies and how opaque it is, by too little to see.
        bool selfChanged = !e.visible || placeChanged
            || (!e.held && !e.inPlace && layer.version() != e.version) || (!e.held && opacity != e.opacity)
            || (mask && mask->treeVersion() != e.maskTreeVersion);
        if (layer.innerVersion() == e.innerVersion) {
            e.stableFrames = std::min(e.stableFrames + 1, 1000);
        } else {
            e.stableFrames = 0;
            e.picture.reset();
        }
        // Left the place it was kept at without a change of its own, the layer is no longer drawn as
        // pictures kept of it with what lies around it show it.
        const bool released = wasHeld && unchanged && (!e.held || placeChanged);
        if (released)
            e.stableFrames = 0;
        // A layer kept in place while it moves is not at rest: a picture resampled for it stays.
        e.placeStableFrames = placeChanged || e.moving ? 0 : std::min(e.placeStableFrames + 1, 1000);
        if (e.placeStableFrames == 0)
            e.placedAt = m_budget.now();
        if (!selfChanged && layer.treeVersion() == e.treeVersion && clip == e.clip && !wasHeldInside) {
            // Nothing under the layer changed: its sublayers stay where they were and count another
            // frame of the same drawing without being visited.
            if (e.subtreeEntries > 1) {
                m_seenCount += e.subtreeEntries - 1;
                m_passedOver.push_back(&layer);
            }
            return { e.held, released, e.subtreeEntries };
        }

        auto localExtent = extent(layer);
        PixelBox whole = localExtent ? pixelBox(t.apply(*localExtent)).inflated(2) : clip;
        PixelBox drawn = whole.intersection(clip);
        // Outside the window or its clips, the layer keeps nothing it could only draw off screen.
        if (drawn.isEmpty())
            releasePictures(e);
        if (selfChanged && !covered) {
            if (e.visible)
                damage(e.drawn);
            damage(drawn);
        }
        e.visible = true;
        e.placed = true;
        e.toDevice = t;
        e.opacity = opacity;
        e.contentVersion = layer.contentVersion();
        e.zPosition = layer.presentedZPosition();
        e.version = layer.version();
        e.treeVersion = layer.treeVersion();
        e.innerVersion = layer.innerVersion();
        e.maskTreeVersion = mask ? mask->treeVersion() : 0;
        e.clip = clip;
        e.whole = whole;
        e.bounded = localExtent.has_value();
        e.drawn = drawn;

        PixelBox inner = clip;
        if (layer.masksToBounds())
            inner = inner.intersection(pixelBox(t.apply(layer.presentedBounds().standardized())).inflated(1));
        size_t firstInside = m_damage.size();
        WalkResult result { e.held, released };
        bool heldInside = false;
        bool releasedInside = false;
        size_t entries = 1;
        // Unless the layer is kept where it was drawn, it is drawn where it is: one product serves both.
        const bool drawnExactly = std::memcmp(exact.m, h.m, sizeof h.m) == 0;
        for (const auto& sublayer : layer.sublayers()) {
            const Homography& local = planeOf(*sublayer);
            const Homography sublayerExact = local.concatenating(exact);
            WalkResult inside
                = walk(*sublayer, sublayerExact, drawnExactly ? sublayerExact : local.concatenating(h), inner,
                    covered || selfChanged, placeChanged);
            heldInside = heldInside || inside.held;
            releasedInside = releasedInside || inside.released;
            entries += inside.entries;
        }
        Entry& after = *lookup(layer);
        after.heldInside = heldInside;
        after.subtreeEntries = entries;
        result.entries = entries;
        if (releasedInside) {
            after.stableFrames = 0;
            after.picture.reset();
        }
        if (!covered && !selfChanged && firstInside != m_damage.size() && detail::hasShadow(layer)
            && !layer.presentedShadowPath())
            damageShadowOf(layer, t, firstInside);
        result.held = result.held || heldInside;
        result.released = result.released || releasedInside;
        return result;
    }

    // Where the layer is drawn: where it was last drawn (and at that opacity) while its drawing is the
    // same and it has moved and faded by less than can be seen since, else where `placed` puts it. A
    // layer that has come to rest (placed as in the last walk) is drawn exactly where it is, so none
    // is left off its place for good.
    Homography holdPlacement(const Layer& layer, Entry& e, const AffineTransform& exact,
        const Homography& placed, double& opacity, const PixelBox& clip, bool parentMoved)
    {
        const bool atRest = e.hasExact && exact == e.exactToDevice && opacity == e.exactOpacity;
        const std::optional<AffineTransform> before
            = e.hasExact ? std::optional<AffineTransform>(e.exactToDevice) : std::nullopt;
        e.moving = !atRest;
        e.exactToDevice = exact;
        e.exactOpacity = opacity;
        e.hasExact = true;
        const Layer* mask = layer.mask().get();
        if (!m_keepsPictures || &layer == m_root || !e.visible || !e.placed
            || layer.contentVersion() != e.contentVersion || layer.presentedZPosition() != e.zPosition
            || clip != e.clip || (mask && mask->treeVersion() != e.maskTreeVersion))
            return placed;
        // Placed and faded as it was drawn (a sublayer of a kept layer that did not move itself, or a
        // layer moved back to where it was drawn), the layer needs no drawing and no keeping.
        if (placed.isAffine() && placed.affine() == e.toDevice && opacity == e.opacity) {
            e.inPlace = true;
            return placed;
        }
        if (atRest || parentMoved || std::abs(opacity - e.opacity) > kHeldOpacity)
            return placed;
        // Held by the edges of its drawing: the blur of a shadow, spread over many pixels, changes
        // too little across one for its place to show (it moves with what casts it, by at most the
        // quarter pixel and the change of scale times its reach: hundredths of a pixel).
        auto localExtents = extents(layer);
        // The entry may have moved while the extents were found.
        Entry& kept = *lookup(layer);
        if (!localExtents)
            return placed;
        const auto corners = localExtents->sharp.corners();
        const double distance = cornerDistance(kept.toDevice, exact, corners);
        if (!(distance <= kHeldDistance))
            return leadPlacement(kept, exact, placed, before, corners);
        kept.held = true;
        opacity = kept.opacity;
        if (distance > m_furthest.distance)
            m_furthest = { &layer, Homography::fromAffine(exact), clip, distance };
        return Homography::fromAffine(kept.toDevice);
    }

    // A frame in which every layer that moved stays held (nothing would be drawn) draws the one held
    // furthest from its place there instead: the window shows the motion at every frame the clock steps,
    // and what is drawn now is what the next frames would have drawn anyway. Its subtree is walked again
    // from its true place; false when no layer is held.
    bool releaseFurthest()
    {
        if (!m_furthest.layer || !m_damage.empty())
            return false;
        const Furthest furthest = m_furthest;
        m_furthest = {};
        // Every layer under it was counted as reached by the first walk, reached or passed over: only
        // those the second walk meets for the first time count now.
        const size_t seen = m_seenCount;
        const size_t entries = m_entries.size();
        walk(*furthest.layer, furthest.exact, furthest.exact, furthest.clip, false, false);
        m_seenCount = seen + (m_entries.size() - entries);
        return true;
    }

    // Where a layer that has moved past its hold is drawn: kLeadDistance ahead of `placed` along the
    // way it moved from `before` to `exact` when that stays within kHeldDistance of `exact`, else at
    // `placed`. Drawn ahead, the layer is kept off its true place, as a held one is.
    Homography leadPlacement(Entry& e, const AffineTransform& exact, const Homography& placed,
        const std::optional<AffineTransform>& before, const detail::DrawingReach::Corners& corners)
    {
        if (!before || !placed.isAffine())
            return placed;
        auto inverse = before->inverted();
        if (!inverse)
            return placed;
        // The last frame's move, made once more.
        const AffineTransform next = exact.concatenating(inverse->concatenating(exact));
        // A layer that moves further in a frame than it could be held over is drawn where it is (a
        // move by whole pixels stays a copy).
        const double step = cornerDistance(next, exact, corners);
        if (!(step > 0) || !(step < kHeldDistance + kLeadDistance))
            return placed;
        const AffineTransform lead = ahead(placed.affine(), exact, next, kLeadDistance / step);
        if (!isNearlyInPlace(lead, exact, corners))
            return placed;
        e.held = true;
        return Homography::fromAffine(lead);
    }

    // A shadow cast by what the sublayers draw changes where their damage lies, moved by the shadow's
    // offset and spread by its blur.
    void damageShadowOf(const Layer& layer, const AffineTransform& t, size_t firstInside)
    {
        size_t end = m_damage.size();
        if (firstInside == end)
            return;
        double radius = std::abs(layer.presentedShadowRadius());
        Size offset = layer.presentedShadowOffset();
        if (!std::isfinite(radius) || !std::isfinite(offset.width) || !std::isfinite(offset.height))
            return;
        double sigma = radius * std::sqrt(std::abs(t.a * t.d - t.b * t.c)) / 2;
        int spread = static_cast<int>(std::ceil(3 * sigma)) + 2;
        int dx = static_cast<int>(std::lround(t.a * offset.width + t.c * offset.height));
        int dy = static_cast<int>(std::lround(t.b * offset.width + t.d * offset.height));
        for (size_t i = firstInside; i < end; ++i) {
            PixelBox box = m_damage[i];
            damage(PixelBox { box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy }.inflated(spread + 1));
        }
    }

    static void releasePictures(Entry& e)
    {
        e.picture.reset();
        e.runs.clear();
        e.shadow.reset();
        e.outline.reset();
        e.shape.reset();
        for (Entry::Own& own : e.own)
            own.picture.reset();
        e.stableFrames = 0;
    }

    // Forgets the layers the walk did not reach.
    void prune()
    {
        // Every entry was reached (each counted once): none to forget, and no pass over them all.
        assert(m_seenCount <= m_entries.size());
        if (m_seenCount == m_entries.size()) {
            assert(everyEntryReached());
            return;
        }
        for (const Layer* layer : m_passedOver)
            markSeenUnder(*layer);
        std::erase_if(m_entries, [&](const auto& item) {
            if (item.second.seen == m_frame)
                return false;
            forget(item.second);
            return true;
        });
    }

    size_t keptSublayerRunCount() const
    {
        size_t count = 0;
        for (const auto& [layer, e] : m_entries) {
            count += static_cast<size_t>(std::count_if(e.runs.begin(), e.runs.end(),
                [](const auto& item) { return item.second.picture != nullptr; }));
        }
        return count;
    }

    const std::vector<PixelBox>& damageBoxes() const { return m_damage; }
    // The region an update repaints, filled by the update before it paints and emptied after; kept
    // here so that its storage lasts from one update to the next.
    std::vector<PixelBox>& repaintBoxes() { return m_repaint; }
    // The damaged region's rectangles, kept between updates as the repaint boxes are.
    std::vector<PixelBox>& damageRectangles() { return m_damageRectangles; }
    size_t picturesDrawn() const { return m_picturesDrawn; }
    size_t shadowsDrawn() const { return m_shadowsDrawn; }
    size_t outlinesDrawn() const { return m_outlinesDrawn; }
    size_t keptBytes() const
    {
        auto bytes = [](cairo_surface_t* surface) -> size_t {
            if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
                return 0;
            return static_cast<size_t>(cairo_image_surface_get_stride(surface))
                * static_cast<size_t>(cairo_image_surface_get_height(surface));
        };
        size_t total = 0;
        for (const auto& [layer, e] : m_entries) {
            total += bytes(e.picture.get()) + detail::flattenedBytes(e.picture.get()) + bytes(e.shadow.get());
            for (const Entry::Own& own : e.own)
                total += bytes(own.picture.get());
            if (e.outline)
                total += e.outline->alpha.size() + e.outline->rows.size() * sizeof(detail::CoverageRow);
            for (const auto& [first, run] : e.runs)
                total += bytes(run.picture.get()) + detail::flattenedBytes(run.picture.get());
        }
        return total + m_scratch.bytes();
    }

    size_t keptPictureCount() const
    {
        return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
            [](const auto& item) { return item.second.picture != nullptr; }));
    }

    bool paintLayer(Painter& painter, const Layer& layer, const Homography& h, const AffineTransform& t,
        double opacity) override
    {
        return drawnOrCleared(layer, opacity, paintKept(painter, layer, h, t, opacity, nullptr, nullptr));
    }

    bool paintLayerThrough(Painter& painter, const Layer& layer, const Homography& h,
        const AffineTransform& t, double opacity, const detail::OutlineCoverage& coverage,
        const std::function<void(cairo_t*)>& clip) override
    {
        return drawnOrCleared(layer, opacity, paintKept(painter, layer, h, t, opacity, &coverage, &clip));
    }

    const detail::OutlineCoverage* outlineCoverage(const Layer& layer, const OutlineKey& key, PixelBox box,
        const std::function<void(cairo_t*)>& fill) override
    {
        Entry* found = lookup(layer);
        if (!m_keepsPictures || !found || box.isEmpty() || box.width() > kMaximumPictureSide
            || box.height() > kMaximumPictureSide)
            return nullptr;
        if (found->outline && found->outlineKey == key && found->outline->box == box)
            return found->outline.get();
        if (!found->outline)
            found->outline = std::make_unique<detail::OutlineCoverage>();
        if (!m_outlineMaker.make(*found->outline, key, box, fill)) {
            found->outline.reset();
            return nullptr;
        }
        found->outlineKey = key;
        ++m_outlinesDrawn;
        return found->outline.get();
    }

    const detail::OutlineCoverage* shapeCoverage(const Layer& layer, const ShapeKey& key, PixelBox box,
        const std::function<void(cairo_t*)>& fill) override
    {
        Entry* found = lookup(layer);
        if (!m_keepsPictures || !found || box.width() > kMaximumPictureSide
            || box.height() > kMaximumPictureSide)
            return nullptr;
        if (found->shape && found->shapeKey == key && found->shape->box == box)
            return found->shape.get();
        auto made = detail::shapeCoverageOf(box, fill);
        found->shape = made ? std::make_unique<detail::OutlineCoverage>(std::move(*made)) : nullptr;
        found->shapeKey = key;
        ++m_outlinesDrawn;
        return found->shape.get();
    }

    // paintLayer(), through an outline's coverage (and its clip where the coverage cannot be used) when
    // one is given.
    bool paintKept(Painter& painter, const Layer& layer, const Homography& h, const AffineTransform& t,
        double opacity, const detail::OutlineCoverage* coverage, const std::function<void(cairo_t*)>* clip)
    {
        Entry* found = lookup(layer);
        if (!found || !found->visible || !found->placed)
            return false;
        Entry& e = *found;
        if (m_offscreen == 0 && !touchesRepaint(e.drawn))
            return true;
        if (e.bounded && !e.whole.intersects(detail::clipBox(painter.context())))
            return true;
        if (!m_keepsPictures || &layer == m_root)
            return false;
        if (!coverage && !clip && movesOn(e)) {
            if (auto colour = detail::flatFillOf(layer, opacity))
                return paintFlat(painter, layer, t, *colour);
        }
        if (!keepsPicture(e))
            return false;
        const PixelBox& box = e.whole;

        bool reusable = false;
        AffineTransform relative;
        if (e.picture && e.pictureVersion == layer.innerVersion()) {
            if (auto inverse = e.pictureToDevice.inverted()) {
                relative = inverse->concatenating(t);
                // A picture left resampled is drawn again once its layer comes to rest.
                reusable = isWholeTranslation(relative) || (isModestRescale(relative) && !isAtRest(e));
            }
        }
        if (!reusable) {
            PixelBox pictureBox = box;
            cairo::SurfaceHandle picture
                = drawPicture(pictureBox, [&](Painter& offscreen) { offscreen.paintWhole(layer, h, t); });
            if (!picture)
                return false;
            // The painter may have touched the entries; look the layer up again.
            Entry& kept = *lookup(layer);
            kept.picture = m_budget.keep(std::move(picture));
            kept.pictureToDevice = t;
            kept.pictureBox = pictureBox;
            kept.pictureVersion = layer.innerVersion();
            relative = AffineTransform {};
        }

        Entry& kept = *lookup(layer);
        kept.picture.markDrawn();
        if (layOnClear(painter.context(), kept.picture.get(), kept.pictureBox, relative, opacity, coverage))
            return true;
        composite(
            painter.context(), kept.picture.get(), kept.pictureBox, relative, opacity, {}, coverage, clip);
        return true;
    }

    // A layer of one colour laid as such through its outline's coverage (see flatFillOf()); false, with
    // nothing drawn, when the painter must draw it.
    bool paintFlat(Painter& painter, const Layer& layer, const AffineTransform& t, uint32_t colour)
    {
        const detail::OutlineCoverage* coverage = painter.outlineCoverageOf(layer, t);
        if (!coverage)
            return false;
        if (m_offscreen == 0)
            flushClear();
        return detail::fillOnto(painter.context(), colour, *coverage);
    }

    SublayerRun paintSublayerRun(Painter& painter, const Layer& layer, const std::vector<Layer*>& sublayers,
        size_t from, const Homography& h, const AffineTransform& t, const detail::OutlineCoverage* coverage,
        const std::function<void(cairo_t*)>* clip) override
    {
        const size_t rest = sublayers.size() - from;
        if (!m_keepsPictures || m_offscreen > 0)
            return { rest, false };
        Entry* found = lookup(layer);
        if (!found || !found->placed)
            return { rest, false };
        Entry& e = *found;
        if (from == 0 && e.sublayersPainted != m_frame) {
            // Runs not used the last time the sublayers were painted have broken up.
            e.sublayersPaintedBefore = e.sublayersPainted;
            e.sublayersPainted = m_frame;
            std::erase_if(
                e.runs, [&](const auto& item) { return item.second.usedFrame < e.sublayersPaintedBefore; });
        }
        // The sublayers from here on whose drawing has stayed the same for a few frames.
        // A layer of one colour that moves is laid apart (see paintFlat()): kept in a run, it would be
        // resampled with the run at every move.
        auto isStable = [&](const Layer& sublayer) {
            const Entry* member = lookup(sublayer);
            return member
                && (!member->visible
                    || (member->placed && member->bounded && stableFramesOf(*member) >= kStableFrames
                        && !(movesOn(*member) && detail::flatFillOf(sublayer, 1))));
        };
        // Built in storage kept between calls: this runs for every painted layer with sublayers at
        // every frame. The pictures drawn below are painted off screen, where this returns before
        // touching it, so no call uses the storage while another does.
        auto& key = m_runKey;
        key.clear();
        for (size_t i = from; i < sublayers.size() && isStable(*sublayers[i]); ++i)
            key.emplace_back(sublayers[i], sublayers[i]->treeVersion());
        if (key.empty()) {
            // The painter draws those that changed together (a body and a head that move at once are
            // laid through their root's outline as one).
            size_t changed = 1;
            while (from + changed < sublayers.size() && !isStable(*sublayers[from + changed]))
                ++changed;
            return { changed, false };
        }
        // The run is what stayed the same since the last frame; it must stay so for a few frames.
        Entry::Run& run = e.runs[sublayers[from]];
        if (run.usedFrame == m_frame)
            return { key.size(), false };
        run.usedFrame = m_frame;
        size_t count = 0;
        while (count < key.size() && count < run.key.size() && key[count] == run.key[count])
            ++count;
        const size_t length = key.size();
        run.key.assign(key.begin(), key.end());
        if (count != run.length) {
            run.length = count;
            run.stableFrames = 0;
            run.picture.reset();
            return { length, false };
        }
        if (run.stableFrames < kStableFrames) {
            // Counted once a frame: a layer is painted once in a frame outside kept pictures.
            ++run.stableFrames;
            return { length, false };
        }
        if (count < 2)
            return { length, false };
        PixelBox box;
        auto& parts = m_runParts;
        parts.clear();
        int64_t partsArea = 0;
        for (size_t i = 0; i < count; ++i) {
            const Entry& member = *lookup(*run.key[i].first);
            if (member.visible && !member.whole.isEmpty()) {
                box = box.united(member.whole);
                parts.push_back(member.whole);
                partsArea += member.whole.area();
            }
        }
        if (box.isEmpty() || box.width() > kMaximumPictureSide || box.height() > kMaximumPictureSide
            || 2 * box.area() > m_viewportBox.area())
            return { count, false };
        // Whether the members are sparse is judged on where they may draw, before the picture is cut.
        const bool sparse = partsArea < box.area() * kSparseRun;
        if (sparse && box.area() > kLargestSparseRun) {
            run.picture.reset();
            return { count, false };
        }

        bool reusable = false;
        AffineTransform relative;
        if (run.picture) {
            if (auto inverse = run.toDevice.inverted()) {
                relative = inverse->concatenating(t);
                reusable = isWholeTranslation(relative) || (isModestRescale(relative) && !isAtRest(e));
            }
        }
        if (!reusable) {
            cairo::SurfaceHandle picture = drawPicture(
                box, [&](Painter& offscreen) { offscreen.paintSublayers(sublayers, from, count, h); });
            if (!picture)
                return { count, false };
            Entry::Run& kept = lookup(layer)->runs.at(sublayers[from]);
            kept.picture = m_budget.keep(std::move(picture));
            kept.toDevice = t;
            kept.box = box;
            kept.parts.clear();
            if (parts.size() <= kMaximumRunParts && sparse)
                kept.parts.assign(parts.begin(), parts.end());
            relative = AffineTransform {};
        }
        Entry::Run& kept = lookup(layer)->runs.at(sublayers[from]);
        kept.picture.markDrawn();
        if (clip)
            flushClear();
        if (clip
            || !layOnClear(
                painter.context(), kept.picture.get(), kept.box, relative, 1, coverage, kept.parts))
            composite(
                painter.context(), kept.picture.get(), kept.box, relative, 1, kept.parts, coverage, clip);
        return { count, true };
    }

    bool drawsFromPicture(const Layer& layer) override
    {
        const Entry* found = lookup(layer);
        if (!m_keepsPictures || !found || &layer == m_root)
            return false;
        return !found->visible || (found->placed && keepsPicture(*found));
    }

    bool paintOwnThrough(const Layer& layer, OwnDrawing part, const AffineTransform& t, cairo_t* target,
        const detail::OutlineCoverage& coverage, const std::function<void(cairo_t*)>& clip,
        const OwnPainting& draw) override
    {
        Entry* found = lookup(layer);
        if (!m_keepsPictures || !found || !found->placed)
            return false;
        const bool border = part == OwnDrawing::above;
        const size_t index = border ? 1 : 0;
        // The face beneath is kept while only the border above changes (a pulsing glow), and the border
        // by its shape alone: its picture holds it in an opaque colour, coloured afresh when that
        // changes and laid at the colour's alpha.
        const Color colour = layer.presentedBorderColor();
        const uint32_t tint = border ? detail::tintOf(colour) : 0;
        // A border's picture is kept for the face's version (its bounds and corners) and the border's width.
        const uint64_t version = border ? layer.fillVersion() * 0x9E3779B97F4A7C15ull
                ^ std::bit_cast<uint64_t>(layer.presentedBorderWidth())
                                        : layer.fillVersion();
        bool reusable = false;
        AffineTransform relative;
        {
            const Entry::Own& own = found->own[index];
            if (own.picture && own.version == version) {
                if (auto inverse = own.toDevice.inverted()) {
                    relative = inverse->concatenating(t);
                    reusable
                        = isWholeTranslation(relative) || (isModestRescale(relative) && !isAtRest(*found));
                }
            }
        }
        if (!reusable) {
            Entry::Own& own = found->own[index];
            if (own.seen != version) {
                own.seen = version;
                own.picture.reset();
                return false;
            }
            // Nothing the layer draws outside its outline shows.
            PixelBox box = coverage.box;
            cairo::SurfaceHandle picture = drawPicture(box, [&](Painter& offscreen) {
                draw(offscreen.context(), border ? std::optional<Color>(colour.withAlpha(1)) : std::nullopt);
            });
            if (!picture)
                return false;
            Entry::Own& kept = lookup(layer)->own[index];
            kept.picture = m_budget.keep(std::move(picture));
            kept.toDevice = t;
            kept.box = box;
            kept.version = version;
            kept.tint = tint;
            relative = AffineTransform {};
        }
        Entry::Own& kept = lookup(layer)->own[index];
        if (kept.tint != tint) {
            detail::tintPicture(kept.picture.get(), tint);
            kept.tint = tint;
        }
        kept.picture.markDrawn();
        composite(target, kept.picture.get(), kept.box, relative,
            border ? std::clamp(colour.alpha, 0.0, 1.0) : 1, {}, &coverage, &clip);
        return true;
    }

    cairo_surface_t* borrowScratch(int width, int height) override { return m_scratch.borrow(width, height); }
    void giveBackScratch(cairo_surface_t* scratch) override { m_scratch.giveBack(scratch); }
    // At the end of an update: scratch pixels it did not use go.
    void releaseUnusedScratch() { m_scratch.releaseUnused(); }

    std::optional<Rect> extent(const Layer& layer) override
    {
        auto found = extents(layer);
        return found ? std::optional<Rect>(found->drawn) : std::nullopt;
    }

    // localExtents(), remembered between frames.
    std::optional<detail::Extents> extents(const Layer& layer)
    {
        Entry& e = entryFor(layer);
        if (e.hasExtent && e.extentVersion == layer.innerVersion())
            return e.extents;
        auto result = detail::composeExtents(
            layer, [this](const Layer& sublayer) { return placedExtents(sublayer); });
        Entry& kept = entryFor(layer);
        kept.extents = result;
        kept.hasExtent = true;
        kept.extentVersion = layer.innerVersion();
        return result;
    }

    // extents() placed in the superlayer's plane, kept while the layer stays the same: a layer with a
    // sublayer that changes at every frame (the shelf's container, a card's) unites the others' as they
    // were placed.
    std::optional<detail::PlacedExtents> placedExtents(const Layer& layer)
    {
        {
            const Entry& e = entryFor(layer);
            if (e.hasPlacedExtents && e.placedExtentsVersion == layer.version()
                && e.placedExtentsInnerVersion == layer.innerVersion())
                return e.placedExtents;
        }
        const auto inner = extents(layer);
        auto placed = inner ? detail::placedExtents(*inner, planeOf(layer)) : std::nullopt;
        Entry& kept = entryFor(layer);
        kept.placedExtents = placed;
        kept.hasPlacedExtents = true;
        kept.placedExtentsVersion = layer.version();
        kept.placedExtentsInnerVersion = layer.innerVersion();
        return placed;
    }

    std::optional<ShadowMask> shadowMask(const Layer& layer, const ShadowKey& key) override
    {
        Entry* found = lookup(layer);
        if (!found || !found->shadow || !(found->shadowKey == key))
            return std::nullopt;
        found->shadow.markDrawn();
        return ShadowMask { found->shadow.get(), found->shadowX, found->shadowY };
    }

    void keepShadowMask(
        const Layer& layer, const ShadowKey& key, cairo_surface_t* surface, int x, int y) override
    {
        Entry* found = lookup(layer);
        if (!found)
            return;
        Entry& e = *found;
        ++m_shadowsDrawn;
        e.shadow = m_budget.keep(cairo::SurfaceHandle(cairo_surface_reference(surface)));
        e.shadowKey = key;
        e.shadowX = x;
        e.shadowY = y;
    }

    // A picture of the device pixels in `box`, drawn by `paint` off screen; null when no surface can be
    // made. The picture keeps only the part of `box` that was drawn into, and `box` becomes that part.
    template <typename Paint> cairo::SurfaceHandle drawPicture(PixelBox& box, Paint&& paint)
    {
        cairo::SurfaceHandle picture(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width(), box.height()));
        if (cairo_surface_status(picture.get()) != CAIRO_STATUS_SUCCESS)
            return {};
        {
            // The painter sets its own matrices; the picture's place goes beneath them.
            cairo_surface_set_device_offset(picture.get(), -box.x0, -box.y0);
            cairo::ContextHandle cr(cairo_create(picture.get()));
            beginOffscreen();
            Painter offscreen(cr.get(), this);
            paint(offscreen);
            endOffscreen();
        }
        cairo_surface_flush(picture.get());
        cairo_surface_set_device_offset(picture.get(), 0, 0);
        ++m_picturesDrawn;
        return detail::croppedToInk(std::move(picture), box);
    }

    void heldPlacement(const Layer& layer, Homography& toDevice, double& opacity) override
    {
        // A layer in perspective is projected without asking for a kept picture first.
        if (!toDevice.isAffine() && m_offscreen == 0)
            flushClear();
        const Entry* found = lookup(layer);
        if (!found || !found->held)
            return;
        toDevice = Homography::fromAffine(found->toDevice);
        opacity = found->opacity;
    }

    void beginOffscreen() override { ++m_offscreen; }
    void endOffscreen() override { --m_offscreen; }

    // The repaint region of `target` is to be filled with `fill` (transparent, or the backdrop) before
    // anything is drawn on it: by the first kept picture laid there in the same pass, or else just
    // before whatever is drawn first. Every drawing of a layer on the target is preceded by its
    // paintLayer() (or, in perspective, heldPlacement()); the root's own drawing is not, so only a root
    // that draws nothing itself may defer its clear.
    void deferClear(cairo_surface_t* target, uint32_t fill)
    {
        m_clearTarget = target;
        m_clearFill = fill;
    }
    // Clears the repaint region now, if that is still to be done.
    void flushClear()
    {
        if (!m_clearTarget)
            return;
        cairo_surface_t* target = std::exchange(m_clearTarget, nullptr);
        cairo_surface_flush(target);
        detail::fillBoxes(pixelsOf(target), m_repaint, m_clearFill);
        markDirty(target);
    }

private:
    // The first thing drawn on a repaint region still to be cleared, when it is a kept picture laid
    // whole onto the target at a whole-pixel move: the clear and the picture in one pass (true). Else
    // the region is cleared first, and the picture is left to composite() (false).
    bool layOnClear(cairo_t* cr, cairo_surface_t* picture, const PixelBox& box,
        const AffineTransform& relative, double opacity, const detail::OutlineCoverage* coverage,
        const std::vector<PixelBox>& parts = {})
    {
        if (!m_clearTarget || m_offscreen > 0)
            return false;
        // Drawn into a group, faded, resampled or clipped by an outline, the picture is not what the
        // region holds once it is laid.
        PixelBox region;
        for (const PixelBox& r : m_repaint)
            region = region.united(r);
        if (cairo_get_group_target(cr) != m_clearTarget || opacity < 1 || coverage
            || !isWholeTranslation(relative) || cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE
            || cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32 || clipBox(cr) != region) {
            flushClear();
            return false;
        }
        cairo_surface_t* target = std::exchange(m_clearTarget, nullptr);
        cairo_surface_flush(target);
        // On a backdrop, a picture laid there frame after frame is laid over it once and then copied.
        cairo_surface_t* flattened = m_clearFill ? detail::flattenedOnto(picture, m_clearFill) : nullptr;
        if (flattened)
            picture = flattened;
        cairo_surface_flush(picture);
        const detail::PicturePixels pixels { .data = cairo_image_surface_get_data(picture),
            .width = cairo_image_surface_get_width(picture),
            .height = cairo_image_surface_get_height(picture),
            .stride = cairo_image_surface_get_stride(picture) };
        const int dx = static_cast<int>(std::lround(relative.tx));
        const int dy = static_cast<int>(std::lround(relative.ty));
        m_laidParts.clear();
        for (const PixelBox& part : parts)
            m_laidParts.push_back({ part.x0 + dx, part.y0 + dy, part.x1 + dx, part.y1 + dy });
        detail::layOnFill(pixels, box.x0 + dx, box.y0 + dy, pixelsOf(target), m_repaint, m_clearFill,
            m_laidParts, flattened != nullptr);
        markDirty(target);
        return true;
    }

    // paintLayer()'s answer: when the painter is to draw the layer itself, the region is cleared first,
    // unless the layer draws nothing itself (the root, the view that holds the rest): then the first
    // of its sublayers to be drawn may still lay its picture on the region in the same pass.
    bool drawnOrCleared(const Layer& layer, double opacity, bool drawn)
    {
        if (!drawn && m_offscreen == 0 && !(opacity >= 1 && drawsOnlySublayers(layer)))
            flushClear();
        return drawn;
    }

    static detail::TargetPixels pixelsOf(cairo_surface_t* target)
    {
        return { .data = cairo_image_surface_get_data(target),
            .width = cairo_image_surface_get_width(target),
            .height = cairo_image_surface_get_height(target),
            .stride = cairo_image_surface_get_stride(target) };
    }

    void markDirty(cairo_surface_t* target) const
    {
        for (const PixelBox& r : m_repaint)
            cairo_surface_mark_dirty_rectangle(target, r.x0, r.y0, r.width(), r.height());
    }

    void composite(cairo_t* cr, cairo_surface_t* picture, const PixelBox& box,
        const AffineTransform& relative, double opacity, const std::vector<PixelBox>& parts = {},
        const detail::OutlineCoverage* coverage = nullptr,
        const std::function<void(cairo_t*)>* clip = nullptr)
    {
        detail::layPicture(cr, picture, box, relative, opacity, parts, coverage, clip, m_landing);
    }

    // Whether the layer has kept one place on the device for a few walks and long enough that it is
    // likely to stay there (see kRestSeconds).
    bool isAtRest(const Entry& e) const
    {
        return placeStableFramesOf(e) >= kStableFrames && m_budget.now() - e.placedAt >= kRestSeconds;
    }

    // Whether the layer has moved on the device since it was shown and has not come to rest since.
    bool movesOn(const Entry& e) const { return e.moved && !isAtRest(e); }

    // Whether a layer that is painted is drawn from a kept picture.
    bool keepsPicture(const Entry& e) const
    {
        const PixelBox& box = e.whole;
        return stableFramesOf(e) >= kStableFrames && e.bounded && !box.isEmpty()
            && box.width() <= kMaximumPictureSide && box.height() <= kMaximumPictureSide
            && 2 * box.area() <= m_viewportBox.area();
    }

    // The layer's presentedTransformToSuperlayer() as a plane map, found again only when the layer
    // changed: under a layer that moves, its sublayers mostly keep their places in it.
    const Homography& planeOf(const Layer& layer)
    {
        Entry& e = entryFor(layer);
        if (!e.hasPlane || e.planeVersion != layer.version()) {
            e.plane = Homography::fromTransform(layer.presentedTransformToSuperlayer());
            e.planeVersion = layer.version();
            e.hasPlane = true;
        }
        return e.plane;
    }

    // The counts of frames of the same drawing and place on the device, in this frame.
    int stableFramesOf(const Entry& e) const { return framesCounted(e, e.stableFrames); }
    int placeStableFramesOf(const Entry& e) const { return framesCounted(e, e.placeStableFrames); }
    int framesCounted(const Entry& e, int counted) const
    {
        if (!e.visible)
            return counted;
        return static_cast<int>(
            std::min<uint64_t>(static_cast<uint64_t>(counted) + (m_frame - e.countedFrame), 1000));
    }
    // Before the walk counts this frame for the entry: the frames before it that it was passed over in.
    void catchUp(Entry& e)
    {
        if (e.countedFrame == m_frame)
            return;
        e.stableFrames = framesCounted(e, e.stableFrames) - (e.visible ? 1 : 0);
        e.placeStableFrames = framesCounted(e, e.placeStableFrames) - (e.visible ? 1 : 0);
        e.countedFrame = m_frame;
    }

    // The walk reached the entry in this frame.
    void see(Entry& e)
    {
        if (e.seen == m_frame)
            return;
        e.seen = m_frame;
        ++m_seenCount;
    }

    // The layer's entry, or null when the walk has not met it.
    Entry* lookup(const Layer& layer)
    {
        const Layer::CompositorSlot& slot = layer.compositorSlot();
        if (slot.owner == this)
            return static_cast<Entry*>(slot.record);
        auto found = m_entries.find(&layer);
        return found == m_entries.end() ? nullptr : &found->second;
    }

    Entry& entryFor(const Layer& layer)
    {
        Layer::CompositorSlot& slot = layer.compositorSlot();
        if (slot.owner == this)
            return *static_cast<Entry*>(slot.record);
        auto [position, inserted] = m_entries.try_emplace(&layer);
        Entry& e = position->second;
        // A layer freed and another made at the same address is a new layer.
        if (!inserted && e.layer.expired()) {
            if (e.seen == m_frame)
                --m_seenCount;
            e = Entry {};
            inserted = true;
        }
        if (inserted) {
            e.layer = layer.weak_from_this();
            e.countedFrame = m_frame;
        }
        // Another compositor drawing the same tree keeps the slot; this one looks its entries up.
        if (!slot.owner) {
            slot.owner = this;
            slot.record = &e;
        }
        return e;
    }

    // Before an entry goes: its layer, if it is still alive, no longer points at it.
    void forget(const Entry& e) const
    {
        if (auto layer = e.layer.lock()) {
            Layer::CompositorSlot& slot = layer->compositorSlot();
            if (slot.owner == this)
                slot = {};
        }
    }

    // Whether the walk reached every entry in this frame, those under the layers it passed over too: what
    // the count of entries it reached says when it counts them all.
    bool everyEntryReached()
    {
        for (const Layer* layer : m_passedOver)
            markSeenUnder(*layer);
        return std::all_of(m_entries.begin(), m_entries.end(),
            [&](const auto& item) { return item.second.seen == m_frame; });
    }

    // Marks the entries under a layer the walk passed over as reached in this frame.
    void markSeenUnder(const Layer& layer)
    {
        for (const auto& sublayer : layer.sublayers()) {
            Entry* found = lookup(*sublayer);
            if (!found)
                continue;
            found->seen = m_frame;
            if (found->visible)
                markSeenUnder(*sublayer);
        }
    }

    void damage(const PixelBox& box)
    {
        PixelBox clipped = box.intersection(m_viewportBox);
        if (!clipped.isEmpty())
            m_damage.push_back(clipped);
    }

    bool touchesRepaint(const PixelBox& box) const
    {
        return std::any_of(
            m_repaint.begin(), m_repaint.end(), [&](const PixelBox& r) { return r.intersects(box); });
    }

    bool m_keepsPictures;
    PictureBudget& m_budget;
    std::unordered_map<const Layer*, Entry> m_entries;
    uint64_t m_frame { 0 };
    // How many entries the walk reached in this frame, and the layers under which it counted them
    // without a visit.
    size_t m_seenCount { 0 };
    std::vector<const Layer*> m_passedOver;
    // The layer held furthest from its true place in this frame's walk, where that place is, the clip it
    // is drawn within, and how far off it is (device pixels).
    struct Furthest {
        const Layer* layer { nullptr };
        Homography exact;
        PixelBox clip;
        double distance { 0 };
    };
    Furthest m_furthest;
    const Layer* m_root { nullptr };
    PixelBox m_viewportBox;
    std::vector<PixelBox> m_damage;
    std::vector<PixelBox> m_repaint;
    // composite()'s boxes, kept between calls.
    std::vector<PixelBox> m_landing;
    std::vector<PixelBox> m_damageRectangles;
    // paintSublayerRun()'s working storage, kept so that it does not allocate at every frame.
    std::vector<std::pair<const Layer*, uint64_t>> m_runKey;
    std::vector<PixelBox> m_runParts;
    // layOnClear()'s parts where the picture is laid.
    std::vector<PixelBox> m_laidParts;
    int m_offscreen { 0 };
    detail::ScratchSurfaces m_scratch;
    // The target whose repaint region is still to be cleared (see deferClear()), and to what.
    cairo_surface_t* m_clearTarget { nullptr };
    uint32_t m_clearFill { 0 };
    size_t m_picturesDrawn { 0 };
    size_t m_shadowsDrawn { 0 };
    size_t m_outlinesDrawn { 0 };
    detail::OutlineCoverageMaker m_outlineMaker;
};

LayerCompositor::LayerCompositor(Caching caching)
    : m_caching(caching)
    , m_budget(kPictureLimits)
    , m_cache(std::make_unique<Cache>(caching == Caching::on, m_budget))
{
}

LayerCompositor::~LayerCompositor() = default;

namespace {

// The pixel a clear to `backdrop` leaves: transparent, or the colour as cairo fills it.
uint32_t clearPixel(const std::optional<Color>& backdrop)
{
    if (!backdrop)
        return 0;
    cairo::SurfaceHandle pixel(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    {
        cairo::ContextHandle cr(cairo_create(pixel.get()));
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr.get(), backdrop->red, backdrop->green, backdrop->blue);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(pixel.get());
    uint32_t value = 0;
    if (cairo_surface_status(pixel.get()) == CAIRO_STATUS_SUCCESS)
        std::memcpy(&value, cairo_image_surface_get_data(pixel.get()), sizeof value);
    return value;
}

bool isImageOfSize(cairo_surface_t* surface, int width, int height)
{
    return surface && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS
        && cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE
        && cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32
        && cairo_image_surface_get_width(surface) == width
        && cairo_image_surface_get_height(surface) == height;
}

} // namespace

const std::vector<DeviceRect>& LayerCompositor::update(const Layer& root, const Rect& viewport, double scale)
{
    m_damage.clear();
    m_picturesDrawn = 0;
    m_shadowsDrawn = 0;
    m_outlinesDrawn = 0;
    m_settled = true;
    if (!(scale > 0) || !std::isfinite(scale))
        return m_damage;
    Rect view = viewport.standardized();
    int width = static_cast<int>(std::ceil(std::clamp(view.width() * scale, 0.0, 16384.0)));
    int height = static_cast<int>(std::ceil(std::clamp(view.height() * scale, 0.0, 16384.0)));
    if (width == 0 || height == 0)
        return m_damage;
    if (!m_surface || cairo_image_surface_get_width(m_surface.get()) != width
        || cairo_image_surface_get_height(m_surface.get()) != height) {
        m_surface.reset();
        if (m_surfaceFactory)
            m_surface = m_surfaceFactory(width, height);
        if (!isImageOfSize(m_surface.get(), width, height))
            m_surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        m_fullRepaint = true;
        m_plainPages.reset(cairo_image_surface_get_data(m_surface.get()),
            cairo_image_surface_get_stride(m_surface.get()), height, m_pageRelease);
    }
    if (cairo_surface_status(m_surface.get()) != CAIRO_STATUS_SUCCESS) {
        m_surface.reset();
        m_plainPages.reset(nullptr, 0, 0, nullptr);
        return m_damage;
    }
    // A root freed and another made at the same address is a new root.
    if (&root != m_root || m_rootAlive.expired() || view != m_viewport || scale != m_scale) {
        // Kept pictures are drawn at one scale and place on the device.
        m_cache = std::make_unique<Cache>(m_caching == Caching::on, m_budget);
        m_root = &root;
        m_rootAlive = root.weak_from_this();
        m_viewport = view;
        m_scale = scale;
        m_fullRepaint = true;
    }

    Homography toDevice
        = Homography::fromAffine({ scale, 0, 0, -scale, -view.minX() * scale, view.maxY() * scale });
    PixelBox all { 0, 0, width, height };
    std::vector<PixelBox>& repaint = m_cache->repaintBoxes();
    repaint.clear();
    if (m_caching == Caching::off) {
        repaint.push_back(all);
    } else {
        m_budget.beginFrame();
        m_cache->beginFrame(root, all);
        m_settled = !m_cache->walk(root, toDevice, toDevice, all, m_fullRepaint, false).held;
        if (m_drawsEveryFrame)
            m_cache->releaseFurthest();
        m_cache->prune();
        if (m_fullRepaint) {
            repaint.push_back(all);
        } else {
            cairo::RegionHandle region(cairo_region_create());
            for (const PixelBox& box : m_cache->damageBoxes()) {
                cairo_rectangle_int_t rect { box.x0, box.y0, box.width(), box.height() };
                cairo_region_union_rectangle(region.get(), &rect);
            }
            const int count = cairo_region_num_rectangles(region.get());
            auto& rectangles = m_cache->damageRectangles();
            rectangles.clear();
            for (int i = 0; i < count; ++i) {
                cairo_rectangle_int_t rect;
                cairo_region_get_rectangle(region.get(), i, &rect);
                rectangles.push_back({ rect.x, rect.y, rect.x + rect.width, rect.y + rect.height });
            }
            detail::repaintBoxesOf(rectangles, kMaximumDamageRects, repaint);
        }
    }
    m_fullRepaint = false;
    if (repaint.empty()) {
        m_cache->releaseUnusedScratch();
        m_budget.release();
        return m_damage;
    }

    cairo::ContextHandle cr(cairo_create(m_surface.get()));
    for (const PixelBox& box : repaint) {
        cairo_rectangle(cr.get(), box.x0, box.y0, box.width(), box.height());
        m_damage.push_back({ box.x0, box.y0, box.width(), box.height() });
        m_plainPages.restore(m_damage.back());
    }
    cairo_clip(cr.get());
    // The first kept picture laid on the region may clear it in the same pass: the root must draw
    // nothing first.
    const bool deferClear = m_caching == Caching::on && drawsOnlySublayers(root);
    if (!deferClear) {
        if (m_backdrop) {
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
            cairo_set_source_rgb(cr.get(), m_backdrop->red, m_backdrop->green, m_backdrop->blue);
        } else {
            cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
        }
        cairo_paint(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    }
    if (m_caching == Caching::off) {
        detail::Painter(cr.get()).paint(root, toDevice);
    } else {
        if (deferClear)
            m_cache->deferClear(m_surface.get(), m_backdropPixel);
        detail::Painter(cr.get(), m_cache.get()).paint(root, toDevice);
        // Nothing was drawn on some of the region, or nothing at all.
        m_cache->flushClear();
        repaint.clear();
        m_cache->releaseUnusedScratch();
        m_picturesDrawn = m_cache->picturesDrawn();
        m_shadowsDrawn = m_cache->shadowsDrawn();
        m_outlinesDrawn = m_cache->outlinesDrawn();
    }
    if (m_caching == Caching::on)
        m_budget.release();
    cr.reset();
    cairo_surface_flush(m_surface.get());
    return m_damage;
}

void LayerCompositor::setBackdrop(const std::optional<Color>& color)
{
    std::optional<Color> opaque;
    if (color)
        opaque = color->withAlpha(1).clamped();
    if (opaque == m_backdrop)
        return;
    m_backdrop = opaque;
    m_backdropPixel = clearPixel(opaque);
    m_fullRepaint = true;
}

size_t LayerCompositor::giveBackPlainPages()
{
    return m_surface ? m_plainPages.giveBack(m_backdropPixel) : 0;
}

Image LayerCompositor::image() const
{
    if (!m_surface)
        return {};
    m_plainPages.restoreAll();
    int width = cairo_image_surface_get_width(m_surface.get());
    int height = cairo_image_surface_get_height(m_surface.get());
    int stride = cairo_image_surface_get_stride(m_surface.get());
    const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.pixels() + static_cast<size_t>(y) * width, data + static_cast<size_t>(y) * stride,
            static_cast<size_t>(width) * 4);
    return image;
}

size_t LayerCompositor::keptPictureCount() const
{
    return m_cache->keptPictureCount();
}

size_t LayerCompositor::keptBytes() const
{
    return m_cache->keptBytes();
}

size_t LayerCompositor::keptSublayerRunCount() const
{
    return m_cache->keptSublayerRunCount();
}

} // namespace kit
