#pragma once

#include "kit/View.h"
#include "model/OwnerAppearance.h"

#include <functional>
#include <memory>
#include <vector>

namespace kit {
class Layer;
}

namespace vidar {

class KawaiiRig;

// A grid of ready-made looks to pick from: rounded cells, each with a still, scaled-down head in
// its look, the selected one framed in amber. The heads are drawn once, when the grid is made, and
// never advanced. The grid owns its rigs; its owner (the onboarding panel) positions it. Main
// thread only.
class PresetGridView final : public kit::View {
public:
    static constexpr double kCellWidth = 78;
    static constexpr double kCellHeight = 96;
    static constexpr double kSpacing = 10;

    // The frame is made at the origin, as large as the cells need. A grid of fewer than one column
    // has one.
    static std::shared_ptr<PresetGridView> create(std::vector<OwnerAppearance> looks, int cols);
    ~PresetGridView() override;

    // Selects a look and reports it through onPick, even when it was selected already; an index
    // outside the looks is ignored.
    void select(int index);
    int selected() const { return m_selected; }

    const std::vector<OwnerAppearance>& looks() const { return m_looks; }
    int cols() const { return m_cols; }
    const std::vector<std::shared_ptr<kit::Layer>>& cells() const { return m_cells; }
    const std::vector<std::shared_ptr<KawaiiRig>>& rigs() const { return m_rigs; }

    // Told the index of every selection made by select() or a click; building reports nothing.
    std::function<void(int index)> onPick;

    // A look is picked with the first click, also in a window without the keyboard focus.
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

protected:
    void mouseDown(const kit::MouseEvent&) override;

private:
    PresetGridView(std::vector<OwnerAppearance> looks, int cols);

    void build();
    void colourBorders();

    std::vector<OwnerAppearance> m_looks;
    int m_cols;
    int m_selected { 0 };
    std::vector<std::shared_ptr<kit::Layer>> m_cells;
    std::vector<std::shared_ptr<KawaiiRig>> m_rigs;
};

} // namespace vidar
