#pragma once

#include "kit/View.h"

#include <functional>
#include <memory>
#include <optional>

namespace kit {
class ShapeLayer;
}

namespace vidar {

// A full-size backdrop behind popovers: a press on it is swallowed and its release reports onClick,
// wherever the release lands. The shelf keeps two: a clear catcher behind the card sub-panels and the
// profile's dimming scrim, which cuts a rounded hole around the profile's card. The hole is an even-odd
// mask (the scrim is drawn everywhere but inside it) and lets the pointer through, so a click there
// reaches the card below. The scrim has no colour of its own: its owner sets its layer's background.
// Owned by the shelf scene; main thread only.
class ProfileScrim final : public kit::View {
public:
    static std::shared_ptr<ProfileScrim> create(const kit::Rect& frame = {});

    // The rectangle, in the scrim's own coordinates, that shows through with corners of `radius`;
    // none removes the hole and the scrim covers everything again.
    void setHole(std::optional<kit::Rect> hole, double radius);
    // The current hole, in the scrim's own coordinates.
    const std::optional<kit::Rect>& holeForTest() const { return m_holeRect; }
    // The mask that cuts the hole: the bounds and the rounded hole, filled even-odd.
    const std::shared_ptr<kit::ShapeLayer>& hole() const { return m_hole; }

    // Points inside the hole are not taken, so a click there goes to the view below.
    kit::View* hitTest(kit::Point point) override;
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

    std::function<void()> onClick;

protected:
    void mouseDown(const kit::MouseEvent&) override { }
    void mouseUp(const kit::MouseEvent&) override;
    // The mask follows the bounds.
    void resizeSubviews(kit::Size oldSize) override;

private:
    explicit ProfileScrim(const kit::Rect& frame);
    void applyHole();

    std::shared_ptr<kit::ShapeLayer> m_hole;
    std::optional<kit::Rect> m_holeRect;
    double m_holeRadius { 0 };
};

} // namespace vidar
