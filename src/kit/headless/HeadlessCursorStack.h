#pragma once

#include "kit/services/CursorStack.h"

#include <optional>
#include <vector>

namespace kit {

// A cursor stack in memory: what would show, for tests. Main thread only.
class HeadlessCursorStack final : public CursorStack {
public:
    void push(PointerShape shape) override { m_shapes.push_back(shape); }
    void pop() override
    {
        if (!m_shapes.empty())
            m_shapes.pop_back();
    }

    // Bottom first.
    const std::vector<PointerShape>& shapes() const { return m_shapes; }
    // The shape shown now; none while the ordinary pointer shows.
    std::optional<PointerShape> current() const
    {
        return m_shapes.empty() ? std::nullopt : std::optional(m_shapes.back());
    }

private:
    std::vector<PointerShape> m_shapes;
};

} // namespace kit
