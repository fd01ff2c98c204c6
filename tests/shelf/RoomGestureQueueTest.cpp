/*
 * Checks the queue that holds room gestures until they are taken. A gesture equal to the last
 * entry, by both member and gesture, is dropped, and beyond six entries the oldest gives way.
 */
#include "shelf/RoomGestureQueue.h"

#include <gtest/gtest.h>

namespace {

using vidar::PingGesture;
using vidar::RoomGestureQueue;
using Entry = RoomGestureQueue::Entry;

TEST(RoomGestureQueue, KeepsSixWithoutConsecutiveRepeats)
{
    RoomGestureQueue queue;
    for (int i = 0; i < 5; ++i)
        queue.enqueue(1, PingGesture::wave);
    EXPECT_EQ(queue.entries(), (std::vector<Entry> { { 1, PingGesture::wave } }));
    queue.enqueue(1, PingGesture::peace);
    // The same gesture as the first one, but peace came between, so it is kept.
    queue.enqueue(1, PingGesture::wave);
    // Another member's same gesture is no repeat.
    queue.enqueue(2, PingGesture::wave);
    queue.enqueue(2, PingGesture::knock);
    queue.enqueue(3, PingGesture::salute);
    ASSERT_EQ(queue.entries().size(), 6u);
    // The seventh entry pushes out the very first wave, and the list now begins with peace.
    queue.enqueue(3, PingGesture::peek);
    EXPECT_EQ(queue.entries(),
        (std::vector<Entry> { { 1, PingGesture::peace }, { 1, PingGesture::wave }, { 2, PingGesture::wave },
            { 2, PingGesture::knock }, { 3, PingGesture::salute }, { 3, PingGesture::peek } }));
    // Taking hands over the whole content and leaves the queue empty.
    const auto taken = queue.take();
    EXPECT_EQ(taken.size(), 6u);
    EXPECT_TRUE(queue.entries().empty());
}

} // namespace
