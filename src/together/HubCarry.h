#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vidar {

class FriendRowView;

// The carry-to-reorder of the hub's shelf section: which rows take part and where the first one
// stands, the row being carried, the rank it would take if dropped now, and the sliding of the others
// out of its way. It moves views only; the hub turns what a carry's end answers into its callbacks.
// Owned by the hub; main thread only.
class HubCarry {
public:
    // The row being carried: its position in the rows when the carry began, the position it would take
    // now, and its document y when the carry began.
    struct Carry {
        std::shared_ptr<FriendRowView> row;
        int64_t from { 0 };
        int64_t rank { 0 };
        double startY { 0 };

        bool operator==(const Carry&) const = default;
    };

    // How a carry ended with a release: the friend dropped and, when it moved, its new rank.
    struct Drop {
        int64_t friendIndex { 0 };
        std::optional<int64_t> movedTo;

        bool operator==(const Drop&) const = default;
    };

    // The rows of the shelf section, top to bottom, as the hub's last rebuild made them. Emptied by
    // reset(), which also forgets the section's top.
    const std::vector<std::shared_ptr<FriendRowView>>& shelfRows() const { return m_shelfRows; }
    double shelfTop() const { return m_shelfTop; }
    void reset();
    // Adds a row below the others; the first one added sets the section's top at `y`.
    void addRow(std::shared_ptr<FriendRowView> row, double y);
    // From one row's top to the next one's.
    double pitch() const;

    const std::optional<Carry>& carry() const { return m_carry; }

    // Lifts the row above its neighbours; nothing for a row not in the section.
    void begin(const std::shared_ptr<FriendRowView>& row);
    // Moves the carried row `dy` points down from where it began, within the section, and makes room
    // where it would land.
    void moved(double dy);
    // The release: the row settles back on its own place (springing there) or stays where it was
    // dropped. None without a carry.
    std::optional<Drop> end();
    // Abandons the carry: the row jumps back to its place and the others slide back to theirs.
    void cancel();

private:
    // Slides every row but the carried one to where it stands with the carried row at `rank`.
    void layoutNeighbours(int64_t rank, int64_t from, const FriendRowView* carried) const;

    std::vector<std::shared_ptr<FriendRowView>> m_shelfRows;
    double m_shelfTop { 0 };
    std::optional<Carry> m_carry;
};

} // namespace vidar
