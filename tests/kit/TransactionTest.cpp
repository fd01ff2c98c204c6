/*
 * Checks when a transaction's completion runs and how its settings nest. A transaction opens with
 * its object and commits when the scope ends; the static calls act on the innermost open one. A
 * completion runs at commit if nothing is left to wait for, and otherwise when the last animation
 * ticket or nested transaction has finished.
 */
#include "kit/Transaction.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using kit::Transaction;

TEST(Transaction, CompletionWithNothingAnimatedFiresOnceAtCommit)
{
    int fired = 0;
    {
        Transaction transaction;
        Transaction::setCompletion([&] { ++fired; });
        EXPECT_EQ(fired, 0);
    }
    EXPECT_EQ(fired, 1);
    {
        // A later, empty transaction has no completion of its own and must not run the earlier one
        // again.
        Transaction another;
    }
    EXPECT_EQ(fired, 1);
}

TEST(Transaction, CompletionWaitsForEveryAnimationAddedInside)
{
    int fired = 0;
    // Held in optionals outside the scope, so the tickets outlive the commit and reset() can
    // destroy one at a chosen moment.
    std::optional<Transaction::AnimationTicket> first, second;
    {
        Transaction transaction;
        Transaction::setCompletion([&] { ++fired; });
        first.emplace(Transaction::registerAnimation());
        second.emplace(Transaction::registerAnimation());
        EXPECT_TRUE(first->isActive());
    }
    EXPECT_EQ(fired, 0);
    first->end();
    first->end(); // a second end of the same animation does not count
    EXPECT_EQ(fired, 0);
    second.reset(); // an animation removed before it ended ends it too
    EXPECT_EQ(fired, 1);
    first.reset();
    EXPECT_EQ(fired, 1);
}

TEST(Transaction, AnimationThatEndsBeforeCommitLetsCompletionFireAtCommit)
{
    int fired = 0;
    {
        Transaction transaction;
        Transaction::setCompletion([&] { ++fired; });
        auto ticket = Transaction::registerAnimation();
        ticket.end();
        EXPECT_EQ(fired, 0);
    }
    EXPECT_EQ(fired, 1);
}

TEST(Transaction, OuterCompletionWaitsForNestedTransactions)
{
    std::vector<std::string> order;
    std::optional<Transaction::AnimationTicket> inner;
    {
        Transaction outer;
        Transaction::setCompletion([&] { order.push_back("outer"); });
        {
            Transaction nested;
            Transaction::setCompletion([&] { order.push_back("nested"); });
            inner.emplace(Transaction::registerAnimation());
        }
        // The nested transaction has committed by now, but its ticket is still active and holds
        // back both completions.
        EXPECT_TRUE(order.empty());
    }
    EXPECT_TRUE(order.empty());
    // Ending the one animation releases the chain: nested completes first, and that lets outer
    // complete.
    inner.reset();
    EXPECT_EQ(order, (std::vector<std::string> { "nested", "outer" }));
}

TEST(Transaction, NestedWithNothingAnimatedFireInnerThenOuterAtTheirCommits)
{
    std::vector<std::string> order;
    {
        Transaction outer;
        Transaction::setCompletion([&] { order.push_back("outer"); });
        {
            Transaction nested;
            Transaction::setCompletion([&] { order.push_back("nested"); });
        }
        EXPECT_EQ(order, (std::vector<std::string> { "nested" }));
    }
    EXPECT_EQ(order, (std::vector<std::string> { "nested", "outer" }));
}

TEST(Transaction, SettingsAreInheritedByNestedTransactionsAndRestoredAfter)
{
    // These defaults are read again at the end, to show that the outer scope put everything back.
    EXPECT_FALSE(Transaction::isOpen());
    EXPECT_FALSE(Transaction::disableActions());
    EXPECT_EQ(Transaction::animationDuration(), 0.25);
    {
        Transaction outer;
        Transaction::setDisableActions(true);
        Transaction::setAnimationDuration(1.4);
        Transaction::setAnimationTimingFunction(kit::TimingFunction::easeIn());
        {
            Transaction nested;
            EXPECT_TRUE(Transaction::disableActions());
            EXPECT_EQ(Transaction::animationDuration(), 1.4);
            // Changes the nested transaction only; after its scope, the outer values 1.4 and true
            // must show again.
            Transaction::setAnimationDuration(0.2);
            Transaction::setDisableActions(false);
            EXPECT_EQ(Transaction::animationDuration(), 0.2);
            EXPECT_FALSE(Transaction::disableActions());
            EXPECT_EQ(Transaction::animationTimingFunction(), kit::TimingFunction::easeIn());
        }
        EXPECT_EQ(Transaction::animationDuration(), 1.4);
        EXPECT_TRUE(Transaction::disableActions());
    }
    EXPECT_FALSE(Transaction::isOpen());
    EXPECT_EQ(Transaction::animationDuration(), 0.25);
    EXPECT_EQ(Transaction::animationTimingFunction(), kit::TimingFunction::standard());
}

TEST(Transaction, OutsideAnyTransactionNothingIsRecorded)
{
    // With no transaction open, the setters have nothing to change: the flag stays false, the
    // completion is dropped and the ticket starts inactive.
    Transaction::setDisableActions(true);
    Transaction::setCompletion([] { FAIL() << "no transaction to complete"; });
    EXPECT_FALSE(Transaction::disableActions());
    auto ticket = Transaction::registerAnimation();
    EXPECT_FALSE(ticket.isActive());
}

TEST(Transaction, CompletionMayOpenAnotherTransaction)
{
    int inner = 0;
    {
        Transaction transaction;
        // Runs while the outer transaction commits. The one opened here has no animations, so it
        // commits and completes as this callback returns, and inner is already 1 after the block.
        Transaction::setCompletion([&] {
            Transaction again;
            Transaction::setCompletion([&] { ++inner; });
        });
    }
    EXPECT_EQ(inner, 1);
    EXPECT_FALSE(Transaction::isOpen());
}

} // namespace
