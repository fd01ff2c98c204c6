#pragma once

#include "core/MediaClock.h"
#include "kit/Transaction.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace kit {

class Layer;

// Brings layers' presented values up to a media time, read from the clock it is made with. Main thread
// only. Whoever drives frames owns the engine and installs it for the layers (the desktop that owns the
// animation display link, a test fixture on virtual time, a tool stepping frames by hand), and calls
// evaluate() once per frame with the frame's time, after the frame's model changes and before drawing;
// drawing then reads the presented values.
//
// With no engine installed nothing animates: a layer shows its model values, keeps the animations it is
// given (without a begin time it has no clock to take one from), and no clock is guessed.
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
    explicit AnimationEngine(const core::MediaClock& clock)
        : m_clock(clock)
    {
    }
    // Uninstalls the engine if it is installed; its layers may join another engine.
    ~AnimationEngine();

    // Makes `engine` the one layers use (nullptr: none). The engine must outlive its installation.
    static void install(AnimationEngine* engine);
    // The installed engine, or nullptr.
    static AnimationEngine* installed();
    // The installed engine; calling it with none installed is a programmer error.
    static AnimationEngine& shared();

    // The media time on the installed engine's clock (virtual time in tests, the monotonic clock in the
    // program). An animation added without a begin time begins at this time. Calling it with no engine
    // installed is a programmer error.
    static double currentTime();
    // The media time on this engine's clock.
    double now() const { return m_clock.now(); }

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

    void registerLayer(Layer&);
    // Presents the layer's animations at `now` without ending or removing any: after an animation was
    // added or removed, so that the presented values are right before the next frame.
    void present(Layer&, double now);
    // One layer's pass. With `ended`, animations that have ended are reported there and removed unless
    // kept.
    void evaluateLayer(Layer&, double now, std::vector<Transaction::AnimationTicket>* ended);

    // Tells the driver when the engine is about to need frames again.
    void wakeDriver();

    const core::MediaClock& m_clock;
    std::vector<std::weak_ptr<Layer>> m_layers;
    bool m_frameRequested { false };
};

} // namespace kit
