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

    private:
        std::shared_ptr<Group> m_group;
    };

    // Registers an animation being added with the innermost open transaction (an inactive ticket when
    // none is open).
    [[nodiscard]] static AnimationTicket registerAnimation();

private:
    std::shared_ptr<Group> m_group;
};

} // namespace kit
