#pragma once

#include "kit/services/CursorStack.h"

#include <vector>

namespace kit {

// The pointer's shape over the program's windows through GDK: the top of the stack is set on every
// toplevel window of the process, and an empty stack gives each its ordinary pointer back. A window
// that holds the pointer (a press being dragged) shows the shape wherever the pointer goes. Made by
// GtkDesktop; main thread only.
class GtkCursorStack final : public CursorStack {
public:
    void push(PointerShape shape) override;
    void pop() override;

    const std::vector<PointerShape>& shapes() const { return m_shapes; }

private:
    void apply() const;

    std::vector<PointerShape> m_shapes;
};

} // namespace kit
