#pragma once

namespace vidar {

// Anything the frame clock advances: the shelf view, cards, head rigs, open panels, the adapters.
// The clock holds tickables weakly, so only objects owned through a shared_ptr can be registered.
// Called on the main thread with the length of this step in seconds.
class Tickable {
public:
    virtual ~Tickable() = default;
    virtual void advance(double seconds) = 0;
};

} // namespace vidar
