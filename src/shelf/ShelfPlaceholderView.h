#pragma once

#include "kit/View.h"

#include <functional>
#include <memory>

namespace kit {
class Label;
class SymbolImageView;
} // namespace kit

namespace vidar {

// The wide tile in the first slot of a shelf without friends: an invitation to add one. A click on
// it opens the friend search. Made once by the shelf scene, hidden until a layout pass finds the
// feed empty, never destroyed while the scene lives. Main thread only.
class ShelfPlaceholderView final : public kit::View {
public:
    static constexpr kit::Size size { 156, 112 };

    // Only the frame's origin counts: the tile is always `size`.
    static std::shared_ptr<ShelfPlaceholderView> create(const kit::Rect& frame = {});

    // The hover fill or the resting one.
    void setHovered(bool hovered);

    const std::shared_ptr<kit::SymbolImageView>& icon() const { return m_icon; }
    const std::shared_ptr<kit::Label>& title() const { return m_title; }
    const std::shared_ptr<kit::Label>& hint() const { return m_hint; }

    // The shelf never takes the keyboard focus, so every click on it is a first click.
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    // The tile is one target: its icon and labels never take the pointer from it.
    kit::View* hitTest(kit::Point point) override;

    std::function<void()> onTap;

protected:
    // Every release that reaches the tile is a tap: the tile is a single target, so neither where
    // the press began nor how far it moved matters.
    void mouseUp(const kit::MouseEvent&) override;
    void layout() override;

private:
    explicit ShelfPlaceholderView(kit::Point origin);

    std::shared_ptr<kit::SymbolImageView> m_icon;
    std::shared_ptr<kit::Label> m_title;
    std::shared_ptr<kit::Label> m_hint;
};

} // namespace vidar
