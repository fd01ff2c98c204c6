#pragma once

#include "core/Uuid.h"
#include "kit/Image.h"
#include "kit/View.h"
#include "model/Date.h"
#include "model/HistoryEntry.h"
#include "panels/PopoverList.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace kit {
class Label;
class ScrollView;
} // namespace kit

namespace vidar {

class CloseGlyphButton;
class FlippedStackView;
class HistoryActionableRow;
class HistoryRowView;

// The popover "недавнее" under the owner's card: the entries that wait for an answer on top, with
// their two pills, then every other entry, newest first, in sections by freshness. It lays out what
// the shelf hands it and reports clicks; it never reads or changes the history itself. Owned by the
// shelf scene for the life of the process; main thread only.
class HistoryPanelView final : public kit::View {
public:
    static constexpr kit::Size kSize { 300, 244 };
    // At most this many history rows are built (and six answer rows above them).
    static constexpr size_t kMaximumRows = 80;

    static std::shared_ptr<HistoryPanelView> create();

    using SlotToken = std::function<std::optional<kit::Image>(int64_t)>;
    using HeadToken = std::function<std::optional<kit::Image>(const HistoryEntry&)>;

    // Rebuilds the list: `actionable` as answer rows, `entries` as history rows, both in the given
    // order; rows whose id is in `highlight` carry the warm bar; freshness is told against `now`. The
    // list shows its top; whether the panel is shown, and where, stays as it was.
    void configure(std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries,
        std::set<core::Uuid> highlight, Date now, SlotToken slotToken, HeadToken headToken);

    bool isShown() const { return m_list->isShown(); }
    // Moves the panel to `origin` (the shelf's coordinates); reveals it only when it was not shown.
    void show(kit::Point origin);
    // Fades the panel out and marks it not shown.
    void hide();

    // What takes the mouse at a point of the panel's own space: the close button, an answer row, a
    // history row, else the list itself (every point of the panel takes the mouse).
    kit::View* interactiveView(kit::Point point) const;

    // A section title: small, semibold and dim, sized to fit, 12 points in.
    static std::shared_ptr<kit::Label> sectionLabel(std::string_view text);

    const std::vector<std::shared_ptr<HistoryRowView>>& rows() const { return m_rows; }
    const std::vector<std::shared_ptr<HistoryActionableRow>>& actionableRows() const
    {
        return m_list->answers();
    }
    const std::shared_ptr<kit::ScrollView>& scroll() const { return m_list->scroll(); }
    const std::shared_ptr<FlippedStackView>& doc() const { return m_list->doc(); }
    const std::shared_ptr<kit::Label>& emptyLabel() const { return m_list->emptyLabel(); }
    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_list->closeButton(); }
    // The section titles of the list, top to bottom.
    std::vector<std::string> sectionTitles() const;

    std::function<void(const HistoryEntry&)> onPickEntry;
    std::function<void()> onClose;
    std::function<void(const HistoryEntry&)> onAcceptActionable;
    std::function<void(const HistoryEntry&)> onDeclineActionable;

private:
    HistoryPanelView();
    void build();

    std::unique_ptr<PopoverList> m_list;
    std::vector<std::shared_ptr<HistoryRowView>> m_rows;
    std::vector<std::shared_ptr<kit::Label>> m_sections;
};

} // namespace vidar
