#pragma once

#include "kit/AnimatableValue.h"
#include "kit/TimingFunction.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// What an animation shows outside its run.
enum class FillMode {
    removed, // nothing: the model value shows before the begin time and after the end
    forwards, // the end value stays after the end, for as long as the animation is kept on the layer
    backwards, // the start value shows from the moment it is added until the begin time
    both,
};

// What an animation reads and writes while it is evaluated on a layer: the presented values of key
// paths ("opacity", "position.y", "transform.scale", see LayerKey and LayerKeyPath).
class AnimationTarget {
public:
    virtual ~AnimationTarget() = default;
    // What the key path shows so far: the model value with the animations added before this one
    // applied. None for an unknown key path or an absent value (a layer without a background colour).
    virtual std::optional<AnimatableValue> current(std::string_view keyPath) const = 0;
    virtual void present(std::string_view keyPath, const AnimatableValue& value) = 0;
};

// An animation of layer properties, added to a layer under a key with Layer::addAnimation(), which
// keeps a copy: changing this object afterwards does not touch the running animation. It changes what
// the layer presents, never its model values. Main thread only.
//
// Times are seconds on the media clock (AnimationEngine::currentTime()). A run lasts `duration` from
// `beginTime`; the timing function paces it.
class Animation {
public:
    virtual ~Animation() = default;
    virtual std::unique_ptr<Animation> clone() const = 0;

    // The media time at which the run starts; none: the moment the animation is added.
    std::optional<double> beginTime;
    // Seconds; a run of 0 or less ends as soon as it begins.
    double duration { 0.25 };
    FillMode fillMode { FillMode::removed };
    // Whether the animation is taken off its layer once it has ended. A kept animation stays (and,
    // filling forwards, keeps showing its end value) until it is removed or another animation is added
    // under its key.
    bool removedOnCompletion { true };
    // Maps the elapsed fraction of the run to the progress of the values. Springs ignore it.
    TimingFunction timingFunction { TimingFunction::linear() };

    // Shows the animation `elapsed` seconds into a run of `runDuration` seconds (0 ≤ elapsed ≤
    // runDuration). A group runs its children with its own duration.
    virtual void apply(double elapsed, double runDuration, AnimationTarget& target) const = 0;

protected:
    Animation() = default;
    Animation(const Animation&) = default;
    Animation& operator=(const Animation&) = default;
};

// An animation of one key path.
class PropertyAnimation : public Animation {
public:
    std::string keyPath;

protected:
    PropertyAnimation() = default;
    explicit PropertyAnimation(std::string keyPath)
        : keyPath(std::move(keyPath))
    {
    }
};

// From one value to another. A missing end stands for what the key path shows without this animation
// (the model value, or what earlier animations on it show), read at every evaluation: an animation
// with only `toValue` starts from wherever the property is shown, one with only `fromValue` ends at
// the model value.
class BasicAnimation : public PropertyAnimation {
public:
    BasicAnimation() = default;
    BasicAnimation(std::string keyPath, std::optional<AnimatableValue> fromValue,
        std::optional<AnimatableValue> toValue, double duration = 0.25);
    std::unique_ptr<Animation> clone() const override { return std::make_unique<BasicAnimation>(*this); }
    void apply(double elapsed, double runDuration, AnimationTarget& target) const override;

    std::optional<AnimatableValue> fromValue;
    std::optional<AnimatableValue> toValue;

protected:
    // Shows the value at `progress` (0 at the start value, 1 at the end value; may overshoot).
    void applyProgress(double progress, AnimationTarget& target) const;
};

// Through a list of values. Value i is shown at key time i (a fraction of the run, 0...1,
// non-decreasing); without valid key times (as many as values, non-decreasing) the values are spread
// evenly. Between two values the progress follows that segment's timing function when
// `timingFunctions` has one per segment, else it is linear; `timingFunction` first paces the whole run.
class KeyframeAnimation : public PropertyAnimation {
public:
    KeyframeAnimation() = default;
    KeyframeAnimation(std::string keyPath, std::vector<AnimatableValue> values, std::vector<double> keyTimes,
        double duration = 0.25);
    std::unique_ptr<Animation> clone() const override { return std::make_unique<KeyframeAnimation>(*this); }
    void apply(double elapsed, double runDuration, AnimationTarget& target) const override;

    std::vector<AnimatableValue> values;
    std::vector<double> keyTimes;
    std::vector<TimingFunction> timingFunctions;
};

// A damped spring from `fromValue` to `toValue`: a mass on a spring of the given stiffness with
// viscous damping, starting at rest at the start value (or moving towards the end at
// `initialVelocity`, in distances per second), settling at the end value, overshooting it when
// underdamped. Its progress depends on the elapsed seconds, not on the duration, which only cuts the
// run off; the constructor sets the duration to settlingDuration(), and at the end of a run the spring
// shows exactly the end value.
class SpringAnimation : public BasicAnimation {
public:
    SpringAnimation() { duration = settlingDuration(); }
    SpringAnimation(std::string keyPath, std::optional<AnimatableValue> fromValue,
        std::optional<AnimatableValue> toValue, double damping, double stiffness, double mass = 1,
        double initialVelocity = 0);
    std::unique_ptr<Animation> clone() const override { return std::make_unique<SpringAnimation>(*this); }
    void apply(double elapsed, double runDuration, AnimationTarget& target) const override;

    // Progress from the start (0) to the end value (1) after `seconds`.
    double progressAt(double seconds) const;
    // The time after which the spring stays within 0.1 % of the distance from its end value: the
    // moment its decay envelope (for an underdamped spring e^(−ζω₀t) times the amplitude, otherwise
    // the sum of its two decaying terms taken with positive signs) falls to 0.001 for good. It is
    // finite for every positive mass, stiffness and damping; a spring without positive values for all
    // three does not move, and its settling duration is 0.
    double settlingDuration() const;

    double mass { 1 };
    double stiffness { 100 };
    double damping { 10 };
    double initialVelocity { 0 };
};

// Several animations that run together: the children share the group's begin time, duration and fill
// mode (their own are not used). The group's timing function paces the run the children see, and each
// child's own timing function applies on top. Children are applied in order, so a later child wins
// over an earlier one on the same key path.
class AnimationGroup : public Animation {
public:
    AnimationGroup() = default;
    AnimationGroup(const AnimationGroup& other);
    AnimationGroup& operator=(const AnimationGroup& other);
    AnimationGroup(AnimationGroup&&) = default;
    AnimationGroup& operator=(AnimationGroup&&) = default;
    std::unique_ptr<Animation> clone() const override { return std::make_unique<AnimationGroup>(*this); }
    void apply(double elapsed, double runDuration, AnimationTarget& target) const override;

    // Adds a copy of the animation.
    void add(const Animation& animation) { animations.push_back(animation.clone()); }

    std::vector<std::unique_ptr<Animation>> animations;
};

} // namespace kit
