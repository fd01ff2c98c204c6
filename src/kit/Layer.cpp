/*
 * Keeps one node of a layer tree: its model values, the animations running on it and the presented
 * values they supply. An animatable setter goes through setAnimatable(), which stores the model
 * value, calls markChanged() and may add an implicit animation through addImplicitAnimation().
 * Animation records go to the installed AnimationEngine, which presents the layer, while the
 * presented getters prefer an animated value to the model. markChanged() stamps a new version on
 * the layer and its ancestors and then tells the root's observer, so a value must be stored before
 * the change is marked. The tree methods keep the owning lists and the raw back pointers in step:
 * a layer has a superlayer or a mask owner, not both.
 */
#include "kit/Layer.h"

#include "core/MainQueue.h"
#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/Homography.h"
#include "kit/LayerAnimations.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace kit {

namespace {

// Shared by all layers, so a later change has a higher number wherever in whichever tree it
// happened, and versions of different layers can be compared.
std::atomic<uint64_t> s_changeCounter { 0 };

// Whether a key path names `property` or a part of it.
bool isOrUnder(std::string_view key, std::string_view property)
{
    // The dot test keeps a longer name from matching by its prefix: for the property "position",
    // "position.x" passes because the character at index 8 is a dot, while "positionX" fails.
    return key == property
        || (key.starts_with(property) && key.size() > property.size() && key[property.size()] == '.');
}

// Stores `value` in `field` and reports whether it changed.
template <typename T> bool assign(T& field, const T& value)
{
    // The caller marks the change itself when this returns true; the setters that use it never
    // animate implicitly.
    if (field == value)
        return false;
    field = value;
    return true;
}

// Builds the map in the order the steps apply: move the anchor point to the origin, transform
// about it, then move it to the position. With bounds (0, 0, 100, 50), anchor (0.5, 0.5), position
// (200, 100) and no transform, the corner (0, 0) goes to (-50, -25) and then to (150, 75).
Transform3D layerToSuperlayer(
    Rect bounds, Point anchor, Point position, double z, const Transform3D& transform)
{
    double ax = bounds.origin.x + anchor.x * bounds.size.width;
    double ay = bounds.origin.y + anchor.y * bounds.size.height;
    return Transform3D::makeTranslation(-ax, -ay).concatenating(transform).concatenating(
        Transform3D::makeTranslation(position.x, position.y, z));
}

// The caller passes the same bounds, anchor, position and transform that made `toSuperlayer`, so
// that the short path and the mapped path describe the same placement; frame() feeds it model
// values and presentedFrame() presented ones.
Rect frameIn(const Rect& rawBounds, Point anchor, Point position, const Transform3D& transform,
    const Transform3D& toSuperlayer)
{
    Rect bounds = rawBounds.standardized();
    // Without a transform the bounds origin cancels out, so no corner needs mapping. Bounds (10,
    // 20, 100, 50) with anchor (0.5, 0.5) at position (200, 100) give the frame (150, 75, 100,
    // 50).
    if (transform.isIdentity()) {
        return { position.x - anchor.x * bounds.width(), position.y - anchor.y * bounds.height(),
            bounds.width(), bounds.height() };
    }
    Homography h = Homography::fromTransform(toSuperlayer);
    // The box starts inside out, so the first mapped corner sets all four sides.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (Point corner : { Point { bounds.minX(), bounds.minY() }, Point { bounds.maxX(), bounds.minY() },
             Point { bounds.minX(), bounds.maxY() }, Point { bounds.maxX(), bounds.maxY() } }) {
        // A corner that has no image in the superlayer's plane is left out, and the box covers the
        // others.
        if (auto mapped = h.apply(corner)) {
            x0 = std::min(x0, mapped->x);
            y0 = std::min(y0, mapped->y);
            x1 = std::max(x1, mapped->x);
            y1 = std::max(y1, mapped->y);
        }
    }
    // Still inside out means that no corner could be mapped; the frame is then empty rather than
    // infinite.
    if (x0 > x1)
        return {};
    return { x0, y0, x1 - x0, y1 - y0 };
}

// Each level is reduced to a map of its plane before it joins the chain, so depth does not carry
// from one layer to the next. The innermost map comes first, as a point passes through it first.
// The walk follows superlayers, not mask owners.
Homography planeToRoot(const Layer& layer)
{
    Homography h = Homography::fromTransform(layer.transformToSuperlayer());
    for (const Layer* up = layer.superlayer(); up; up = up->superlayer())
        h = h.concatenating(Homography::fromTransform(up->transformToSuperlayer()));
    return h;
}

} // namespace

std::shared_ptr<Layer> Layer::create()
{
    return std::shared_ptr<Layer>(new Layer);
}

Layer::Layer()
    : m_createdEpoch(detail::commitEpoch())
{
    // The next frame makes this layer count as shown, so that its later changes animate.
    if (AnimationEngine* engine = AnimationEngine::installed())
        engine->requestFrame();
}

// Sublayers and mask can outlive this layer when someone else holds them, so their raw back
// pointers must be cleared here or they would dangle.
Layer::~Layer()
{
    for (auto& sublayer : m_sublayers)
        sublayer->m_superlayer = nullptr;
    if (m_mask)
        m_mask->m_maskOwner = nullptr;
}

// For an opacity change stamped 7, this layer's version and tree version become 7 while its
// content, fill and inner versions stay; each ancestor gets tree and inner version 7 but keeps its
// own version and content version. The observer is called last, when all versions in the chain are
// already up to date.
void Layer::markChanged(Change change)
{
    uint64_t version = ++s_changeCounter;
    m_version = version;
    m_treeVersion = version;
    if (change != Change::composite) {
        m_contentVersion = version;
        m_innerVersion = version;
    }
    // A border change moves the content version but not this one, so the drawing beneath the
    // sublayers can be kept.
    if (change == Change::content)
        m_fillVersion = version;
    // Whatever changes below a layer changes the picture it draws in its own coordinates.
    Layer* root = this;
    // Climbs through mask owners as well as superlayers, since a change inside a mask alters the
    // picture of the layer it masks. The loop ends only because setMask() and attach() refuse
    // cycles.
    for (Layer* layer = m_superlayer ? m_superlayer : m_maskOwner; layer;
         layer = layer->m_superlayer ? layer->m_superlayer : layer->m_maskOwner) {
        layer->m_treeVersion = version;
        layer->m_innerVersion = version;
        root = layer;
    }
    // Only the observer of the topmost layer hears the change; one set on a layer further down
    // stays silent until that layer is a root.
    if (root->m_treeObserver)
        root->m_treeObserver->layerTreeDidChange();
}

bool Layer::isCompositeKey(std::string_view key)
{
    return isOrUnder(key, LayerKey::position) || isOrUnder(key, LayerKey::transform)
        || key == LayerKey::anchorPoint || key == LayerKey::zPosition || key == LayerKey::opacity
        || key == LayerKey::hidden;
}

bool Layer::isBorderKey(std::string_view key)
{
    return isOrUnder(key, LayerKey::borderColor) || key == LayerKey::borderWidth;
}

// Any key that is neither composite nor border counts as content, unknown names included, so a new
// property causes a full redraw unless it is listed in one of the two tests.
Layer::Change Layer::changeOf(std::string_view key)
{
    if (isCompositeKey(key))
        return Change::composite;
    return isBorderKey(key) ? Change::border : Change::content;
}

void Layer::setBounds(const Rect& bounds)
{
    setAnimatable(LayerKey::bounds, m_bounds, bounds);
}

void Layer::setPosition(Point position)
{
    setAnimatable(LayerKey::position, m_position, position);
}

void Layer::setAnchorPoint(Point anchorPoint)
{
    setAnimatable(LayerKey::anchorPoint, m_anchorPoint, anchorPoint);
}

void Layer::setZPosition(double zPosition)
{
    setAnimatable(LayerKey::zPosition, m_zPosition, zPosition);
}

void Layer::setTransform(const Transform3D& transform)
{
    setAnimatable(LayerKey::transform, m_transform, transform);
}

void Layer::setAffineTransform(const AffineTransform& transform)
{
    setTransform(Transform3D::makeAffine(transform));
}

Transform3D Layer::transformToSuperlayer() const
{
    return layerToSuperlayer(m_bounds, m_anchorPoint, m_position, m_zPosition, m_transform);
}

Transform3D Layer::presentedTransformToSuperlayer() const
{
    return layerToSuperlayer(presentedBounds(), presentedAnchorPoint(), presentedPosition(),
        presentedZPosition(), presentedTransform());
}

Rect Layer::frame() const
{
    return frameIn(m_bounds, m_anchorPoint, m_position, m_transform, transformToSuperlayer());
}

Rect Layer::presentedFrame() const
{
    return frameIn(presentedBounds(), presentedAnchorPoint(), presentedPosition(), presentedTransform(),
        presentedTransformToSuperlayer());
}

// Inverts the untransformed case of frameIn(). The frame (10, 20, 100, 40) with anchor (0.5, 0.5)
// gives the size 100 by 40 and the position (60, 40). Size and position go through their own
// setters, so each may start its own implicit animation.
void Layer::setFrame(const Rect& frame)
{
    Rect r = frame.standardized();
    setBounds(Rect { m_bounds.origin, r.size });
    setPosition(
        Point { r.origin.x + m_anchorPoint.x * r.size.width, r.origin.y + m_anchorPoint.y * r.size.height });
}

// Goes up to the root with this layer's map and down again with the inverse of the other's, so
// both layers must share a root for the result to mean anything.
std::optional<Point> Layer::convertPoint(Point point, const Layer* other) const
{
    auto inRoot = planeToRoot(*this).apply(point);
    if (!inRoot || !other)
        return inRoot;
    // A plane that is flattened to a line or a point, for example by a zero scale, has no inverse,
    // and then there is no answer.
    auto back = planeToRoot(*other).inverted();
    if (!back)
        return std::nullopt;
    return back->apply(*inRoot);
}

void Layer::setOpacity(double opacity)
{
    setAnimatable(LayerKey::opacity, m_opacity, opacity);
}

void Layer::setHidden(bool hidden)
{
    // Hidden switches at once, without an implicit animation.
    if (assign(m_hidden, hidden))
        markChanged(Change::composite);
}

void Layer::setBackgroundColor(std::optional<Color> color)
{
    setAnimatable(LayerKey::backgroundColor, m_backgroundColor, color);
}

void Layer::setCornerRadius(double radius)
{
    setAnimatable(LayerKey::cornerRadius, m_cornerRadius, radius);
}

void Layer::setCornerCurve(CornerCurve curve)
{
    if (assign(m_cornerCurve, curve))
        markChanged();
}

void Layer::setBorderColor(const Color& color)
{
    setAnimatable(LayerKey::borderColor, m_borderColor, color);
}

void Layer::setBorderWidth(double width)
{
    setAnimatable(LayerKey::borderWidth, m_borderWidth, width);
}

void Layer::setMasksToBounds(bool masks)
{
    if (assign(m_masksToBounds, masks))
        markChanged();
}

void Layer::setShadowColor(const Color& color)
{
    setAnimatable(LayerKey::shadowColor, m_shadowColor, color);
}

void Layer::setShadowOpacity(double opacity)
{
    setAnimatable(LayerKey::shadowOpacity, m_shadowOpacity, opacity);
}

void Layer::setShadowOffset(Size offset)
{
    setAnimatable(LayerKey::shadowOffset, m_shadowOffset, offset);
}

void Layer::setShadowRadius(double radius)
{
    setAnimatable(LayerKey::shadowRadius, m_shadowRadius, radius);
}

void Layer::setShadowPath(std::optional<Path> path)
{
    setAnimatable(LayerKey::shadowPath, m_shadowPath, path);
}

void Layer::setMask(std::shared_ptr<Layer> mask)
{
    if (mask == m_mask)
        return;
    // The mask owner link is part of the chain that markChanged() climbs, so a mask that is this
    // layer or one of its ancestors would make that walk endless.
    if (mask && (mask.get() == this || isDescendant(mask.get()))) {
        assert(!"a layer cannot be masked by itself or an ancestor");
        return;
    }
    // The old mask is cut loose before the new one is linked; a null `mask` just clears it.
    if (m_mask)
        m_mask->m_maskOwner = nullptr;
    if (mask) {
        // A mask belongs to one layer and is not drawn as a sublayer anywhere.
        mask->removeFromSuperlayer();
        if (mask->m_maskOwner) {
            Layer* previous = mask->m_maskOwner;
            // The parameter still holds the mask here, so dropping the previous owner's reference
            // does not destroy it.
            previous->m_mask = nullptr;
            previous->markChanged();
        }
        mask->m_maskOwner = this;
    }
    m_mask = std::move(mask);
    markChanged();
}

void Layer::setContents(std::shared_ptr<const Image> contents)
{
    // Compares the pointers, not the pixels: an image redrawn in place needs setNeedsDisplay()
    // instead.
    if (contents == m_contents)
        return;
    m_contents = std::move(contents);
    markChanged();
}

void Layer::setContentsScale(double scale)
{
    if (assign(m_contentsScale, scale))
        markChanged();
}

void Layer::setContentsGravity(ContentsGravity gravity)
{
    if (assign(m_contentsGravity, gravity))
        markChanged();
}

// A layer counts as its own descendant, and a mask as a descendant of the layer it masks. A null
// ancestor gives false, as the loop ends before it could match.
bool Layer::isDescendant(const Layer* ancestor) const
{
    for (const Layer* layer = this; layer;
         layer = layer->m_superlayer ? layer->m_superlayer : layer->m_maskOwner) {
        if (layer == ancestor)
            return true;
    }
    return false;
}

bool Layer::canAdopt(const Layer& layer) const
{
    return !isDescendant(&layer);
}

// Common path of all insertions. The layer is first freed from its mask owner and its superlayer,
// then linked here, so it never sits in two places.
void Layer::attach(std::shared_ptr<Layer> layer, size_t index)
{
    core::assertMainThread();
    if (!layer)
        return;
    if (!canAdopt(*layer)) {
        assert(!"adding a layer to itself or its own sublayer would make a cycle");
        return;
    }
    // The owner's reference goes first and the back pointer last, because the owner is reached
    // through that pointer. The parameter keeps the layer alive meanwhile.
    if (layer->m_maskOwner) {
        layer->m_maskOwner->m_mask = nullptr;
        layer->m_maskOwner->markChanged();
        layer->m_maskOwner = nullptr;
    }
    layer->removeFromSuperlayer();
    // Clamped only after the removal, which may have shortened this very list. For sublayers A, B,
    // C, attaching A at 3 leaves B, C, clamps to 2 and gives B, C, A. SIZE_MAX therefore means on
    // top.
    index = std::min(index, m_sublayers.size());
    // Must come before the insertion, which moves the pointer out of `layer`.
    layer->m_superlayer = this;
    m_sublayers.insert(m_sublayers.begin() + static_cast<std::ptrdiff_t>(index), std::move(layer));
    markChanged();
}

void Layer::addSublayer(std::shared_ptr<Layer> layer)
{
    attach(std::move(layer), SIZE_MAX);
}

void Layer::insertSublayer(std::shared_ptr<Layer> layer, size_t index)
{
    attach(std::move(layer), index);
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> layer, const Layer* sibling)
{
    if (!layer || layer.get() == sibling)
        return;
    // Detach first so that the sibling's index is the one after removal.
    if (layer->m_superlayer == this)
        layer->removeFromSuperlayer();
    // With sublayers A, B, C, putting A below C first leaves B, C, finds C at 1 and gives B, A, C.
    // Looking C up before the removal would give 2 and put A on top of it.
    auto it = std::find_if(
        m_sublayers.begin(), m_sublayers.end(), [&](const auto& l) { return l.get() == sibling; });
    attach(
        std::move(layer), it == m_sublayers.end() ? SIZE_MAX : static_cast<size_t>(it - m_sublayers.begin()));
}

void Layer::insertSublayerAbove(std::shared_ptr<Layer> layer, const Layer* sibling)
{
    if (!layer || layer.get() == sibling)
        return;
    if (layer->m_superlayer == this)
        layer->removeFromSuperlayer();
    auto it = std::find_if(
        m_sublayers.begin(), m_sublayers.end(), [&](const auto& l) { return l.get() == sibling; });
    // One past the sibling: with A, B, C, putting A above B leaves B, C, finds B at 0, inserts at
    // 1 and gives B, A, C.
    attach(std::move(layer),
        it == m_sublayers.end() ? SIZE_MAX : static_cast<size_t>(it - m_sublayers.begin()) + 1);
}

void Layer::removeFromSuperlayer()
{
    core::assertMainThread();
    Layer* superlayer = m_superlayer;
    if (!superlayer)
        return;
    // The superlayer may hold the last reference; keep this layer alive until the call returns.
    auto self = weak_from_this().lock();
    auto& siblings = superlayer->m_sublayers;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& l) { return l.get() == this; });
    m_superlayer = nullptr;
    if (it != siblings.end())
        siblings.erase(it);
    // The change is marked on the former superlayer because this layer's link upward is already
    // cut; its own versions do not move.
    superlayer->markChanged();
}

void Layer::removeAllSublayers()
{
    if (m_sublayers.empty())
        return;
    // The list is moved to a local, so the layers are let go only on return, after the back
    // pointers are cleared and the change is marked. The whole removal counts as one change.
    auto removed = std::move(m_sublayers);
    m_sublayers.clear();
    for (auto& layer : removed)
        layer->m_superlayer = nullptr;
    markChanged();
}

// The pointers are not owning and hold only while the sublayers stay in the tree. Hidden sublayers
// are included.
std::vector<Layer*> Layer::sublayersInDrawingOrder() const
{
    std::vector<Layer*> ordered;
    ordered.reserve(m_sublayers.size());
    bool anyZ = false;
    for (const auto& layer : m_sublayers) {
        ordered.push_back(layer.get());
        anyZ |= layer->presentedZPosition() != 0;
    }
    if (anyZ) {
        // A stable sort keeps insertion order among equal values: z positions A 0, B 5, C 0 give
        // A, C, B. When all are zero the insertion order is already right and the sort is skipped.
        std::stable_sort(ordered.begin(), ordered.end(),
            [](const Layer* a, const Layer* b) { return a->presentedZPosition() < b->presentedZPosition(); });
    }
    return ordered;
}

void Layer::disableAction(std::string_view key)
{
    if (!isActionDisabled(key))
        m_disabledActions.emplace_back(key);
}

void Layer::enableAction(std::string_view key)
{
    std::erase_if(m_disabledActions, [&](const std::string& k) { return k == key; });
}

bool Layer::isActionDisabled(std::string_view key) const
{
    // Matches the whole name, so a disabled property does not cover key paths below it.
    return std::find(m_disabledActions.begin(), m_disabledActions.end(), key) != m_disabledActions.end();
}

std::optional<AnimatableValue> Layer::value(std::string_view key) const
{
    if (key == LayerKey::bounds)
        return m_bounds;
    if (key == LayerKey::position)
        return m_position;
    if (key == LayerKey::anchorPoint)
        return m_anchorPoint;
    if (key == LayerKey::zPosition)
        return m_zPosition;
    if (key == LayerKey::transform)
        return m_transform;
    if (key == LayerKey::opacity)
        return m_opacity;
    if (key == LayerKey::hidden)
        return m_hidden;
    if (key == LayerKey::backgroundColor)
        return m_backgroundColor ? std::optional<AnimatableValue>(*m_backgroundColor) : std::nullopt;
    if (key == LayerKey::cornerRadius)
        return m_cornerRadius;
    if (key == LayerKey::borderColor)
        return m_borderColor;
    if (key == LayerKey::borderWidth)
        return m_borderWidth;
    if (key == LayerKey::shadowColor)
        return m_shadowColor;
    if (key == LayerKey::shadowOpacity)
        return m_shadowOpacity;
    if (key == LayerKey::shadowOffset)
        return m_shadowOffset;
    if (key == LayerKey::shadowRadius)
        return m_shadowRadius;
    if (key == LayerKey::shadowPath)
        return m_shadowPath ? std::optional<AnimatableValue>(*m_shadowPath) : std::nullopt;
    return std::nullopt;
}

// Goes through the ordinary setters, so a value set by name marks changes and animates like any
// other. True means that the name and type fit, even if the value was already the same. An
// optional property cannot be cleared this way.
bool Layer::setValue(std::string_view key, const AnimatableValue& value)
{
    // The tag only names the type to look for in the variant. It cannot be taken from the setter,
    // whose parameter may be a reference or an optional around that type.
    auto set = [&]<typename T>(void (Layer::*setter)(T), auto tag) {
        using Value = decltype(tag);
        if (const Value* typed = std::get_if<Value>(&value)) {
            (this->*setter)(*typed);
            return true;
        }
        return false;
    };
    if (key == LayerKey::bounds)
        return set(&Layer::setBounds, Rect {});
    if (key == LayerKey::position)
        return set(&Layer::setPosition, Point {});
    if (key == LayerKey::anchorPoint)
        return set(&Layer::setAnchorPoint, Point {});
    if (key == LayerKey::zPosition)
        return set(&Layer::setZPosition, 0.0);
    if (key == LayerKey::transform)
        return set(&Layer::setTransform, Transform3D {});
    if (key == LayerKey::opacity)
        return set(&Layer::setOpacity, 0.0);
    if (key == LayerKey::hidden)
        return set(&Layer::setHidden, false);
    if (key == LayerKey::backgroundColor)
        return set(&Layer::setBackgroundColor, Color {});
    if (key == LayerKey::cornerRadius)
        return set(&Layer::setCornerRadius, 0.0);
    if (key == LayerKey::borderColor)
        return set(&Layer::setBorderColor, Color {});
    if (key == LayerKey::borderWidth)
        return set(&Layer::setBorderWidth, 0.0);
    if (key == LayerKey::shadowColor)
        return set(&Layer::setShadowColor, Color {});
    if (key == LayerKey::shadowOpacity)
        return set(&Layer::setShadowOpacity, 0.0);
    if (key == LayerKey::shadowOffset)
        return set(&Layer::setShadowOffset, Size {});
    if (key == LayerKey::shadowRadius)
        return set(&Layer::setShadowRadius, 0.0);
    if (key == LayerKey::shadowPath)
        return set(&Layer::setShadowPath, Path {});
    return false;
}

// All conditions must allow the animation; setAnimatable() asks before it stores the new value.
bool Layer::wantsImplicitAnimation(std::string_view key) const
{
    // A layer that has not been shown yet takes its first values at once.
    if (m_createdEpoch == detail::commitEpoch())
        return false;
    if (Transaction::disableActions())
        return false;
    if (m_viewBacking && !ViewAnimationGroup::isActive())
        return false;
    // Written as a negation so that a NaN duration is refused along with zero and negative ones.
    if (!(Transaction::animationDuration() > 0))
        return false;
    return !isActionDisabled(key);
}

// Runs after the model has the new value, which value() reads here, while `from` is what was
// presented before the change. If opacity shows 0.4 on its way to 1 and is set to 0, the new
// animation starts at 0.4 and nothing jumps.
void Layer::addImplicitAnimation(std::string_view key, std::optional<AnimatableValue> from)
{
    std::optional<AnimatableValue> to = value(key);
    BasicAnimation animation;
    animation.keyPath = std::string(key);
    if (from && to) {
        // No end value: the animation ends at whatever the model holds, even if it changes again
        // without animation meanwhile.
        animation.fromValue = std::move(from);
    } else if (to && std::holds_alternative<Color>(*to)) {
        // From no colour: the new colour fades in.
        animation.fromValue = std::get<Color>(*to).withAlpha(0);
    } else if (from && std::holds_alternative<Color>(*from)) {
        // To no colour: the old colour fades out, then the model's absence shows.
        animation.toValue = std::get<Color>(*from).withAlpha(0);
        // Moved only after the end colour was derived from it.
        animation.fromValue = std::move(from);
    } else {
        // With a missing value and no colour to fade, such as a shadow path that appears from
        // none, the change shows at once.
        return;
    }
    animation.duration = Transaction::animationDuration();
    animation.timingFunction = Transaction::animationTimingFunction();
    // A frame drawn before the animation's begin time still shows the old value.
    animation.fillMode = FillMode::backwards;
    // The property name is the key, so a later change replaces the running animation of that
    // property, an explicit one under the same key included.
    addAnimation(animation, key);
}

void Layer::addAnimation(const Animation& animation, std::string_view key)
{
    core::assertMainThread();
    AnimationEngine* engine = AnimationEngine::installed();
    auto record = std::make_unique<detail::AnimationRecord>();
    record->key = std::string(key);
    // A copy, so the resolved begin time is written to the layer's own animation and the caller's
    // stays as it was.
    record->animation = animation.clone();
    // With no engine no clock can say when it begins: the first engine to take the layer starts it.
    if (animation.beginTime || engine) {
        // An explicit begin time wins over the engine's clock. The 0 is never used, because
        // without an engine this branch is entered only with a begin time.
        record->beginTime = animation.beginTime.value_or(engine ? engine->now() : 0);
        record->animation->beginTime = *record->beginTime;
    }
    record->ticket = Transaction::registerAnimation();
    if (!m_animations)
        m_animations = std::make_unique<detail::LayerAnimations>();
    auto& records = m_animations->records;
    auto existing
        = std::find_if(records.begin(), records.end(), [&](const auto& entry) { return entry->key == key; });
    if (existing != records.end()) {
        // The ticket is taken out of the record before the record is erased, as it would otherwise
        // be destroyed along with it.
        detail::endLater(std::move((*existing)->ticket));
        records.erase(existing);
    }
    // The new record goes to the end even when it replaces one: with keys a, b, adding a again
    // gives b, a, which also changes the order in which they apply.
    records.push_back(std::move(record));
    if (engine) {
        engine->registerLayer(*this);
        engine->present(*this, engine->now());
    }
}

// The pointer is into the layer's record and holds until the animation under that key is replaced
// or removed.
const Animation* Layer::animation(std::string_view key) const
{
    if (!m_animations)
        return nullptr;
    for (const auto& record : m_animations->records) {
        if (record->key == key)
            return record->animation.get();
    }
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const
{
    std::vector<std::string> keys;
    if (m_animations) {
        for (const auto& record : m_animations->records)
            keys.push_back(record->key);
    }
    return keys;
}

bool Layer::hasAnimations() const
{
    // The container stays allocated after its last record is gone, so the pointer alone does not
    // tell.
    return m_animations && !m_animations->records.empty();
}

void Layer::removeAnimation(std::string_view key)
{
    if (!m_animations)
        return;
    auto& records = m_animations->records;
    auto it
        = std::find_if(records.begin(), records.end(), [&](const auto& entry) { return entry->key == key; });
    if (it == records.end())
        return;
    detail::endLater(std::move((*it)->ticket));
    records.erase(it);
    refreshPresentation();
}

void Layer::removeAllAnimations()
{
    if (!hasAnimations())
        return;
    for (auto& record : m_animations->records)
        detail::endLater(std::move(record->ticket));
    m_animations->records.clear();
    refreshPresentation();
}

// Has the engine present the layer now instead of at the next frame. Without an engine it does
// nothing, and presented values stay as they are.
void Layer::refreshPresentation()
{
    if (AnimationEngine* engine = AnimationEngine::installed())
        engine->present(*this, engine->now());
}

// The pointer is into the presented list and may dangle after the next change to that list.
const AnimatableValue* Layer::findPresented(std::string_view key) const
{
    if (!m_presented)
        return nullptr;
    for (const auto& [name, value] : *m_presented) {
        if (name == key)
            return &value;
    }
    return nullptr;
}

// Takes any value type for any key; the typed getters fall back to the model value when the type
// does not match.
void Layer::setPresentedValue(std::string_view key, AnimatableValue value)
{
    if (!m_presented)
        m_presented = std::make_unique<std::vector<std::pair<std::string, AnimatableValue>>>();
    for (auto& [name, existing] : *m_presented) {
        if (name == key) {
            // An animation that holds still supplies the same value at frame after frame;
            // returning here keeps that from causing redraws.
            if (existing == value)
                return;
            existing = std::move(value);
            markChanged(changeOf(key));
            return;
        }
    }
    // The first value under a key marks a change even if it equals the model value.
    m_presented->emplace_back(std::string(key), std::move(value));
    markChanged(changeOf(key));
}

void Layer::removePresentedValue(std::string_view key)
{
    if (!m_presented)
        return;
    if (std::erase_if(*m_presented, [&](const auto& entry) { return entry.first == key; }) > 0)
        markChanged(changeOf(key));
}

void Layer::removeAllPresentedValues()
{
    if (!hasPresentedValues())
        return;
    m_presented->clear();
    // Marked as a content change whichever properties were presented, since the list may have held
    // values of every kind.
    markChanged();
}

std::optional<AnimatableValue> Layer::presentedValue(std::string_view key) const
{
    if (const AnimatableValue* value = findPresented(key))
        return *value;
    // Uses the virtual value(), so properties that a subclass adds there are found too.
    return this->value(key);
}

} // namespace kit
