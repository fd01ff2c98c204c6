#pragma once

#include "model/Mood.h"

namespace vidar {

// How a mood shows on a head rig: the brows' vertical offset (points) and slant (0 calm, 1 sad),
// how much of the vital energy it keeps, the mouth's half-width and curve (positive a smile,
// negative a frown, points) and the extra resting closure of the lids.
struct MoodLook {
    double browOffset;
    double sadness;
    double energyFactor;
    double mouthHalfWidth;
    double mouthCurve;
    double extraLid;

    static constexpr MoodLook of(Mood mood)
    {
        switch (mood) {
        case Mood::sunny:
            return { 1.2, 0, 1.15, 6.0, 4.2, 0 };
        case Mood::neutral:
            break;
        case Mood::tired:
            return { -0.6, 0, 0.7, 4.0, 0.4, 0.24 };
        case Mood::down:
            return { -0.8, 1, 0.85, 4.5, -2.4, 0 };
        }
        return { 0, 0, 1.0, 4.5, 2.2, 0 };
    }
};

} // namespace vidar
