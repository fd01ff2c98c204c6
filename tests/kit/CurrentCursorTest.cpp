/*
 * Checks that the static CurrentCursor passes pushes and pops to whichever stack is installed, and
 * that a headless window swaps its own stack in and out. The installed stack is process-wide state
 * held by address, so each test ends with none installed.
 */
#include "kit/CurrentCursor.h"

#include "kit/headless/HeadlessCursorStack.h"
#include "kit/headless/HeadlessWindowHost.h"

#include <gtest/gtest.h>

namespace {

using kit::PointerShape;

TEST(CurrentCursor, PushesAndPopsOnTheInstalledStackAndIgnoresAPopTooMany)
{
    kit::HeadlessCursorStack stack;
    kit::CurrentCursor::setStack(&stack);
    kit::CurrentCursor::push(PointerShape::closedHand);
    EXPECT_EQ(stack.current(), PointerShape::closedHand);
    kit::CurrentCursor::push(PointerShape::arrow);
    EXPECT_EQ(stack.current(), PointerShape::arrow);
    kit::CurrentCursor::pop();
    EXPECT_EQ(stack.current(), PointerShape::closedHand);
    kit::CurrentCursor::pop();
    // One pop more than there were pushes: it meets an empty stack and must leave it empty.
    kit::CurrentCursor::pop();
    EXPECT_FALSE(stack.current().has_value());
    EXPECT_TRUE(stack.shapes().empty());

    // Without a stack nothing happens and nothing fails.
    kit::CurrentCursor::setStack(nullptr);
    kit::CurrentCursor::push(PointerShape::closedHand);
    kit::CurrentCursor::pop();
    EXPECT_TRUE(stack.shapes().empty());
}

TEST(CurrentCursor, AHeadlessWindowInstallsItsStackForItsLifeAndGivesThePreviousOneBack)
{
    kit::HeadlessCursorStack outer;
    kit::CurrentCursor::setStack(&outer);
    {
        kit::HeadlessWindowHost host { { 100, 100 } };
        EXPECT_EQ(kit::CurrentCursor::stack(), &host.cursors());
        kit::CurrentCursor::push(PointerShape::closedHand);
        EXPECT_EQ(host.cursors().current(), PointerShape::closedHand);
        EXPECT_TRUE(outer.shapes().empty());
    }
    EXPECT_EQ(kit::CurrentCursor::stack(), &outer);
    // The outer stack is a local, so its address must not stay installed once the test returns.
    kit::CurrentCursor::setStack(nullptr);
}

} // namespace
