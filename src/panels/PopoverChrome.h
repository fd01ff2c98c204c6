#pragma once

#include "kit/Color.h"
#include "kit/Font.h"
#include "kit/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kit {
class Image;
class Label;
class Layer;
class View;
} // namespace kit

namespace vidar {

// What the popovers of this folder share: their dark rounded surface (their labels are cards/PopupText's),
// the small round heads they show, and how they appear and go away. Main thread only.
namespace popover {

// The popover's surface: an opaque fill, a 1-point border and continuous corners of 17 points.
void styleSurface(kit::View& view, const kit::Color& fill, const kit::Color& border);

// A round head of `diameter` points with a 1-point border: the image drawn at scale 2 to cover the
// circle, or a faint fill when there is none.
std::shared_ptr<kit::Layer> head(
    const std::optional<kit::Image>& token, double diameter, const kit::Color& border);

} // namespace popover

// Whether a popover is open, and the motions of opening and closing it: it reveals itself by growing
// out of a point a fifth up its height while it fades in, and fades out and leaves the tree's drawing
// when it closes. A popover shown again while it fades out stays. Owned by the popover it serves.
class PopoverPresence {
public:
    bool isShown() const { return m_isShown; }
    // Moves the view to `origin` every time; reveals it only when it was not shown.
    void show(kit::View& view, kit::Point origin);
    // When shown: marks it not shown and fades it out over `fade` seconds, then hides the view.
    void hide(kit::View& view, double fade);

private:
    bool m_isShown { false };
    // Counts openings, so that a fade that ends after the next opening leaves the view alone.
    uint64_t m_epoch { 0 };
};

} // namespace vidar
