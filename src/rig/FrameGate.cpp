#include "rig/FrameGate.h"

namespace vidar {

std::optional<double> FrameGate::consume(double delta)
{
    // Written so that a target that is not a number also counts as none.
    if (!(targetFPS > 0)) {
        accumulated = 0;
        return std::nullopt;
    }
    const double step = 1.0 / targetFPS;
    accumulated += delta;
    if (accumulated < step)
        return std::nullopt;
    if (accumulated >= 3 * step) {
        const double backlog = accumulated;
        accumulated = 0;
        return backlog;
    }
    accumulated -= step;
    return step;
}

} // namespace vidar
