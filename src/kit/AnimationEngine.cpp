#include "kit/AnimationEngine.h"

#include "core/MainQueue.h"
#include "kit/Layer.h"
#include "kit/LayerAnimations.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <span>

namespace kit {

namespace {

uint64_t s_commitEpoch { 1 };

// Which part of a property a key path names.
enum class Part : uint8_t {
    whole,
    x,
    y,
    scale,
    scaleX,
    scaleY,
    rotationZ,
    rotationY,
    translationX,
    translationY,
    unknown,
};

struct ParsedKeyPath {
    std::string_view property;
    Part part { Part::whole };
};

ParsedKeyPath parseKeyPath(std::string_view path)
{
    size_t dot = path.find('.');
    if (dot == std::string_view::npos)
        return { path, Part::whole };
    std::string_view property = path.substr(0, dot);
    std::string_view rest = path.substr(dot + 1);
    if (property == LayerKey::transform) {
        static constexpr std::array<std::pair<std::string_view, Part>, 9> kTransformParts { {
            { "scale", Part::scale },
            { "scale.x", Part::scaleX },
            { "scale.y", Part::scaleY },
            { "rotation", Part::rotationZ },
            { "rotation.z", Part::rotationZ },
            { "rotation.y", Part::rotationY },
            { "translation.x", Part::translationX },
            { "translation.y", Part::translationY },
            { "translation", Part::unknown },
        } };
        for (const auto& [name, part] : kTransformParts) {
            if (rest == name)
                return { property, part };
        }
        return { property, Part::unknown };
    }
    if (rest == "x")
        return { property, Part::x };
    if (rest == "y")
        return { property, Part::y };
    return { property, Part::unknown };
}

bool isTransformPart(Part part)
{
    return part >= Part::scale && part <= Part::translationY;
}

// The "transform." parts animations set; see LayerKeyPath for how they compose with the transform.
struct TransformParts {
    double scaleX { 1 }, scaleY { 1 }, rotationZ { 0 }, rotationY { 0 }, translationX { 0 },
        translationY { 0 };
    bool isSet { false };

    double get(Part part) const
    {
        switch (part) {
        case Part::scale:
            return (scaleX + scaleY) / 2;
        case Part::scaleX:
            return scaleX;
        case Part::scaleY:
            return scaleY;
        case Part::rotationZ:
            return rotationZ;
        case Part::rotationY:
            return rotationY;
        case Part::translationX:
            return translationX;
        case Part::translationY:
            return translationY;
        default:
            return 0;
        }
    }

    void put(Part part, double value)
    {
        switch (part) {
        case Part::scale:
            scaleX = scaleY = value;
            break;
        case Part::scaleX:
            scaleX = value;
            break;
        case Part::scaleY:
            scaleY = value;
            break;
        case Part::rotationZ:
            rotationZ = value;
            break;
        case Part::rotationY:
            rotationY = value;
            break;
        case Part::translationX:
            translationX = value;
            break;
        case Part::translationY:
            translationY = value;
            break;
        default:
            return;
        }
        isSet = true;
    }

    // The same as makeScale(scaleX, scaleY, 1) · makeRotation(rotationY, y axis) · makeRotation(rotationZ,
    // z axis) · transform · makeTranslation(translationX, translationY), with the cheap factors done row
    // by row: a scale or a turn about z first only mixes the first two rows.
    Transform3D appliedTo(const Transform3D& transform) const
    {
        Transform3D r = transform;
        if (rotationZ != 0) {
            double c = std::cos(rotationZ), s = std::sin(rotationZ);
            double r1[4] = { r.m11, r.m12, r.m13, r.m14 };
            double r2[4] = { r.m21, r.m22, r.m23, r.m24 };
            r.m11 = c * r1[0] + s * r2[0], r.m12 = c * r1[1] + s * r2[1];
            r.m13 = c * r1[2] + s * r2[2], r.m14 = c * r1[3] + s * r2[3];
            r.m21 = c * r2[0] - s * r1[0], r.m22 = c * r2[1] - s * r1[1];
            r.m23 = c * r2[2] - s * r1[2], r.m24 = c * r2[3] - s * r1[3];
        }
        if (rotationY != 0)
            r = Transform3D::makeRotation(rotationY, 0, 1, 0).concatenating(r);
        if (scaleX != 1)
            r.m11 *= scaleX, r.m12 *= scaleX, r.m13 *= scaleX, r.m14 *= scaleX;
        if (scaleY != 1)
            r.m21 *= scaleY, r.m22 *= scaleY, r.m23 *= scaleY, r.m24 *= scaleY;
        if (translationX != 0 || translationY != 0) {
            r.m11 += r.m14 * translationX, r.m12 += r.m14 * translationY;
            r.m21 += r.m24 * translationX, r.m22 += r.m24 * translationY;
            r.m31 += r.m34 * translationX, r.m32 += r.m34 * translationY;
            r.m41 += r.m44 * translationX, r.m42 += r.m44 * translationY;
        }
        return r;
    }
};

// The values one layer's animations build up during its pass, one slot per property.
class Presentation final : public AnimationTarget {
public:
    // Starts a pass over another layer; the slots of earlier passes are reused, so a frame allocates
    // nothing once the engine has warmed up.
    void reset(const Layer& layer)
    {
        m_layer = &layer;
        m_count = 0;
    }

    std::optional<AnimatableValue> current(std::string_view keyPath) const override
    {
        ParsedKeyPath path = parseKeyPath(keyPath);
        if (path.part == Part::unknown)
            return std::nullopt;
        const Slot& slot = slotFor(path.property);
        if (path.part == Part::whole)
            return shownValue(slot);
        if (isTransformPart(path.part)) {
            if (path.property != LayerKey::transform)
                return std::nullopt;
            return slot.parts.get(path.part);
        }
        if (slot.value) {
            if (const Point* point = std::get_if<Point>(&*slot.value))
                return path.part == Part::x ? point->x : point->y;
        }
        return std::nullopt;
    }

    void present(std::string_view keyPath, const AnimatableValue& value) override
    {
        ParsedKeyPath path = parseKeyPath(keyPath);
        if (path.part == Part::unknown)
            return;
        Slot& slot = slotFor(path.property);
        if (path.part == Part::whole) {
            slot.value = value;
            slot.parts = {};
            slot.touched = true;
            return;
        }
        const double* number = std::get_if<double>(&value);
        if (!number)
            return;
        if (isTransformPart(path.part)) {
            if (path.property == LayerKey::transform) {
                slot.parts.put(path.part, *number);
                slot.touched = true;
            }
            return;
        }
        if (slot.value) {
            if (Point* point = std::get_if<Point>(&*slot.value)) {
                (path.part == Part::x ? point->x : point->y) = *number;
                slot.touched = true;
            }
        }
    }

    // Writes the presented values and takes back those no longer animated; `keys` holds the properties
    // presented by the previous pass and is updated to this one's.
    void write(Layer& layer, std::vector<std::string>& keys) const
    {
        auto slots = std::span(m_slots).first(m_count);
        for (const std::string& key : keys) {
            bool stillShown = std::any_of(slots.begin(), slots.end(),
                [&](const Slot& slot) { return slot.touched && slot.key == key && slot.value; });
            if (!stillShown)
                layer.removePresentedValue(key);
        }
        size_t written = 0;
        for (const Slot& slot : slots) {
            if (!slot.touched)
                continue;
            if (auto value = shownValue(slot)) {
                layer.setPresentedValue(slot.key, std::move(*value));
                if (written < keys.size())
                    keys[written].assign(slot.key);
                else
                    keys.emplace_back(slot.key);
                ++written;
            }
        }
        keys.resize(written);
    }

private:
    struct Slot {
        std::string key;
        std::optional<AnimatableValue> value;
        TransformParts parts;
        bool touched { false };
    };

    static std::optional<AnimatableValue> shownValue(const Slot& slot)
    {
        if (slot.parts.isSet && slot.value) {
            if (const Transform3D* transform = std::get_if<Transform3D>(&*slot.value))
                return slot.parts.appliedTo(*transform);
        }
        return slot.value;
    }

    Slot& slotFor(std::string_view property) const
    {
        for (size_t i = 0; i < m_count; ++i) {
            if (m_slots[i].key == property)
                return m_slots[i];
        }
        if (m_count == m_slots.size())
            m_slots.emplace_back();
        Slot& slot = m_slots[m_count++];
        slot.key.assign(property);
        slot.value = m_layer->value(property);
        slot.parts = {};
        slot.touched = false;
        return slot;
    }

    const Layer* m_layer { nullptr };
    mutable std::vector<Slot> m_slots;
    mutable size_t m_count { 0 };
};

// The engine's pass never runs code outside it, so one scratch presentation serves every layer.
Presentation& scratchPresentation()
{
    static Presentation presentation;
    return presentation;
}

bool fillsBackwards(FillMode mode)
{
    return mode == FillMode::backwards || mode == FillMode::both;
}

bool fillsForwards(FillMode mode)
{
    return mode == FillMode::forwards || mode == FillMode::both;
}

// Holds a ticket on its way through the main queue; if the queue drops the work unrun (shutting
// down), the ticket is abandoned rather than ended, so no completion runs during teardown.
struct PendingEnd {
    explicit PendingEnd(Transaction::AnimationTicket ticket)
        : ticket(std::move(ticket))
    {
    }
    ~PendingEnd() { ticket.abandon(); }
    PendingEnd(const PendingEnd&) = delete;
    PendingEnd& operator=(const PendingEnd&) = delete;

    Transaction::AnimationTicket ticket;
};

} // namespace

namespace detail {

LayerAnimations::~LayerAnimations()
{
    for (auto& record : records)
        endLater(std::move(record->ticket));
}

void endLater(Transaction::AnimationTicket ticket)
{
    if (!ticket.isActive())
        return;
    if (!core::MainQueue::hasMain()) {
        ticket.end();
        return;
    }
    auto pending = std::make_shared<PendingEnd>(std::move(ticket));
    core::MainQueue::main().async([pending] { pending->ticket.end(); });
}

uint64_t commitEpoch()
{
    return s_commitEpoch;
}

void advanceCommitEpoch()
{
    ++s_commitEpoch;
}

} // namespace detail

namespace {
AnimationEngine* s_installed = nullptr;
} // namespace

AnimationEngine::~AnimationEngine()
{
    if (s_installed == this)
        s_installed = nullptr;
    // Layers that outlive the engine register again with the next one when they next animate.
    for (const auto& weak : m_layers) {
        if (auto layer = weak.lock(); layer && layer->m_animations)
            layer->m_animations->registered = false;
    }
}

void AnimationEngine::install(AnimationEngine* engine)
{
    core::assertMainThread();
    s_installed = engine;
}

AnimationEngine* AnimationEngine::installed()
{
    return s_installed;
}

AnimationEngine& AnimationEngine::shared()
{
    assert(s_installed && "no animation engine installed");
    return *s_installed;
}

double AnimationEngine::currentTime()
{
    return shared().now();
}

void AnimationEngine::wakeDriver()
{
    if (needsFrame() || !onNeedsFrame)
        return;
    // A copy: the listener may replace itself.
    auto listener = onNeedsFrame;
    listener();
}

void AnimationEngine::requestFrame()
{
    core::assertMainThread();
    if (m_frameRequested)
        return;
    wakeDriver();
    m_frameRequested = true;
}

void AnimationEngine::registerLayer(Layer& layer)
{
    core::assertMainThread();
    if (!layer.m_animations || layer.m_animations->registered)
        return;
    std::weak_ptr<Layer> weak = layer.weak_from_this();
    if (weak.expired())
        return;
    wakeDriver();
    layer.m_animations->registered = true;
    m_layers.push_back(std::move(weak));
}

void AnimationEngine::present(Layer& layer, double now)
{
    if (layer.m_animations)
        evaluateLayer(layer, now, nullptr);
}

void AnimationEngine::evaluateLayer(
    Layer& layer, double now, std::vector<Transaction::AnimationTicket>* ended)
{
    detail::LayerAnimations& animations = *layer.m_animations;
    Presentation& presentation = scratchPresentation();
    presentation.reset(layer);
    bool removedAny = false;
    for (auto& record : animations.records) {
        const Animation& animation = *record->animation;
        double run = animation.duration > 0 ? animation.duration : 0;
        if (!record->beginTime) {
            // Added while no engine was installed: it begins with the first frame that can run it.
            record->beginTime = now;
            record->animation->beginTime = now;
        }
        double elapsed = now - *record->beginTime;
        if (elapsed < 0) {
            if (fillsBackwards(animation.fillMode))
                animation.apply(0, run, presentation);
            continue;
        }
        if (elapsed < run) {
            animation.apply(elapsed, run, presentation);
            continue;
        }
        // The run is over. A finished animation counts as ended for its transaction whether or not it
        // is kept.
        if (ended && record->ticket.isActive())
            ended->push_back(std::move(record->ticket));
        if (animation.removedOnCompletion) {
            if (ended) {
                record->animation.reset();
                removedAny = true;
            }
            continue;
        }
        if (fillsForwards(animation.fillMode))
            animation.apply(run, run, presentation);
    }
    if (removedAny)
        std::erase_if(animations.records, [](const auto& record) { return !record->animation; });
    presentation.write(layer, animations.presentedKeys);
}

void AnimationEngine::evaluate(double now)
{
    core::assertMainThread();
    // This frame answers every request made before it; requests made by the completions below ask for
    // the next one.
    m_frameRequested = false;
    std::vector<Transaction::AnimationTicket> ended;
    // No code outside the engine runs during the pass, so the registry cannot change under it.
    for (const auto& weak : m_layers) {
        if (auto layer = weak.lock(); layer && layer->m_animations)
            evaluateLayer(*layer, now, &ended);
    }
    std::erase_if(m_layers, [](const std::weak_ptr<Layer>& weak) {
        auto layer = weak.lock();
        if (!layer || !layer->m_animations)
            return true;
        if (!layer->m_animations->records.empty())
            return false;
        // Its last animation is gone and the pass has returned its properties to the model.
        layer->m_animations.reset();
        return true;
    });
    // Completions last: they may change the tree, add animations (which registers layers again) or
    // release layers, none of which may happen during the pass.
    for (auto& ticket : ended)
        ticket.end();
    detail::advanceCommitEpoch();
}

} // namespace kit
