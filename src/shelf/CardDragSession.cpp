#include "shelf/CardDragSession.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

std::optional<size_t> positionOf(const std::vector<int64_t>& list, int64_t slot)
{
    const auto found = std::find(list.begin(), list.end(), slot);
    if (found == list.end())
        return std::nullopt;
    return static_cast<size_t>(found - list.begin());
}

} // namespace

CardDragSession::CardDragSession(
    Delegate& delegate, int64_t slot, double homeX, std::vector<double> pinXs, std::vector<int64_t> feedOrder)
    : m_delegate(delegate)
    , m_slot(slot)
    , m_homeX(homeX)
    , m_pinXs(std::move(pinXs))
    , m_previewOrder(std::move(feedOrder))
{
}

void CardDragSession::move(double dx)
{
    if (m_pinXs.empty())
        return;
    const double firstX = m_pinXs.front();
    const double lastX = m_pinXs.back();
    // The card never leaves the row of friend cards.
    const double targetX = std::max(firstX, std::min(m_homeX + dx, lastX));
    m_delegate.dragFollow(m_slot, targetX - m_homeX);

    const auto row = m_delegate.dragRow(m_previewOrder);
    const auto from = positionOf(row, m_slot);
    // A row that no longer matches the positions (the feed changed without a layout pass) has nothing
    // to preview; the card still follows the pointer.
    if (!from || row.size() != m_pinXs.size())
        return;
    const auto rounded = static_cast<size_t>(std::round((targetX - firstX) / pitch));
    const size_t to = std::min(rounded, row.size() - 1);
    if (to != *from)
        preview(static_cast<int64_t>(*from), static_cast<int64_t>(to));
}

void CardDragSession::preview(int64_t from, int64_t to)
{
    auto row = m_delegate.dragRow(m_previewOrder);
    if (from < 0 || to < 0 || static_cast<size_t>(from) >= row.size()
        || static_cast<size_t>(to) >= row.size())
        return;
    row.erase(row.begin() + from);
    row.insert(row.begin() + to, m_slot);

    // The preview order also keeps the slots outside the row; the moved slot goes back next to its new
    // neighbours in the row so that those slots keep their places.
    auto order = m_previewOrder;
    std::erase(order, m_slot);
    auto insertAt = order.end();
    bool placed = false;
    if (static_cast<size_t>(to) + 1 < row.size()) {
        if (const auto next = std::find(order.begin(), order.end(), row[static_cast<size_t>(to) + 1]);
            next != order.end()) {
            insertAt = next;
            placed = true;
        }
    }
    if (!placed && to > 0) {
        if (const auto previous = std::find(order.begin(), order.end(), row[static_cast<size_t>(to) - 1]);
            previous != order.end())
            insertAt = previous + 1;
    }
    order.insert(insertAt, m_slot);
    m_previewOrder = std::move(order);

    std::vector<Placement> placements;
    for (size_t k = 0; k < row.size() && k < m_pinXs.size(); ++k) {
        // The dragged card keeps following the pointer.
        if (row[k] != m_slot)
            placements.push_back({ .slot = row[k], .x = m_pinXs[k] });
    }
    if (!placements.empty())
        m_delegate.dragMakeRoom(placements);
}

} // namespace vidar
