#include "together/HubCarry.h"

#include "kit/Layer.h"
#include "kit/TimingFunction.h"
#include "kit/ViewAnimationGroup.h"
#include "together/FriendRowView.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

constexpr double kRowGap = 3;
constexpr double kSlide = 0.16;

} // namespace

void HubCarry::reset()
{
    m_shelfRows.clear();
    m_shelfTop = 0;
}

void HubCarry::addRow(std::shared_ptr<FriendRowView> row, double y)
{
    if (m_shelfRows.empty())
        m_shelfTop = y;
    m_shelfRows.push_back(std::move(row));
}

double HubCarry::pitch() const
{
    return m_shelfRows.empty() ? FriendRowView::height + kRowGap
                               : m_shelfRows.front()->frame().height() + kRowGap;
}

void HubCarry::begin(const std::shared_ptr<FriendRowView>& row)
{
    const auto found = std::ranges::find(m_shelfRows, row);
    if (found == m_shelfRows.end())
        return;
    const auto from = static_cast<int64_t>(found - m_shelfRows.begin());
    m_carry = Carry { .row = row, .from = from, .rank = from, .startY = row->frame().minY() };
    row->setCarried(true);
    row->layer()->setZPosition(10);
}

void HubCarry::moved(double dy)
{
    if (!m_carry || m_shelfRows.empty())
        return;
    const auto count = static_cast<int64_t>(m_shelfRows.size());
    const double step = pitch();
    const double y
        = std::clamp(m_carry->startY + dy, m_shelfTop, m_shelfTop + step * static_cast<double>(count - 1));
    m_carry->row->setFrameOrigin({ 0, y });
    // std::round takes halves away from zero: exactly between two places the one farther from the top
    // wins.
    const auto rank
        = std::clamp<int64_t>(static_cast<int64_t>(std::round((y - m_shelfTop) / step)), 0, count - 1);
    if (rank != m_carry->rank) {
        layoutNeighbours(rank, m_carry->from, m_carry->row.get());
        m_carry->rank = rank;
    }
}

std::optional<HubCarry::Drop> HubCarry::end()
{
    if (!m_carry)
        return std::nullopt;
    const Carry carry = std::move(*m_carry);
    m_carry.reset();
    carry.row->setCarried(false);
    carry.row->layer()->setZPosition(0);
    if (carry.rank == carry.from) {
        auto* row = carry.row.get();
        kit::ViewAnimationGroup::run(kSlide, [row, &carry] { row->setFrameOrigin({ 0, carry.startY }); });
        return Drop { .friendIndex = row->friendIndex, .movedTo = std::nullopt };
    }
    // The row stays where it was dropped: the shelf rebuilds the hub in the new order.
    return Drop { .friendIndex = carry.row->friendIndex, .movedTo = carry.rank };
}

void HubCarry::cancel()
{
    if (!m_carry)
        return;
    const Carry carry = std::move(*m_carry);
    m_carry.reset();
    carry.row->setCarried(false);
    carry.row->layer()->setZPosition(0);
    carry.row->setFrameOrigin({ 0, carry.startY });
    carry.row->abandonCarry();
    layoutNeighbours(carry.from, carry.from, carry.row.get());
}

void HubCarry::layoutNeighbours(int64_t rank, int64_t from, const FriendRowView* carried) const
{
    const double step = pitch();
    kit::ViewAnimationGroup::run(kSlide, kit::TimingFunction::easeOut(), [&] {
        for (size_t i = 0; i < m_shelfRows.size(); ++i) {
            auto& row = *m_shelfRows[i];
            if (&row == carried)
                continue;
            // The rows below the lifted one close its gap; those at or below the target open one.
            auto slot = static_cast<int64_t>(i);
            if (slot > from)
                slot -= 1;
            if (slot >= rank)
                slot += 1;
            row.setFrameOrigin({ 0, m_shelfTop + static_cast<double>(slot) * step });
        }
    });
}

} // namespace vidar
