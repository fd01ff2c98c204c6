#pragma once

#include "model/Tokens.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vidar {

// One drag of a friend card along the row, from the long press that starts it to the release or the
// cancel: the dragged card follows the pointer but never leaves the row of friend cards, and the order
// it previews is the feed order with the card moved to the position it is over, the other cards
// making room. The session decides positions and order; the scene moves the views through the
// delegate. Made by the shelf scene when a drag starts and dropped when it ends, so that no drag state
// outlives the drag. Main thread only.
class CardDragSession {
public:
    // Where a card of the previewed row goes: its slot and the x of its position.
    struct Placement {
        int64_t slot;
        double x;

        bool operator==(const Placement&) const = default;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        // The slots of an order that stand as single friend cards on the row, in that order.
        virtual std::vector<int64_t> dragRow(const std::vector<int64_t>& order) const = 0;
        // The dragged card's offset from where it stood when the drag began.
        virtual void dragFollow(int64_t slot, double offset) = 0;
        // The other cards of the previewed row slide to their new positions.
        virtual void dragMakeRoom(const std::vector<Placement>& placements) = 0;
    };

    // `homeX` is where the card stands; `pinXs` the x of each position of the row, left to right;
    // `feedOrder` the order the preview starts from.
    CardDragSession(
        Delegate&, int64_t slot, double homeX, std::vector<double> pinXs, std::vector<int64_t> feedOrder);

    int64_t slot() const { return m_slot; }
    // The feed order as the drag would leave it: every slot of the feed, the dragged one moved.
    const std::vector<int64_t>& previewOrder() const { return m_previewOrder; }

    // The pointer is `dx` points right of where the press began (negative: left). Without positions
    // nothing moves.
    void move(double dx);
    // Moves the dragged slot from one position of the previewed row to another; positions outside the
    // row change nothing.
    void preview(int64_t from, int64_t to);

    // Neighbouring positions of the row lie one card and one gap apart; half of this past a position
    // already counts as the next one.
    static constexpr double pitch = Tokens::Layout::singleW + Tokens::Layout::feedGap;

private:
    Delegate& m_delegate;
    const int64_t m_slot;
    const double m_homeX;
    const std::vector<double> m_pinXs;
    std::vector<int64_t> m_previewOrder;
};

} // namespace vidar
