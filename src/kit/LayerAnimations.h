#pragma once

// The animation bookkeeping a layer carries, shared by Layer, Transaction and AnimationEngine. Not for
// use outside kit.

#include "kit/Animation.h"
#include "kit/Transaction.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit::detail {

// One animation on a layer: the layer's own copy, when it begins (unknown until an engine's clock can
// say), and the transaction waiting for it.
struct AnimationRecord {
    std::string key;
    std::unique_ptr<Animation> animation;
    std::optional<double> beginTime;
    Transaction::AnimationTicket ticket;
};

struct LayerAnimations {
    LayerAnimations() = default;
    // Animations still running when their layer goes away end on the main queue (endLater()).
    ~LayerAnimations();
    LayerAnimations(const LayerAnimations&) = delete;
    LayerAnimations& operator=(const LayerAnimations&) = delete;

    // In the order they were added, which is the order they apply in.
    std::vector<std::unique_ptr<AnimationRecord>> records;
    // The properties the animations presented values for at the last evaluation, so that values no
    // longer animated go back to the model.
    std::vector<std::string> presentedKeys;
    // Whether the engine's registry holds the layer.
    bool registered { false };
};

// Tells the transaction of an animation that ended outside a frame evaluation (removed, replaced, or
// dropped with its layer) that it ended. That happens on the next turn of the main queue, so that a
// completion never runs in the middle of the call that removed the animation; without a main queue it
// happens at once. Work dropped unrun with its queue abandons the ticket instead.
void endLater(Transaction::AnimationTicket ticket);

// Counts frames and flushes: a layer animates implicitly only when the epoch has moved on since it was
// made.
uint64_t commitEpoch();
void advanceCommitEpoch();

} // namespace kit::detail
