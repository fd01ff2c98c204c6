#pragma once

#include "rig/PressableView.h"

#include <functional>
#include <memory>
#include <optional>

namespace kit {
class Label;
}

namespace vidar {

// The pill at the right end of a search row: "добавить", "ждём…" (turning to "отменить" under the
// pointer), or a disabled "ждёт тебя" or "в друзьях". It shrinks to 94 % while pressed and reports a
// release within 4 points of its edge, only while enabled; it takes the first click of a window
// without the focus. Owned by its row. Main thread only.
class AddPill final : public PressableView {
public:
    // The relation the row shows, in the row's order.
    enum class State {
        addable,
        pendingOut,
        pendingIn,
        added,
    };

    static std::shared_ptr<AddPill> create(State state);

    // Takes the state: enabled for addable and pendingOut, sized, worded and coloured by it (and by
    // the hover of a pendingOut pill). The pill keeps its right edge where it was.
    void configure(State state);

    State state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    bool isHovered() const { return m_hovered; }
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

    std::function<void()> onTap;

protected:
    void mouseDown(const kit::MouseEvent&) override;
    void mouseEntered(const kit::MouseEvent&) override;
    void mouseExited(const kit::MouseEvent&) override;
    void updateTrackingAreas() override;
    void tapped() override;

private:
    explicit AddPill(State state);

    State m_state { State::addable };
    bool m_enabled { true };
    bool m_hovered { false };
    std::shared_ptr<kit::Label> m_label;
    std::optional<uint64_t> m_tracking;
};

} // namespace vidar
