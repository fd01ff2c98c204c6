#pragma once

#include "kit/LayerPainter.h"

#include <span>
#include <vector>

namespace kit::detail {

// The boxes an update repaints, from the disjoint rectangles of its damaged region. Up to `most` of
// them are repainted as they are. Past that, breathing cards that break their holds on the same frame
// make many thin bands between their tops and bottoms, and one box around all of them would repaint the
// cards that stayed and the gaps between them as well (about half of the region at ambient); instead
// the rectangles are gathered into columns that share no pixel column and each column is repainted as
// its own box, and only past `most` columns as one box. The boxes never overlap.
void repaintBoxesOf(std::span<const PixelBox> rectangles, size_t most, std::vector<PixelBox>& boxes);

} // namespace kit::detail
