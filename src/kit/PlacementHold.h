#pragma once

#include "kit/AffineTransform.h"
#include "kit/DrawingReach.h"

namespace kit::detail {

// The geometry by which a compositor keeps a layer where it was last drawn while it moves by less than
// can be seen, and lays a kept picture again instead of drawing it afresh.

// A layer whose drawing has not changed stays where it was last drawn while every corner of what it
// draws lies within this many device pixels of its true place, and its opacity within one step of
// 8-bit alpha: an antialiased edge then differs by at most a quarter of its pixel's coverage, less
// than the filtering of a resampled picture moves it. A breathing card moves its edges by about a
// tenth of a pixel a frame, so it is drawn again every few frames instead of at every one.
inline constexpr double kHeldDistance = 0.25;
// A layer that moves on past its hold is drawn this far ahead of its true place, along the way it moved
// since the last frame: it then stays held while it travels kHeldDistance and this much more, so a card
// whose edges breathe by 0.13 to 0.2 of a pixel a frame is drawn again every third or fourth frame
// instead of every second (0.15 drew the six-card shelf's pixels an eighth more often). Short of
// kHeldDistance, so that a motion that stops or turns back is not drawn again at once for it.
inline constexpr double kLeadDistance = 0.2;
inline constexpr double kHeldOpacity = 1.0 / 255;
// A kept picture is resampled while its scale on the device stays within these factors of the scale
// it was drawn at; beyond them it would blur or alias, and it is drawn again.
inline constexpr double kMinimumRescale = 0.95;
inline constexpr double kMaximumRescale = 1.05;

// Whether `m` only moves by whole pixels.
bool isWholeTranslation(const AffineTransform& m);
// Whether `m` rescales within kMinimumRescale and kMaximumRescale either way.
bool isModestRescale(const AffineTransform& m);
// How far apart `a` and `b` place the corners of a drawing's outline, at the farthest (no point within
// it moves further); NaN for a map that is not finite.
double cornerDistance(
    const AffineTransform& a, const AffineTransform& b, const DrawingReach::Corners& corners);
// Whether `drawn` places every one of `corners` within kHeldDistance of where `exact` does.
bool isNearlyInPlace(
    const AffineTransform& drawn, const AffineTransform& exact, const DrawingReach::Corners& corners);
// `from` moved by `share` of the way from `exact` to `next`, element by element: for maps a frame apart
// on a smooth motion, where it goes on to.
AffineTransform ahead(
    const AffineTransform& from, const AffineTransform& exact, const AffineTransform& next, double share);

} // namespace kit::detail
