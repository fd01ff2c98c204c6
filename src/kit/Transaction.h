#pragma once

#include "kit/TimingFunction.h"

#include <functional>
#include <memory>

namespace kit {

// A batch of layer changes, opened by constructing one and committed when it goes out of scope.
// Transactions nest; a nested one inherits the settings it does not set itself. The settings tell
// implicit animations whether to run and how (duration, timing); the completion runs once every
// animation added inside the transaction, nested ones included, has ended, or right at commit when
// none was added. Main thread only.
//
//     {
//         kit::Transaction transaction;
//         kit::Transaction::setDisableActions(true);
//         layer->setPosition({ 10, 20 });
//     }
//
// The static setters act on the innermost open transaction; without one they do nothing.
//
// Changes made outside any transaction still animate, with the default settings (0.25 s, the standard
// timing): every turn of the main loop behaves as if wrapped in a transaction of its own, so code that
// wants a change to apply at once disables actions explicitly. Such outer changes have no completion.
//
// A layer animates implicitly only once it has been shown: after a frame evaluation
// (AnimationEngine::evaluate()) or flush() following its creation. Properties set on a layer made in
// the same turn take effect at once, so a new layer appears where it is put instead of sliding there
// from its default place.
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    static bool isOpen();

    static bool disableActions();
    static void setDisableActions(bool);
    // Seconds; 0.25 unless set.
    static double animationDuration();
    static void setAnimationDuration(double);
    static TimingFunction animationTimingFunction();
    static void setAnimationTimingFunction(TimingFunction);
    // Replaces the completion of the innermost open transaction.
    static void setCompletion(std::function<void()>);

    // Counts every layer made so far as shown, so that its next changes animate implicitly. The frame
    // evaluation does this by itself; tests and tools that change new layers before any frame call it.
    static void flush();

    class Group;
    // What an animation holds while it runs. Ending it, or destroying it, tells the transaction that
    // was open when the animation was added that the animation has ended; only the first end counts.
    class AnimationTicket {
    public:
        AnimationTicket() = default;
        explicit AnimationTicket(std::shared_ptr<Group> group);
        ~AnimationTicket() { end(); }
        AnimationTicket(AnimationTicket&& other) noexcept = default;
        AnimationTicket& operator=(AnimationTicket&& other) noexcept;
        AnimationTicket(const AnimationTicket&) = delete;
        AnimationTicket& operator=(const AnimationTicket&) = delete;

        void end();
        bool isActive() const { return m_group != nullptr; }
        // Lets go without counting as ended: the transaction's completion never runs. For animations
        // that are dropped unfinished because everything is shutting down.
        void abandon() { m_group.reset(); }

    private:
        std::shared_ptr<Group> m_group;
    };

    // Registers an animation being added with the innermost open transaction (an inactive ticket when
    // none is open).
    [[nodiscard]] static AnimationTicket registerAnimation();

private:
    friend class ViewAnimationGroup;
    // Whether views' own layers animate their changes (set by ViewAnimationGroup, inherited by nested
    // transactions).
    static bool animatesViewBackingLayers();
    static void setAnimatesViewBackingLayers(bool);

    std::shared_ptr<Group> m_group;
};

} // namespace kit
