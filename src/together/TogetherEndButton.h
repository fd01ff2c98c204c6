#pragma once

#include "cards/CardPanel.h"
#include "together/TogetherStandIn.h"

#include <functional>
#include <memory>

namespace vidar {

// The word pill under the together card ("leave", "enter"); the shelf places it like an action tray.
// Until its look is built it is the least version the shelf needs: it shows and hides without drawing
// anything and records what it is asked to do. Owned by the shelf scene; main thread only.
class TogetherEndButton final : public TogetherStandIn, public CardPanel {
public:
    static std::shared_ptr<TogetherEndButton> create()
    {
        return std::shared_ptr<TogetherEndButton>(new TogetherEndButton);
    }

    // CardPanel: the shelf places the pill like an action tray.
    bool isShown() const override { return TogetherStandIn::isShown(); }
    void show(kit::Point origin) override { TogetherStandIn::show(origin); }

    void setHover(bool hovered);
    bool isHovered() const { return m_hovered; }

    std::function<void()> onTap;

private:
    TogetherEndButton() = default;

    bool m_hovered { false };
};

} // namespace vidar
