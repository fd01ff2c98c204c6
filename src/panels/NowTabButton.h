#pragma once

#include "rig/PressableView.h"

#include <functional>
#include <memory>
#include <string>

namespace vidar {

// The tab of a status axis above its column in the now composer: lit while the composer's text field
// edits that axis, with a warm dot while the draft holds something on it. Rebuilt by every layout of the
// composer; main thread only.
class NowTabButton final : public PressableView {
public:
    static constexpr double kHeight = 22;

    static std::shared_ptr<NowTabButton> create(const std::string& title, bool active, bool marked);

    const std::string& title() const { return m_title; }
    bool isActive() const { return m_active; }
    bool isMarked() const { return m_marked; }
    // Its words and parts are drawing, not targets: the control takes the pointer as a whole.
    kit::View* hitTest(kit::Point point) override { return kit::View::hitTest(point) ? this : nullptr; }

    std::function<void()> onTap;

protected:
    void tapped() override;

private:
    NowTabButton(const std::string& title, bool active, bool marked);

    std::string m_title;
    bool m_active;
    bool m_marked;
};

} // namespace vidar
