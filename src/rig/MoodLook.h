#pragma once

#include "model/Mood.h"

namespace vidar {

// How a mood shows on a head rig: the brows' vertical offset (points) and slant (0 calm, 1 sad),
// how much of the vital energy it keeps, the mouth's half-width and curve (positive a smile,
// negative a frown, points) and the extra resting closure of the lids. The defaults are the
// neutral look.
struct MoodLook {
    double browOffset { 0 };
    double sadness { 0 };
    double energyFactor { 1.0 };
    double mouthHalfWidth { 4.5 };
    double mouthCurve { 2.2 };
    double extraLid { 0 };

    static constexpr MoodLook of(Mood mood)
    {
        switch (mood) {
        case Mood::sunny:
            return { .browOffset = 1.2, .energyFactor = 1.15, .mouthHalfWidth = 6.0, .mouthCurve = 4.2 };
        case Mood::neutral:
            break;
        case Mood::tired:
            return { .browOffset = -0.6,
                .energyFactor = 0.7,
                .mouthHalfWidth = 4.0,
                .mouthCurve = 0.4,
                .extraLid = 0.24 };
        case Mood::down:
            return { .browOffset = -0.8, .sadness = 1, .energyFactor = 0.85, .mouthCurve = -2.4 };
        }
        return {};
    }
};

} // namespace vidar
