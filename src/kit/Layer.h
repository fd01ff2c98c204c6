#pragma once

#include "kit/AnimatableValue.h"
#include "kit/Color.h"
#include "kit/Geometry.h"
#include "kit/Image.h"
#include "kit/Path.h"
#include "kit/Transform3D.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kit {

class Animation;
namespace detail {
struct LayerAnimations;
}

// Hears of every change in the tree under the root layer it watches (see Layer::setTreeObserver()), so
// that a window looks for something to draw only after something changed. The call comes inside the
// setter that made the change: the observer must not change layers from it.
class LayerTreeObserver {
public:
    virtual void layerTreeDidChange() = 0;

protected:
    ~LayerTreeObserver() = default;
};

// How contents are fitted into the bounds.
enum class ContentsGravity {
    resize, // stretched to fill the bounds
    resizeAspect, // scaled to fit inside, centred
    resizeAspectFill, // scaled to cover, centred, overflow cut away
    center, // natural size (pixels / contentsScale), centred
};

// One node of a layer tree: a rectangle of content placed in its superlayer by position, anchor point
// and transform. Made by create() and held by std::shared_ptr; the superlayer owns its sublayers and
// each sublayer knows its superlayer by a raw pointer that only the superlayer sets. Main thread only.
//
// Geometry: `bounds` is the layer's own coordinate space (y up). The point of the bounds at
// `anchorPoint` (unit coordinates, (0, 0) the lower-left corner) sits at `position` in the superlayer,
// and `transform` turns and scales the layer about that point.
//
// Every setter stores a model value. The renderer reads presented values (presentedOpacity() and the
// like), which are the model values unless an animation has supplied its own with setPresentedValue().
// Every change bumps a version counter of the layer and of all its ancestors, so a window can redraw
// only when something under its root changed. Changes come in two kinds: content (what the layer draws
// in its own coordinates: path, colours, line style, text, bounds, corners, border, shadow, contents,
// mask, the list of sublayers) and composite (where and how that drawing lands in the superlayer:
// position, anchor point, z position, transform, opacity, hidden). A renderer that keeps a layer's
// drawing between frames redraws it only for a content change and merely re-composites it otherwise.
//
// Animations: addAnimation() runs an explicit animation under a key; AnimationEngine::evaluate() turns
// the running animations into presented values once per frame. Changing an animatable property (every
// number, point, size, rectangle, colour, transform and path property; not `hidden`) also adds an
// implicit animation under the property's name, from the presented value to the new model value, with
// the current transaction's duration and timing (see Transaction for when that happens). A view's own
// layer (setIsViewBacking()) does so only inside a ViewAnimationGroup.
class Layer : public std::enable_shared_from_this<Layer> {
public:
    enum class Kind {
        plain,
        shape,
        gradient,
        text,
    };

    static std::shared_ptr<Layer> create();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    virtual Kind kind() const { return Kind::plain; }

    // For debugging and tests.
    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // Where the compositor that draws the layer keeps its record of it, so that its walk at every frame
    // finds the record without a look-up. Only the owner reads the record; it clears both before it
    // forgets the layer.
    struct CompositorSlot {
        const void* owner { nullptr };
        void* record { nullptr };
    };
    CompositorSlot& compositorSlot() const { return m_compositorSlot; }

    // Geometry.
    Rect bounds() const { return m_bounds; }
    void setBounds(const Rect&);
    Point position() const { return m_position; }
    void setPosition(Point);
    Point anchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(Point);
    double zPosition() const { return m_zPosition; }
    void setZPosition(double);
    const Transform3D& transform() const { return m_transform; }
    void setTransform(const Transform3D&);
    // The transform's map of the plane; setting one replaces the whole transform.
    AffineTransform affineTransform() const { return m_transform.affineTransform(); }
    void setAffineTransform(const AffineTransform&);
    // The bounds as seen in the superlayer: the bounding box of the transformed bounds. Setting it keeps
    // the bounds origin and the transform, and sets the bounds size and the position as if the transform
    // were the identity.
    Rect frame() const;
    void setFrame(const Rect&);
    // frame() from presented values: where the layer shows while it animates.
    Rect presentedFrame() const;

    // The map from this layer's coordinates to its superlayer's (anchor, transform, position).
    Transform3D transformToSuperlayer() const;
    // A point of this layer's space in `other`'s space (other == nullptr: the root's superlayer space).
    // None when the point cannot be seen from there (behind the eye of a perspective).
    std::optional<Point> convertPoint(Point point, const Layer* other) const;

    // Appearance.
    double opacity() const { return m_opacity; }
    void setOpacity(double);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool);
    const std::optional<Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(std::optional<Color>);
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double);
    CornerCurve cornerCurve() const { return m_cornerCurve; }
    void setCornerCurve(CornerCurve);
    const Color& borderColor() const { return m_borderColor; }
    void setBorderColor(const Color&);
    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double);
    // Clips contents and sublayers to the bounds, rounded by the corner radius.
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool);

    // Shadow: the layer's composited alpha (or `shadowPath`, when set, filled) blurred by `shadowRadius`,
    // moved by `shadowOffset`, drawn beneath the layer in `shadowColor` at `shadowOpacity`.
    const Color& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const Color&);
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double);
    Size shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(Size);
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double);
    const std::optional<Path>& shadowPath() const { return m_shadowPath; }
    void setShadowPath(std::optional<Path>);

    // A layer whose alpha masks this layer and its sublayers; it is placed in this layer's coordinates
    // and is not a sublayer.
    const std::shared_ptr<Layer>& mask() const { return m_mask; }
    void setMask(std::shared_ptr<Layer>);

    // An image drawn over the background, fitted by `contentsGravity`; `contentsScale` is its pixels per
    // point (what `center` gravity uses).
    const std::shared_ptr<const Image>& contents() const { return m_contents; }
    void setContents(std::shared_ptr<const Image>);
    double contentsScale() const { return m_contentsScale; }
    void setContentsScale(double);
    ContentsGravity contentsGravity() const { return m_contentsGravity; }
    void setContentsGravity(ContentsGravity);

    // The tree.
    Layer* superlayer() const { return m_superlayer; }
    const std::vector<std::shared_ptr<Layer>>& sublayers() const { return m_sublayers; }
    // Adding a layer first removes it from its current superlayer. Adding a layer to itself or to one of
    // its own sublayers would make a cycle and is refused.
    void addSublayer(std::shared_ptr<Layer> layer);
    // The index is clamped to 0...count.
    void insertSublayer(std::shared_ptr<Layer> layer, size_t index);
    // When `sibling` is not a sublayer of this layer, the layer is added on top.
    void insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling);
    void insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling);
    void removeFromSuperlayer();
    void removeAllSublayers();
    // Sublayers back to front: by presented z position, ties in insertion order.
    std::vector<Layer*> sublayersInDrawingOrder() const;
    bool isDescendant(const Layer* ancestor) const;

    // Implicit animations that this layer never runs, by property name.
    void disableAction(std::string_view key);
    void enableAction(std::string_view key);
    bool isActionDisabled(std::string_view key) const;

    // Whether the layer is a view's own layer, whose changes animate only inside a ViewAnimationGroup.
    // The view sets it on the layer it owns.
    bool isViewBacking() const { return m_viewBacking; }
    void setIsViewBacking(bool viewBacking) { m_viewBacking = viewBacking; }

    // Explicit animations. Adding keeps a copy of the animation under `key`, replacing (and ending) any
    // animation already there, and registers it with the innermost open transaction, whose completion
    // then waits for it. Model values are not touched. Presented values follow at once and at every
    // frame evaluation.
    void addAnimation(const Animation& animation, std::string_view key);
    // The animation under the key: the layer's own copy, with its begin time resolved. Null when none.
    const Animation* animation(std::string_view key) const;
    // Keys in the order the animations were added (and apply).
    std::vector<std::string> animationKeys() const;
    bool hasAnimations() const;
    // Ends and drops an animation; its property shows the model value again (or what the remaining
    // animations show).
    void removeAnimation(std::string_view key);
    void removeAllAnimations();

    // Model values by property name (LayerKey); none for an unknown name or an absent optional value.
    virtual std::optional<AnimatableValue> value(std::string_view key) const;
    // Sets a model value by name; false when the name is unknown or the value has the wrong type.
    virtual bool setValue(std::string_view key, const AnimatableValue& value);

    // Presented values: what animations show in place of the model value, by property name.
    void setPresentedValue(std::string_view key, AnimatableValue value);
    void removePresentedValue(std::string_view key);
    void removeAllPresentedValues();
    bool hasPresentedValues() const { return m_presented && !m_presented->empty(); }
    // The presented value of a property: the animation's when one is set, else the model value.
    std::optional<AnimatableValue> presentedValue(std::string_view key) const;

    Rect presentedBounds() const { return presented(LayerKey::bounds, m_bounds); }
    Point presentedPosition() const { return presented(LayerKey::position, m_position); }
    Point presentedAnchorPoint() const { return presented(LayerKey::anchorPoint, m_anchorPoint); }
    double presentedZPosition() const { return presented(LayerKey::zPosition, m_zPosition); }
    Transform3D presentedTransform() const { return presented(LayerKey::transform, m_transform); }
    double presentedOpacity() const { return presented(LayerKey::opacity, m_opacity); }
    bool presentedHidden() const { return presented(LayerKey::hidden, m_hidden); }
    std::optional<Color> presentedBackgroundColor() const
    {
        return presentedOptional(LayerKey::backgroundColor, m_backgroundColor);
    }
    double presentedCornerRadius() const { return presented(LayerKey::cornerRadius, m_cornerRadius); }
    Color presentedBorderColor() const { return presented(LayerKey::borderColor, m_borderColor); }
    double presentedBorderWidth() const { return presented(LayerKey::borderWidth, m_borderWidth); }
    Color presentedShadowColor() const { return presented(LayerKey::shadowColor, m_shadowColor); }
    double presentedShadowOpacity() const { return presented(LayerKey::shadowOpacity, m_shadowOpacity); }
    Size presentedShadowOffset() const { return presented(LayerKey::shadowOffset, m_shadowOffset); }
    double presentedShadowRadius() const { return presented(LayerKey::shadowRadius, m_shadowRadius); }
    std::optional<Path> presentedShadowPath() const
    {
        return presentedOptional(LayerKey::shadowPath, m_shadowPath);
    }
    // transformToSuperlayer() from presented values.
    Transform3D presentedTransformToSuperlayer() const;

    // Change tracking: version() moves whenever this layer changes; treeVersion() whenever this layer,
    // a sublayer, a mask or anything below them changes, or the sublayers are added, removed or
    // reordered. contentVersion() moves only with a content change of this layer; innerVersion() with
    // a content change of this layer or any change at all below it (sublayers and mask, their
    // placement included): while it stays, the layer and its sublayers draw the same picture in the
    // layer's own coordinates.
    uint64_t version() const { return m_version; }
    uint64_t treeVersion() const { return m_treeVersion; }
    uint64_t contentVersion() const { return m_contentVersion; }
    // Moves with a content change of this layer other than of its border: while it stays, what the
    // layer draws beneath its sublayers (background, contents, shape, gradient, text) is the same. A
    // border that pulses at every frame leaves a costly face beneath it as it was.
    uint64_t fillVersion() const { return m_fillVersion; }
    uint64_t innerVersion() const { return m_innerVersion; }
    // Marks the layer changed without a property change (its contents image was redrawn in place).
    void setNeedsDisplay() { markChanged(); }
    // Watches the tree under this layer while it is a root (no superlayer, not a mask): every change
    // below tells the observer, which must outlive the watch or end it with nullptr.
    void setTreeObserver(LayerTreeObserver* observer) { m_treeObserver = observer; }

    // Whether a property, by name or key path, says where and how the layer is composited rather than
    // what it draws.
    static bool isCompositeKey(std::string_view key);
    // Whether a property, by name or key path, is the border's, drawn above the sublayers.
    static bool isBorderKey(std::string_view key);

protected:
    Layer();

    enum class Change {
        content,
        // What it draws, only in its border.
        border,
        composite,
    };
    static Change changeOf(std::string_view key);
    // Every setter ends here; it records the change for redrawing.
    void markChanged(Change change = Change::content);
    // Stores a model value of an animatable property, marks the layer changed when it differs, and adds
    // the implicit animation of the change when one should run.
    template <typename T> void setAnimatable(std::string_view key, T& field, const T& value)
    {
        if (field == value)
            return;
        Change change = changeOf(key);
        if (!wantsImplicitAnimation(key)) {
            field = value;
            markChanged(change);
            return;
        }
        std::optional<AnimatableValue> from = presentedValue(key);
        field = value;
        markChanged(change);
        addImplicitAnimation(key, std::move(from));
    }
    // Stores a model value and marks the layer changed when it differs.
    template <typename T> void setField(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        markChanged();
    }

    template <typename T> T presented(std::string_view key, const T& model) const
    {
        if (!m_presented)
            return model;
        if (const AnimatableValue* value = findPresented(key)) {
            if (const T* typed = std::get_if<T>(value))
                return *typed;
        }
        return model;
    }
    template <typename T>
    std::optional<T> presentedOptional(std::string_view key, const std::optional<T>& model) const
    {
        if (!m_presented)
            return model;
        if (const AnimatableValue* value = findPresented(key)) {
            if (const T* typed = std::get_if<T>(value))
                return *typed;
        }
        return model;
    }

private:
    friend class AnimationEngine;

    bool wantsImplicitAnimation(std::string_view key) const;
    void addImplicitAnimation(std::string_view key, std::optional<AnimatableValue> from);
    void refreshPresentation();
    const AnimatableValue* findPresented(std::string_view key) const;
    void attach(std::shared_ptr<Layer> layer, size_t index);
    bool canAdopt(const Layer& layer) const;

    // What the compositor's walk and the marking of changes read of every layer they reach lies
    // together at the object's start: the walk reads it once a frame, long after the drawing has pushed
    // it out of the caches, so each line it spans is a miss.
    mutable CompositorSlot m_compositorSlot;
    uint64_t m_version { 0 };
    uint64_t m_treeVersion { 0 };
    uint64_t m_contentVersion { 0 };
    uint64_t m_fillVersion { 0 };
    uint64_t m_innerVersion { 0 };
    // A change marks every layer above it, up to the root's observer.
    Layer* m_superlayer { nullptr };
    Layer* m_maskOwner { nullptr };
    LayerTreeObserver* m_treeObserver { nullptr };
    std::unique_ptr<std::vector<std::pair<std::string, AnimatableValue>>> m_presented;
    std::vector<std::shared_ptr<Layer>> m_sublayers;
    double m_opacity { 1 };
    double m_zPosition { 0 };
    bool m_hidden { false };
    bool m_masksToBounds { false };
    std::shared_ptr<Layer> m_mask;

    std::string m_name;
    Rect m_bounds;
    Point m_position;
    Point m_anchorPoint { 0.5, 0.5 };
    Transform3D m_transform;
    std::optional<Color> m_backgroundColor;
    double m_cornerRadius { 0 };
    CornerCurve m_cornerCurve { CornerCurve::circular };
    Color m_borderColor { Color::black() };
    double m_borderWidth { 0 };
    Color m_shadowColor { Color::black() };
    double m_shadowOpacity { 0 };
    Size m_shadowOffset { 0, -3 };
    double m_shadowRadius { 3 };
    std::optional<Path> m_shadowPath;
    std::shared_ptr<const Image> m_contents;
    double m_contentsScale { 1 };
    ContentsGravity m_contentsGravity { ContentsGravity::resize };

    std::vector<std::string> m_disabledActions;
    std::unique_ptr<detail::LayerAnimations> m_animations;
    bool m_viewBacking { false };
    // The commit epoch when the layer was made; until it moves on, changes do not animate implicitly.
    uint64_t m_createdEpoch { 0 };
};

} // namespace kit
