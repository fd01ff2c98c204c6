#pragma once

#include "rig/PressableView.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {
class Label;
}

namespace vidar {

// The large push button of the first-run window and the invitation panels: a title on a rounded
// plate in one of three looks. It acts on release within 4 points of its edge, shrinks to 97 % while
// held, takes the first click of a window without the focus, and keeps every press, drag and release
// to itself, so pressing it never moves a window that moves by its background. Its frame is made once
// at its width and its kind's height. Main thread only.
class OnboardingButton final : public PressableView {
public:
    enum class Kind {
        filled,
        outlined,
        text,
    };

    static std::shared_ptr<OnboardingButton> create(const std::string& title, Kind kind, double width);

    // The kind's height: 46 for filled and outlined, 30 for text.
    static double height(Kind kind);

    Kind kind() const { return m_kind; }
    const std::string& title() const;
    // Replaces the title; the frame stays and the label is centred again.
    void setTitle(const std::string& text);
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

    std::function<void()> onTap;

protected:
    void tapped() override;
    void mouseDragged(const kit::MouseEvent&) override { }

private:
    OnboardingButton(const std::string& title, Kind kind, double width);
    void centreLabel();

    Kind m_kind;
    std::shared_ptr<kit::Label> m_label;
};

} // namespace vidar
