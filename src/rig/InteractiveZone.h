#pragma once

namespace kit {
class View;
}

namespace vidar {

// A view that may take clicks on the click-through shelf. The shelf's hit-testing asks the nearest
// view of this kind, from the hit view up to the window, whether it takes the pointer right now; a
// zone that answers false lets the click fall through to whatever lies beneath the shelf window.
class InteractiveZone {
public:
    virtual ~InteractiveZone() = default;
    virtual bool isInteractiveNow() const = 0;
};

// The first view that is an interactive zone, starting with `view` itself and going up through its
// superviews; none when no view on the way is one.
InteractiveZone* enclosingInteractiveZone(kit::View* view);

} // namespace vidar
