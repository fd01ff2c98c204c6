/*
 * Lays out one clipped cell per look, draws a motionless head in each and turns clicks into
 * selections. create() lets the constructor size the view and then calls build(), which reads that
 * height to stack the rows. m_looks, m_cells and m_rigs run in parallel, so one index names a
 * look, its cell and its head. A click and a call from outside both go through select(), which
 * repaints the borders before it reports.
 */
#include "rig/PresetGridView.h"

#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/Transform3D.h"
#include "rig/KawaiiRig.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

const kit::Color kCellFill = kit::Color::fromHex(0x1E1E25);
const kit::Color kSelectedBorder = kit::Color::fromHex(0xF2C879, 0.95);
const kit::Color kBorder = kit::Color::white(0.06);

// How large the head is drawn in a cell, and where its middle sits: centred across, 4 points
// above the middle.
constexpr double kHeadScale = 0.74;
constexpr kit::Point kHeadCentre { 39, 52 };

int rowsFor(size_t count, int cols)
{
    // Rounds up so that a part-filled last row counts: 7 looks in 3 columns need 3 rows, and no
    // looks need 0. cols must not be 0, which the constructor sees to.
    return static_cast<int>(std::ceil(static_cast<double>(count) / cols));
}

} // namespace

std::shared_ptr<PresetGridView> PresetGridView::create(std::vector<OwnerAppearance> looks, int cols)
{
    std::shared_ptr<PresetGridView> grid(new PresetGridView(std::move(looks), cols));
    grid->build();
    return grid;
}

PresetGridView::PresetGridView(std::vector<OwnerAppearance> looks, int cols)
    : kit::View({})
    , m_looks(std::move(looks))
    , m_cols(std::max(cols, 1))
{
    // Uses the clamped m_cols, not the argument. Five looks in 3 columns make 2 rows, so the view
    // is 3 * 78 + 2 * 10 = 254 wide and 2 * 96 + 10 = 202 high.
    const int rows = rowsFor(m_looks.size(), m_cols);
    setFrame({ 0, 0, m_cols * kCellWidth + (m_cols - 1) * kSpacing,
        rows * kCellHeight + std::max(rows - 1, 0) * kSpacing });
}

PresetGridView::~PresetGridView() = default;

void PresetGridView::build()
{
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        const double height = bounds().height();
        for (size_t i = 0; i < m_looks.size(); ++i) {
            const int row = static_cast<int>(i) / m_cols;
            const int column = static_cast<int>(i) - row * m_cols;
            auto cell = kit::Layer::create();
            cell->setName("preset.cell");
            cell->setAnchorPoint({ 0, 0 });
            // y grows upwards, so rows are counted down from the top: at height 202, row 0 starts
            // at 106 and row 1 at 0.
            cell->setFrame({ column * (kCellWidth + kSpacing),
                height - (row + 1) * kCellHeight - row * kSpacing, kCellWidth, kCellHeight });
            cell->setCornerRadius(16);
            cell->setCornerCurve(kit::CornerCurve::continuous);
            cell->setMasksToBounds(true);
            cell->setBackgroundColor(kCellFill);
            cell->setBorderWidth(2);
            cell->setBorderColor(kit::Color::clear());
            layer()->addSublayer(cell);
            m_cells.push_back(cell);

            const OwnerAppearance& look = m_looks[i];
            auto rig = KawaiiRig::create(look.preset(), look.style());
            // A still head: awake, eyes open and no blink due, then one frame so that every part is
            // placed.
            rig->set(VitalMode::awake(1.0));
            rig->openEyes(999);
            rig->advance(0.016);

            const auto& head = rig->rootLayer();
            // The 80 x 100 head scales about its middle to 59.2 x 74, which keeps it within the 78
            // x 96 cell.
            head->setAnchorPoint({ 0.5, 0.5 });
            head->setBounds({ 0, 0, 80, 100 });
            head->setPosition(kHeadCentre);
            head->setTransform(kit::Transform3D::makeScale(kHeadScale, kHeadScale));
            cell->addSublayer(head);
            m_rigs.push_back(rig);
        }
    }
    colourBorders();
}

void PresetGridView::colourBorders()
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    for (size_t i = 0; i < m_cells.size(); ++i)
        m_cells[i]->setBorderColor(static_cast<int>(i) == m_selected ? kSelectedBorder : kBorder);
}

void PresetGridView::select(int index)
{
    if (index < 0 || index >= static_cast<int>(m_looks.size()))
        return;
    m_selected = index;
    colourBorders();
    // Called last, when selected() and the borders already show the new look.
    if (onPick)
        onPick(index);
}

void PresetGridView::mouseDown(const kit::MouseEvent& event)
{
    const kit::Point location = convertPointFromView(event.locationInWindow, nullptr);
    for (size_t i = 0; i < m_cells.size(); ++i) {
        // The whole rectangle counts, rounded corners included.
        if (m_cells[i]->frame().contains(location)) {
            select(static_cast<int>(i));
            return;
        }
    }
}

} // namespace vidar
