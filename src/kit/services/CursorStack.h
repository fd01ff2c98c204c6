#pragma once

namespace kit {

// The pointer shapes the program asks for beside the desktop's ordinary arrow.
enum class PointerShape {
    arrow,
    // A closed hand: something is held and being carried.
    closedHand,
};

// The pointer's shape as a stack: the shape pushed last shows over every window of the program until
// it is popped, and the ordinary pointer comes back once the stack is empty. A pop without a push is
// ignored. Main thread only.
class CursorStack {
public:
    virtual ~CursorStack() = default;

    virtual void push(PointerShape shape) = 0;
    virtual void pop() = 0;
};

} // namespace kit
