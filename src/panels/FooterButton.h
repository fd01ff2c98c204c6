#pragma once

#include "rig/PressableView.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {
class Label;
}

namespace vidar {

// The wide quiet button at the foot of a popover ("Позвать ссылкой"): 32 points high, a faint plate
// that darkens while pressed, acting on a release within 3 points of its edge and on the first click
// of a window without the focus. Main thread only.
class FooterButton final : public PressableView {
public:
    static std::shared_ptr<FooterButton> create(const std::string& title, double width);

    const std::shared_ptr<kit::Label>& label() const { return m_label; }

    std::function<void()> onTap;

protected:
    void mouseDown(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;
    void tapped() override;

private:
    FooterButton(const std::string& title, double width);

    std::shared_ptr<kit::Label> m_label;
};

} // namespace vidar
