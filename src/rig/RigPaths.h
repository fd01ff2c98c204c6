#pragma once

#include "kit/Geometry.h"
#include "kit/Path.h"
#include "model/RigPreset.h"

#include <cstdint>

namespace vidar {

// The path makers of the head rig that need nothing of a rig's state: face outlines, eye symbols,
// hearts and the beard band. All in the rig's 80 x 100 point space, y up.
struct RigPaths {
    RigPaths() = delete;

    // The superellipse exponent of a jaw level: 2 (a circle) for jaw 0, squarer for larger jaws.
    // A level so low that the exponent would not be positive draws as jaw 0, so no face, beard
    // or stubble shape ever divides by zero or turns into NaN.
    static double jawExponent(int64_t jaw);

    // The face: the circle of radius 26 about (40, 61) for jaw 0, otherwise a superellipse of the
    // same centre and radius drawn with 96 straight segments.
    static kit::Path roundFacePath(int64_t jaw);
    // The sticker style's face: wider cheeks and a softly pointed chin; the same for every jaw.
    static kit::Path stickerFacePath();

    // The face's half-width at height y and its lower edge at x, for a superellipse exponent n.
    static double faceHalfWidth(double y, double n);
    static double faceLowerEdge(double x, double n);

    // An eye symbol inside the square (0, 0, size, size).
    static kit::Path eyeSymbolPath(RigPreset::EyeSymbol, double size);
    // A heart whose lobes bulge upwards, centred on `center`, `width` wide, with lobes of radius
    // `lobe`; its tip points down.
    static kit::Path heartPath(kit::Point center, double width, double lobe);
    // Ten points alternating between `outer` and `inner` about `center`, starting straight up and
    // going left (counter-clockwise).
    static kit::Path starPath(kit::Point center, double outer, double inner);
    // The band of a full beard, from the face's lower edge up to a curve under the mouth.
    static kit::Path fullBeardPath(int64_t jaw);
    // The same band on the narrower sticker face, following that face's own lower edge.
    static kit::Path stickerBeardPath();
};

} // namespace vidar
