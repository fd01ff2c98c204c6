#pragma once

#include "kit/Transaction.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace kit {

class Layer;

// Brings layers' presented values up to a media time. There is one engine per process (shared()),
// main thread only. The frame loop calls evaluate() once per frame with the frame's time, after the
// frame's model changes and before drawing; drawing then reads the presented values.
//
// Only layers that have animations are visited: a layer enters the engine's registry, by a weak
// reference, when it gets its first animation, and leaves it at the first evaluation that finds it
// released or without animations. A released layer's animations simply stop.
//
// Completions: an animation that reaches its end during evaluate() tells its transaction so after all
// layers have been evaluated, still inside evaluate(); a transaction completion that becomes due runs
// there, synchronously, and may remove layers, add animations or open transactions. An animation that
// ends any other way (removed, replaced under its key, or dropped with its layer) tells its
// transaction on the next turn of the main queue (at once when no main queue is installed).
//
// Frames cost nothing while nothing moves: whoever drives the engine evaluates only while
// needsFrame() holds, and is told through onNeedsFrame when it starts to hold again.
class AnimationEngine {
public:
    static AnimationEngine& shared();

    // The media time: the main queue's clock when a main queue is installed (virtual time in tests,
    // the monotonic clock in the program), else the system's monotonic clock. An animation added
    // without a begin time begins at this time.
    static double currentTime();

    // Evaluates every animating layer at media time `now`: writes the presented value of each animated
    // property (the model value with the layer's animations applied in the order they were added) and
    // returns the properties no longer animated to their model values. Animations that have ended are
    // reported to their transactions; those not kept are removed. Finally every layer made so far counts
    // as shown (see Transaction).
    void evaluate(double now);

    // Layers in the registry (some may have been released since the last evaluation).
    size_t animatingLayerCount() const { return m_layers.size(); }

    // Whether the next refresh should be evaluated: some layer is animating, or a frame was requested
    // since the last evaluation.
    bool needsFrame() const { return !m_layers.empty() || m_frameRequested; }
    // Asks for one evaluation even though nothing animates. Every new layer asks, because it counts as
    // shown (its changes animate implicitly) only after a frame.
    void requestFrame();

    // Called when needsFrame() turns true: the driver of frames starts again. One listener, the driver.
    std::function<void()> onNeedsFrame;

    AnimationEngine(const AnimationEngine&) = delete;
    AnimationEngine& operator=(const AnimationEngine&) = delete;

private:
    friend class Layer;
    AnimationEngine() = default;

    void registerLayer(Layer&);
    // Presents the layer's animations at `now` without ending or removing any: after an animation was
    // added or removed, so that the presented values are right before the next frame.
    void present(Layer&, double now);
    // One layer's pass. With `ended`, animations that have ended are reported there and removed unless
    // kept.
    void evaluateLayer(Layer&, double now, std::vector<Transaction::AnimationTicket>* ended);

    // Tells the driver when the engine is about to need frames again.
    void wakeDriver();

    std::vector<std::weak_ptr<Layer>> m_layers;
    bool m_frameRequested { false };
};

} // namespace kit
