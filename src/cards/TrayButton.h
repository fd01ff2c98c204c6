#pragma once

#include "cards/PopupButton.h"
#include "kit/Geometry.h"

#include <functional>
#include <memory>

namespace kit {
class ShapeLayer;
class Path;
} // namespace kit

namespace vidar {

enum class TrayAction;

// A round glyph button of the card action tray: a 22-point line drawing of its action in a cell of
// the tray, brightening and swelling under the pointer, shrinking while pressed. Main thread only.
class TrayButton final : public PopupButton {
public:
    // A cell of a third of 118 points by 40.
    static constexpr double cellWidth = 118.0 / 3.0;
    static constexpr double cellHeight = 40;

    static std::shared_ptr<TrayButton> create(TrayAction action);

    TrayAction action() const { return m_action; }
    const std::shared_ptr<kit::ShapeLayer>& glyph() const { return m_glyph; }

    // Scales the button about its centre; the shelf returns buttons to 1 when it takes the hover away.
    void applyScale(double scale, bool animated);
    // Drops the hover look: the glyph back to its resting stroke and the button to scale 1.
    void loseHover();

    // The drawing of an action in the square `r`; empty for the word action.
    static kit::Path glyphPath(TrayAction action, const kit::Rect& r);

    std::function<void()> onTap;

protected:
    void entered() override;
    void exited() override;
    void pressed() override;
    void released(bool inside) override;
    void resizeSubviews(kit::Size oldSize) override;

private:
    explicit TrayButton(TrayAction action);
    void layoutGlyph();

    TrayAction m_action;
    std::shared_ptr<kit::ShapeLayer> m_glyph;
};

} // namespace vidar
