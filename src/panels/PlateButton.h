#pragma once

#include "kit/View.h"

#include <functional>
#include <memory>

namespace vidar {

// An invisible button as large as a profile plate: pressing it presses the whole plate (its superview
// shrinks to 98 % about its layer's anchor), and a release within 4 points of it is a tap. It accepts
// the first click of a window without the focus. Owned by its plate; main thread only.
class PlateButton final : public kit::View {
public:
    static std::shared_ptr<PlateButton> create(const kit::Rect& frame);

    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

    std::function<void()> onTap;

protected:
    void mouseDown(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    explicit PlateButton(const kit::Rect& frame);
};

} // namespace vidar
