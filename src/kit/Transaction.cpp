/*
 * Keeps the open transactions as a stack and works out when each one's completion may run.
 * Constructing a Transaction pushes a Group, destroying it takes the Group off and commits it, and
 * the static setters write to the top of the stack while the getters search it from the top down.
 * Animation tickets and nested groups hold a pending count on a Group, so its completion runs at
 * commit or at a later release, whichever leaves nothing pending.
 */
#include "kit/Transaction.h"

#include "kit/LayerAnimations.h"

#include <optional>
#include <vector>

namespace kit {

// The completion bookkeeping of one transaction: it finishes once it is committed and nothing it
// waits for (animations, nested transactions) is still running. A nested group keeps its outer group
// waiting until it finishes itself.
class Transaction::Group {
public:
    explicit Group(std::shared_ptr<Group> outer)
        : m_outer(std::move(outer))
    {
        // One count stands for the whole nested group, and finish() gives it back. With one
        // animation in a nested transaction, both groups commit with 1 pending; ending the ticket
        // finishes the inner group, whose release then finishes the outer one.
        if (m_outer)
            ++m_outer->m_pending;
    }

    void retain() { ++m_pending; }
    void release()
    {
        // The count may reach zero while the transaction is still open, when an animation ends
        // early. Finishing then would miss animations added later in the scope.
        if (--m_pending == 0 && m_committed)
            finish();
    }
    void commit()
    {
        m_committed = true;
        if (m_pending == 0)
            finish();
    }

    // An empty optional means "not set here", which lets a nested group set false explicitly over
    // an outer true.
    std::optional<bool> disableActions;
    std::optional<bool> viewBackingAnimations;
    std::optional<double> duration;
    std::optional<TimingFunction> timing;
    std::function<void()> completion;

private:
    void finish()
    {
        // Both are moved out first: the completion may open transactions of its own, and releasing
        // the outer group may run its completion in turn.
        auto completionToRun = std::move(completion);
        completion = nullptr;
        auto outer = std::move(m_outer);
        if (completionToRun)
            completionToRun();
        if (outer)
            outer->release();
    }

    std::shared_ptr<Group> m_outer;
    int m_pending { 0 };
    bool m_committed { false };
};

namespace {

thread_local std::vector<std::shared_ptr<Transaction::Group>> s_open;

template <typename T, typename Member> std::optional<T> innermost(Member member)
{
    for (auto it = s_open.rbegin(); it != s_open.rend(); ++it) {
        if (((**it).*member).has_value())
            return ((**it).*member);
    }
    return std::nullopt;
}

} // namespace

Transaction::Transaction()
    : m_group(std::make_shared<Group>(s_open.empty() ? nullptr : s_open.back()))
{
    s_open.push_back(m_group);
}

Transaction::~Transaction()
{
    // Scopes close in reverse order, so this transaction is the innermost one.
    if (!s_open.empty() && s_open.back() == m_group)
        s_open.pop_back();
    else
        std::erase(s_open, m_group);
    // Commit comes after the group has left the stack, because a completion that runs at once must
    // not find it open or register animations with it.
    m_group->commit();
}

bool Transaction::isOpen()
{
    return !s_open.empty();
}

bool Transaction::disableActions()
{
    return innermost<bool>(&Group::disableActions).value_or(false);
}

void Transaction::setDisableActions(bool disable)
{
    if (!s_open.empty())
        s_open.back()->disableActions = disable;
}

double Transaction::animationDuration()
{
    return innermost<double>(&Group::duration).value_or(0.25);
}

void Transaction::setAnimationDuration(double seconds)
{
    if (!s_open.empty())
        s_open.back()->duration = seconds;
}

TimingFunction Transaction::animationTimingFunction()
{
    return innermost<TimingFunction>(&Group::timing).value_or(TimingFunction::standard());
}

void Transaction::setAnimationTimingFunction(TimingFunction timing)
{
    if (!s_open.empty())
        s_open.back()->timing = timing;
}

void Transaction::setCompletion(std::function<void()> completion)
{
    // Replaces an earlier completion without running it.
    if (!s_open.empty())
        s_open.back()->completion = std::move(completion);
}

void Transaction::flush()
{
    // Only the epoch moves on; open transactions stay open and their completions are not
    // triggered.
    detail::advanceCommitEpoch();
}

bool Transaction::animatesViewBackingLayers()
{
    return innermost<bool>(&Group::viewBackingAnimations).value_or(false);
}

void Transaction::setAnimatesViewBackingLayers(bool animates)
{
    if (!s_open.empty())
        s_open.back()->viewBackingAnimations = animates;
}

Transaction::AnimationTicket Transaction::registerAnimation()
{
    if (s_open.empty())
        return {};
    return AnimationTicket(s_open.back());
}

Transaction::AnimationTicket::AnimationTicket(std::shared_ptr<Group> group)
    : m_group(std::move(group))
{
    if (m_group)
        m_group->retain();
}

Transaction::AnimationTicket& Transaction::AnimationTicket::operator=(AnimationTicket&& other) noexcept
{
    if (this != &other) {
        // The ticket held so far has to be ended first. Overwriting the pointer alone would leave
        // its group's count too high, and that completion would never run.
        end();
        m_group = std::move(other.m_group);
    }
    return *this;
}

void Transaction::AnimationTicket::end()
{
    // Moving the pointer out empties the ticket before release() runs any completion, so a second
    // end() does nothing, and the local copy keeps the group alive through finish().
    if (auto group = std::move(m_group))
        group->release();
}

} // namespace kit
