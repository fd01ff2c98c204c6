#include "kit/RepaintRegion.h"

#include <algorithm>

namespace kit::detail {

void repaintBoxesOf(std::span<const PixelBox> rectangles, size_t most, std::vector<PixelBox>& boxes)
{
    boxes.clear();
    for (const PixelBox& r : rectangles)
        if (!r.isEmpty())
            boxes.push_back(r);
    if (boxes.size() <= most)
        return;
    // Sorted by their left edges, a rectangle that starts past every column so far opens a new one.
    std::sort(boxes.begin(), boxes.end(), [](const PixelBox& a, const PixelBox& b) { return a.x0 < b.x0; });
    size_t columns = 0;
    for (const PixelBox& r : boxes) {
        if (columns > 0 && r.x0 < boxes[columns - 1].x1)
            boxes[columns - 1] = boxes[columns - 1].united(r);
        else
            boxes[columns++] = r;
    }
    boxes.resize(columns);
    if (boxes.size() <= most)
        return;
    PixelBox extents;
    for (const PixelBox& column : boxes)
        extents = extents.united(column);
    boxes.assign(1, extents);
}

} // namespace kit::detail
