#pragma once

#include "kit/View.h"
#include "rig/InteractiveZone.h"

#include <memory>
#include <optional>

namespace kit {
class GradientLayer;
}

namespace vidar {

// The warm glow behind the shelf's content. It is also the handle of the shelf window: with the
// Command key held the shelf takes clicks over it, and a press there drags the window along.
// Owned by the shelf view; main thread only.
class BackdropView final : public kit::View, public InteractiveZone {
public:
    static std::shared_ptr<BackdropView> create(const kit::Rect& frame);

    const std::shared_ptr<kit::GradientLayer>& gradient() const { return m_gradient; }
    bool glowHidden() const { return m_glowHidden; }
    void setGlowHidden(bool hidden);
    // The glow reaches 40 points beyond the span on both sides and is never narrower than 80 points;
    // x values are in the view's coordinates.
    void setGlowExtent(double localMinX, double localMaxX);

    // InteractiveZone: only while Command is held, so that the shelf lets every other click through
    // to the windows beneath it.
    bool isInteractiveNow() const override;

    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

protected:
    void mouseDown(const kit::MouseEvent&) override;
    void mouseDragged(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    explicit BackdropView(const kit::Rect& frame);

    // A window drag under way: where the pointer and the window's origin were, in screen points,
    // when it began.
    struct Drag {
        kit::Point pointer;
        kit::Point windowOrigin;
    };

    std::shared_ptr<kit::GradientLayer> m_gradient;
    bool m_glowHidden { false };
    std::optional<Drag> m_drag;
};

} // namespace vidar
