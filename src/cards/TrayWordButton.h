#pragma once

#include "cards/PopupButton.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {
class Label;
class Layer;
} // namespace kit

namespace vidar {

// The word at the end of the room tray ("выйти" at first): its title in a cell as wide as the word
// plus 11 points on each side, set off from the glyph buttons by a thin divider. Main thread only.
class TrayWordButton final : public PopupButton {
public:
    static std::shared_ptr<TrayWordButton> create();

    const std::string& title() const { return m_title; }
    // Stores the title and sizes the button to it.
    void setTitle(std::string title);
    const std::shared_ptr<kit::Label>& label() const { return m_label; }
    const std::shared_ptr<kit::Layer>& divider() const { return m_divider; }

    std::function<void()> onTap;

protected:
    void entered() override;
    void exited() override;
    void released(bool inside) override;

private:
    TrayWordButton();
    void sizeToTitle();
    void applyHover();

    std::string m_title { "выйти" };
    std::shared_ptr<kit::Label> m_label;
    std::shared_ptr<kit::Layer> m_divider;
};

} // namespace vidar
