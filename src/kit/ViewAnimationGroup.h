#pragma once

#include "kit/TimingFunction.h"

#include <functional>

namespace kit {

// Animates changes to views. A view's own layer (Layer::setIsViewBacking(true)) changes at once,
// except inside run(): while `changes` runs, every change of an animatable property of a view's layer
// animates from its presented value to the new value, like an implicit layer animation, with the
// group's duration and timing (other layers changed inside animate with them too). `completion` runs
// once, when every animation added inside has ended (right after `changes` when none was). Groups nest
// like transactions: an inner group's settings apply to the changes made inside it, and the outer
// completion waits for the inner group. A transaction with actions disabled inside `changes` makes its
// own changes immediate. Main thread only.
//
//     kit::ViewAnimationGroup::run(0.5, kit::TimingFunction::easeInEaseOut(), [&] {
//         cardLayer->setPosition({ x, 142 }); // a view's layer: slides there in 0.5 s
//     });
class ViewAnimationGroup {
public:
    static void run(double duration, TimingFunction timing, const std::function<void()>& changes,
        std::function<void()> completion = nullptr);
    // With the standard timing (TimingFunction::standard()).
    static void run(
        double duration, const std::function<void()>& changes, std::function<void()> completion = nullptr);

    // Whether a group is running its changes now, so that views' layers animate.
    static bool isActive();
};

} // namespace kit
