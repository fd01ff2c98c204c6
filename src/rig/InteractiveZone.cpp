/*
 * Climbs the superview chain, cross-casting each kit::View to the unrelated zone interface; a null
 * start gives null.
 */
#include "rig/InteractiveZone.h"

#include "kit/View.h"

namespace vidar {

InteractiveZone* enclosingInteractiveZone(kit::View* view)
{
    for (auto* candidate = view; candidate; candidate = candidate->superview()) {
        if (auto* zone = dynamic_cast<InteractiveZone*>(candidate))
            return zone;
    }
    return nullptr;
}

} // namespace vidar
