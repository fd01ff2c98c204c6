#pragma once

#include "kit/CairoHandles.h"
#include "kit/Color.h"
#include "kit/DeviceRect.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kit {

// Where a panel draws something, as a region of device pixels: the pixels of its back buffer that are
// not transparent. The window's shape follows it, so that a compositor shadows only the cards, panels
// and glows, and a desktop without one shows nothing of the window where it draws nothing. Kept from
// the rectangles each update repainted: an update reads only the pixels it wrote. Main thread only.
class DrawnShape {
public:
    DrawnShape();

    // Takes the repainted `damage` of `buffer` (premultiplied ARGB32, every pixel of it final): where it
    // holds pixels that are not transparent, and only there, the shape now covers. With `under` (a
    // window that cannot show what lies behind it), the partly transparent pixels there are laid over
    // that colour in place, so the buffer is what the window shows; transparent ones are left, being
    // outside the shape. Returns whether the shape changed.
    bool update(cairo_surface_t* buffer, const std::vector<DeviceRect>& damage,
        const std::optional<Color>& under = std::nullopt);
    // Nothing is drawn (a new buffer is drawn from scratch).
    void clear();
    const cairo_region_t* region() const { return m_region.get(); }

private:
    cairo::RegionHandle m_region;
    std::vector<cairo_rectangle_int_t> m_runs;
};

} // namespace kit
