#include "kit/ViewAnimationGroup.h"

#include "kit/Transaction.h"

namespace kit {

void ViewAnimationGroup::run(double duration, TimingFunction timing, const std::function<void()>& changes,
    std::function<void()> completion)
{
    // The group is a transaction that also lets views' layers animate; its completion bookkeeping is
    // the transaction's.
    Transaction transaction;
    Transaction::setDisableActions(false);
    Transaction::setAnimatesViewBackingLayers(true);
    Transaction::setAnimationDuration(duration);
    Transaction::setAnimationTimingFunction(timing);
    Transaction::setCompletion(std::move(completion));
    if (changes)
        changes();
}

void ViewAnimationGroup::run(
    double duration, const std::function<void()>& changes, std::function<void()> completion)
{
    run(duration, TimingFunction::standard(), changes, std::move(completion));
}

bool ViewAnimationGroup::isActive()
{
    return Transaction::animatesViewBackingLayers();
}

} // namespace kit
