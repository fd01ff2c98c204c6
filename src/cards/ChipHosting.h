#pragma once

#include <memory>

namespace kit {
class Layer;
}

namespace vidar {

// A view that shows transient emoji chips above a head, one per integer key. The shelf keeps its chip
// hosts by key and uses only these two operations. Main thread only.
class ChipHosting {
public:
    virtual ~ChipHosting() = default;
    // Shows the chip under the key; a chip already hosted under it is replaced at once.
    virtual void hostChip(std::shared_ptr<kit::Layer> chip, int key) = 0;
    // Removes the chip under the key; a key without a chip changes nothing.
    virtual void removeChip(int key) = 0;
};

} // namespace vidar
