#pragma once

#include "kit/Image.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vidar {

class HeadPuppet;

// The procedural heads of the shelf's friend cards, each with the slot it belongs to (a slot whose
// vector head loaded has none), and the small portraits made from friends' heads, kept until the friend's
// look changes. Main thread only; owned by the shelf scene.
class ShelfHeadRigs {
public:
    // Adds the head of a slot, in the order the cards are built; one head per slot.
    void add(int64_t slot, std::shared_ptr<HeadPuppet> rig);
    // The slot's head; none for a slot without one.
    std::shared_ptr<HeadPuppet> of(int64_t slot) const;
    bool has(int64_t slot) const { return index(slot).has_value(); }
    // A new head for a slot that has one; false, and nothing changed, for any other slot or no head.
    bool replace(int64_t slot, std::shared_ptr<HeadPuppet> rig);

    // The heads in the order they were added, and the slot of each.
    const std::vector<std::shared_ptr<HeadPuppet>>& rigs() const { return m_rigs; }
    const std::vector<int64_t>& slots() const { return m_slots; }
    size_t size() const { return m_rigs.size(); }
    bool empty() const { return m_rigs.empty(); }

    // The portrait kept for a friend index, if any: the same one at every call until it is forgotten,
    // so that whoever shows it can tell it is still the one shown without comparing pixels.
    std::shared_ptr<const kit::Image> token(int64_t index) const;
    // Keeps the portrait and returns it as token() will.
    std::shared_ptr<const kit::Image> keepToken(int64_t index, kit::Image token);
    // A friend index's look changed; none forgets every portrait, since the list's indices moved.
    void forgetToken(std::optional<int64_t> index);

private:
    std::optional<size_t> index(int64_t slot) const;

    std::vector<std::shared_ptr<HeadPuppet>> m_rigs;
    std::vector<int64_t> m_slots;
    std::map<int64_t, std::shared_ptr<const kit::Image>> m_tokens;
};

} // namespace vidar
