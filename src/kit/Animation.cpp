/*
 * Turns the seconds elapsed in a run into values presented on an AnimationTarget. Basic and
 * keyframe animations first turn elapsed time into a paced fraction; springs instead solve their
 * motion from the elapsed seconds, and both basic and spring animations end in the same blending
 * step. A group paces the time once and hands it to its children, which pace it again in their own
 * way. Evaluation is const and keeps nothing between calls, so the result depends only on the
 * fields, the times passed in and what the target currently shows.
 */
#include "kit/Animation.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// The elapsed fraction of a run, paced by a timing function; a run of no length is over at once.
double pacedFraction(const TimingFunction& timing, double elapsed, double runDuration)
{
    // The negated test also catches NaN, which `runDuration <= 0` would let through to the
    // division.
    if (!(runDuration > 0))
        return 1;
    double fraction = elapsed / runDuration;
    // The linear curve is solved numerically like any other; skip that, it is the common case.
    if (timing == TimingFunction::linear())
        return std::clamp(fraction, 0.0, 1.0);
    return timing.evaluate(fraction);
}

// The settling threshold, as a fraction of the distance travelled.
constexpr double kSettleThreshold = 0.001;
// Settling durations are capped here, so that a spring with almost no damping still ends.
constexpr double kLongestSettle = 1e9;

// The motion of a unit spring, in the displacement x = progress − 1 (x(0) = −1, x'(0) = v0), solved in
// closed form for the three damping regimes.
struct SpringMotion {
    enum class Regime {
        still,
        under,
        critical,
        over,
    };
    Regime regime { Regime::still };
    // under: e^(−decay·t)·(a·cos(freq·t) + b·sin(freq·t)); critical: e^(−decay·t)·(a + b·t);
    // over: a·e^(r1·t) + b·e^(r2·t).
    double decay { 0 }, freq { 0 }, a { 0 }, b { 0 }, r1 { 0 }, r2 { 0 };

    // Invalid input leaves the regime at still, where displacement and settling time are both 0,
    // so the spring counts as already at its end. The defaults (mass 1, stiffness 100, damping 10,
    // velocity 0) give omega 10 and zeta 0.5: underdamped, with decay 5, freq about 8.66, a = -1
    // and b about -0.577.
    SpringMotion(double mass, double stiffness, double damping, double velocity)
    {
        if (!(mass > 0) || !(stiffness > 0) || !(damping > 0) || !std::isfinite(velocity))
            return;
        double omega = std::sqrt(stiffness / mass);
        double zeta = damping / (2 * std::sqrt(stiffness * mass));
        // Positive inputs can still overflow in the quotient or product above, and an infinite
        // omega or zeta would turn the coefficients into NaN.
        if (!std::isfinite(omega) || !std::isfinite(zeta))
            return;
        // A tolerance rather than equality: as zeta nears 1, both freq and r2 - r1 approach 0, and
        // the other two branches divide by them.
        if (std::abs(zeta - 1) < 1e-9) {
            regime = Regime::critical;
            decay = omega;
            a = -1;
            b = velocity - omega;
        } else if (zeta < 1) {
            regime = Regime::under;
            decay = zeta * omega;
            freq = omega * std::sqrt(1 - zeta * zeta);
            a = -1;
            b = (velocity - decay) / freq;
        } else {
            regime = Regime::over;
            // root is smaller than zeta, so both rates are negative; r1 is the slower one and
            // governs the tail. a and b follow from a + b = -1 and a·r1 + b·r2 = velocity.
            double root = std::sqrt(zeta * zeta - 1);
            r1 = -omega * (zeta - root);
            r2 = -omega * (zeta + root);
            b = (velocity + r1) / (r2 - r1);
            a = -1 - b;
        }
    }

    double displacement(double t) const
    {
        switch (regime) {
        case Regime::still:
            return 0;
        case Regime::under:
            return std::exp(-decay * t) * (a * std::cos(freq * t) + b * std::sin(freq * t));
        case Regime::critical:
            return std::exp(-decay * t) * (a + b * t);
        case Regime::over:
            return a * std::exp(r1 * t) + b * std::exp(r2 * t);
        }
        return 0;
    }

    // An upper bound of |displacement| from t on, falling to zero.
    double envelope(double t) const
    {
        switch (regime) {
        case Regime::still:
            return 0;
        case Regime::under:
            // hypot(a, b) is the amplitude of the combined cosine and sine, so the oscillation can
            // touch this curve but not cross it.
            return std::exp(-decay * t) * std::hypot(a, b);
        case Regime::critical:
            return std::exp(-decay * t) * (std::abs(a) + std::abs(b) * t);
        case Regime::over:
            return std::abs(a) * std::exp(r1 * t) + std::abs(b) * std::exp(r2 * t);
        }
        return 0;
    }

    double settlingTime() const
    {
        if (regime == Regime::still)
            return 0;
        if (regime == Regime::under) {
            // Solves envelope(t) = threshold directly. With the default spring the amplitude is
            // about 1.155, so t = ln(1155) / 5, about 1.41 s.
            double t = std::log(std::hypot(a, b) / kSettleThreshold) / decay;
            return std::isfinite(t) ? std::clamp(t, 0.0, kLongestSettle) : kLongestSettle;
        }
        // The critical envelope rises to one peak and then falls; the overdamped one only falls. Search
        // past the peak for the time it reaches the threshold.
        double low = 0;
        // The peak is where the derivative of e^(−decay·t)·(1 + |b|·t) is zero. With decay 10 and
        // b = -20 that is (20 - 10) / (10 · 20) = 0.05 s. When |b| is at most decay, the envelope
        // falls from the start and low stays 0.
        if (regime == Regime::critical && std::abs(b) > decay)
            low = (std::abs(b) - decay) / (decay * std::abs(b));
        if (envelope(low) <= kSettleThreshold)
            return low;
        // Starts above zero so that doubling makes progress even when low is 0.
        double high = std::max(low, 1e-3) * 2;
        while (envelope(high) > kSettleThreshold) {
            high *= 2;
            if (high > kLongestSettle)
                return kLongestSettle;
        }
        // Throughout, the envelope is above the threshold at low and at or below it at high, which
        // is why high is the result. The iteration limit matters for very long times, where
        // neighbouring doubles lie more than 1e-9 apart.
        for (int i = 0; i < 100 && high - low > 1e-9; ++i) {
            double middle = (low + high) / 2;
            (envelope(middle) > kSettleThreshold ? low : high) = middle;
        }
        return high;
    }
};

} // namespace

BasicAnimation::BasicAnimation(std::string keyPath, std::optional<AnimatableValue> fromValue,
    std::optional<AnimatableValue> toValue, double duration)
    : PropertyAnimation(std::move(keyPath))
    , fromValue(std::move(fromValue))
    , toValue(std::move(toValue))
{
    // The parameter hides the member of the same name, so `this->` is required.
    this->duration = duration;
}

void BasicAnimation::apply(double elapsed, double runDuration, AnimationTarget& target) const
{
    applyProgress(pacedFraction(timingFunction, elapsed, runDuration), target);
}

void BasicAnimation::applyProgress(double progress, AnimationTarget& target) const
{
    std::optional<AnimatableValue> from = fromValue;
    std::optional<AnimatableValue> to = toValue;
    // The target is asked only when an end is missing. If both are, they get the same value and
    // the animation presents what is already shown.
    if (!from || !to) {
        std::optional<AnimatableValue> shown = target.current(keyPath);
        if (!from)
            from = shown;
        if (!to)
            to = shown;
    }
    if (!from && !to)
        return;
    // An absent colour (no background) fades as the other colour made transparent; anything else
    // without a counterpart simply shows the value there is.
    if (!from || !to) {
        const AnimatableValue& present = from ? *from : *to;
        if (const Color* color = std::get_if<Color>(&present)) {
            AnimatableValue clear = color->withAlpha(0);
            // The end that exists keeps its side, so a missing start fades the colour in and a
            // missing end fades it out.
            target.present(keyPath, interpolate(from ? present : clear, to ? present : clear, progress));
        } else {
            target.present(keyPath, present);
        }
        return;
    }
    target.present(keyPath, interpolate(*from, *to, progress));
}

KeyframeAnimation::KeyframeAnimation(
    std::string keyPath, std::vector<AnimatableValue> values, std::vector<double> keyTimes, double duration)
    : PropertyAnimation(std::move(keyPath))
    , values(std::move(values))
    , keyTimes(std::move(keyTimes))
{
    this->duration = duration;
}

void KeyframeAnimation::apply(double elapsed, double runDuration, AnimationTarget& target) const
{
    size_t count = values.size();
    if (count == 0)
        return;
    if (count == 1) {
        target.present(keyPath, values.front());
        return;
    }
    // The size is checked here because timeOf() indexes keyTimes by value index. One bad entry
    // discards the whole list.
    bool validTimes = keyTimes.size() == count && std::is_sorted(keyTimes.begin(), keyTimes.end())
        && std::all_of(keyTimes.begin(), keyTimes.end(), [](double t) { return std::isfinite(t); });
    // Evenly spread, five values fall at 0, 0.25, 0.5, 0.75 and 1. The divisor cannot be 0, since
    // a single value has returned above.
    auto timeOf = [&](size_t i) {
        return validTimes ? keyTimes[i] : static_cast<double>(i) / static_cast<double>(count - 1);
    };
    double fraction = pacedFraction(timingFunction, elapsed, runDuration);
    if (fraction <= timeOf(0)) {
        target.present(keyPath, values.front());
        return;
    }
    if (fraction >= timeOf(count - 1)) {
        target.present(keyPath, values.back());
        return;
    }
    // The segment [i, i + 1] holding the fraction; zero-length segments are stepped over.
    size_t i = 0;
    // With key times 0, 0.5, 0.5, 1 and fraction 0.5, i advances to 2 and local becomes 0, so the
    // value jumps straight to values[2]. The bound on i keeps i + 1 a valid index.
    while (i + 2 < count && fraction >= timeOf(i + 1))
        ++i;
    double start = timeOf(i), end = timeOf(i + 1);
    double local = end > start ? (fraction - start) / (end - start) : 1;
    if (timingFunctions.size() == count - 1)
        local = timingFunctions[i].evaluate(local);
    target.present(keyPath, interpolate(values[i], values[i + 1], local));
}

SpringAnimation::SpringAnimation(std::string keyPath, std::optional<AnimatableValue> fromValue,
    std::optional<AnimatableValue> toValue, double damping, double stiffness, double mass,
    double initialVelocity)
    : BasicAnimation(std::move(keyPath), std::move(fromValue), std::move(toValue))
    , mass(mass)
    , stiffness(stiffness)
    , damping(damping)
    , initialVelocity(initialVelocity)
{
    // Must follow the member initialisers, since settlingDuration() reads them; it replaces the
    // default duration passed up by the base. Changing the spring's fields later does not update
    // it.
    duration = settlingDuration();
}

// The motion is solved afresh on each call, so edited fields take effect at once. The default
// spring first peaks near 0.36 s, at a progress of about 1.16.
double SpringAnimation::progressAt(double seconds) const
{
    SpringMotion motion(mass, stiffness, damping, initialVelocity);
    if (motion.regime == SpringMotion::Regime::still)
        return 1;
    return 1 + motion.displacement(std::max(seconds, 0.0));
}

double SpringAnimation::settlingDuration() const
{
    return SpringMotion(mass, stiffness, damping, initialVelocity).settlingTime();
}

void SpringAnimation::apply(double elapsed, double runDuration, AnimationTarget& target) const
{
    // Settling leaves up to 0.1 % of the distance, so the end of the run is pinned to exactly 1.
    // In a group, runDuration is the group's and may cut the spring off sooner.
    applyProgress(elapsed >= runDuration ? 1.0 : progressAt(elapsed), target);
}

// The children are held by unique_ptr, so a copy has to clone each one; null entries are dropped.
AnimationGroup::AnimationGroup(const AnimationGroup& other)
    : Animation(other)
{
    animations.reserve(other.animations.size());
    for (const auto& child : other.animations) {
        if (child)
            animations.push_back(child->clone());
    }
}

AnimationGroup& AnimationGroup::operator=(const AnimationGroup& other)
{
    if (this != &other) {
        // Cloning into a local first leaves this group unchanged if a clone throws. The move then
        // picks the defaulted move assignment, so this operator does not call itself.
        AnimationGroup copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void AnimationGroup::apply(double elapsed, double runDuration, AnimationTarget& target) const
{
    // Children expect seconds, so the paced fraction is scaled back: a fraction of 0.3 in a 2 s
    // run reaches them as 0.6 s.
    double shared = pacedFraction(timingFunction, elapsed, runDuration) * runDuration;
    // For a run of length 0 the children get 0 of 0 seconds, which paced children and springs
    // alike treat as finished.
    if (!(runDuration > 0))
        shared = 0;
    for (const auto& child : animations) {
        if (child)
            child->apply(shared, runDuration, target);
    }
}

} // namespace kit
