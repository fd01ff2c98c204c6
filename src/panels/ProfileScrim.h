#pragma once

#include "core/CallRecord.h"
#include "kit/View.h"

#include <functional>
#include <memory>
#include <optional>

namespace vidar {

// The catcher behind popovers: a click anywhere on it reports onClick. The shelf uses one, dimmed,
// behind the profile popover and one, clear, behind the card sub-panels. Until the hole over the
// anchor card is drawn it records the holes it is given. Owned by the shelf scene; main thread only.
class ProfileScrim final : public kit::View {
public:
    static std::shared_ptr<ProfileScrim> create() { return std::shared_ptr<ProfileScrim>(new ProfileScrim); }

    // The rectangle, in the scrim's coordinates, that shows through; none removes the hole.
    void setHole(std::optional<kit::Rect> hole, double radius);
    const std::optional<kit::Rect>& hole() const { return m_hole; }

    const core::CallRecord& calls() const { return m_calls; }

    std::function<void()> onClick;

protected:
    void mouseDown(const kit::MouseEvent&) override { }
    void mouseUp(const kit::MouseEvent&) override;

private:
    ProfileScrim()
        : kit::View({})
    {
    }

    std::optional<kit::Rect> m_hole;
    core::CallRecord m_calls;
};

} // namespace vidar
