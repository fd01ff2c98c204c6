#pragma once

#include "kit/Geometry.h"
#include "kit/TimingFunction.h"
#include "kit/View.h"

namespace vidar {

// Motions the shelf's small popups (the action tray, the reaction strip, the bubble composer) and their
// buttons share. Main thread only.

// Anchors the view's layer at `anchor` (unit coordinates) and puts its position on the matching point
// of the frame, so that scales and springs act about that point without moving the frame.
void anchorInPlace(kit::View& view, kit::Point anchor);

// Scales a button about its centre to `scale`; animated, from what is on screen now to the new scale
// under the key "scale".
void scaleInPlace(kit::View& view, double scale, bool animated, double duration, kit::TimingFunction timing);

// The pop-in of the strip and the composer: out of a squashed, lowered copy (8 points low, 80 % wide,
// 66 % tall) with a spring, about a point a fifth up its height, while it fades in.
void revealPopup(kit::View& view);

// The pop-in of the small panels under a card (the action trays, the together pill): out of its bottom
// edge, squashed to 70 % of its height and 8 points low, with a spring, while it fades in over 0.1 s;
// the frame does not move.
void riseFromFoot(kit::View& view);

// Fades the view's alpha to 0.
void fadeOut(kit::View& view, double duration);

} // namespace vidar
