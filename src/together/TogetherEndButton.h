#pragma once

#include "cards/CardPanel.h"
#include "cards/CardPanelPresence.h"
#include "kit/View.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {
class Label;
}

namespace vidar {

// The small dark pill under the together card that carries one word: "завершить" until the shelf
// gives it the current together word ("выйти", "зайти", "постучаться"). The shelf places it like an
// action tray, turns its hover look on and off with the card's hover and reacts to its tap. Made once
// by the shelf scene and kept for its whole life; main thread only.
class TogetherEndButton final : public kit::View, public CardPanel {
public:
    static constexpr double height = 26;
    // The label sits this far from each side of the pill.
    static constexpr double padding = 11;

    static std::shared_ptr<TogetherEndButton> create();

    // A new word resizes the pill to fit it; the same word changes nothing.
    void setTitle(std::string title);
    const std::string& title() const { return m_title; }

    // CardPanel: moves the pill there and, when it was hidden, raises it out of its bottom edge.
    bool isShown() const override { return m_presence.isShown(); }
    void show(kit::Point origin) override;
    // Fades the pill out in 0.1 s and drops its hover look; nothing when hidden.
    void hide();

    void setHover(bool hovered);
    bool isHovered() const { return m_hovered; }
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

    std::function<void()> onTap;

protected:
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    void mouseEntered(const kit::MouseEvent&) override;
    void mouseExited(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;
    void updateTrackingAreas() override;

private:
    TogetherEndButton();
    void sizeToTitle();

    CardPanelPresence m_presence;
    std::shared_ptr<kit::Label> m_label;
    bool m_hovered { false };
    std::string m_title { "завершить" };
};

} // namespace vidar
