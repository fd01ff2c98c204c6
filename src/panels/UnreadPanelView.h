#pragma once

#include "core/Uuid.h"
#include "kit/Image.h"
#include "kit/View.h"
#include "model/Date.h"
#include "model/HistoryEntry.h"
#include "panels/FlippedStackView.h"
#include "panels/PopoverList.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kit {
class Label;
class ScrollView;
} // namespace kit

namespace vidar {

class CloseGlyphButton;
class HistoryActionableRow;
class UnreadGroupHeader;
class UnreadRowView;

// The document of the unread panel's list, stacked from its top.
class UnreadStackView final : public FlippedStackView {
public:
    static std::shared_ptr<UnreadStackView> create()
    {
        return std::shared_ptr<UnreadStackView>(new UnreadStackView);
    }

private:
    UnreadStackView() = default;
};

// The popover "пропущено" behind the unread card: what friends without a card on the shelf sent
// while the owner looked away. Answers first, as in the history panel; then one group per friend, a
// header with the head, the name and the age of the newest entry, and a short phrase per entry. Its
// height follows its content. It keeps no history state: it lays out what the shelf hands it, reports
// which entries it showed and reports clicks. Owned by the shelf scene for the life of the process;
// main thread only.
class UnreadPanelView final : public kit::View {
public:
    static constexpr double kWidth = 300;
    static constexpr double kMinimumHeight = 108;
    static constexpr double kMaximumHeight = 244;
    static constexpr size_t kMaximumRows = 60;

    static std::shared_ptr<UnreadPanelView> create();

    using HeadToken = std::function<std::optional<kit::Image>(const HistoryEntry&)>;

    // The entries of one person: by account when the entry has one, else by shelf slot, else by name.
    struct Group {
        std::string key;
        // The name of the group's first entry, "друг" when it has none.
        std::string name;
        // In the given order; never empty.
        std::vector<HistoryEntry> entries;

        bool operator==(const Group&) const = default;
    };
    // The entries grouped by person, groups in the order their keys first appear: with the newest
    // first, every group starts with its newest entry and the groups go by their newest entries.
    static std::vector<Group> group(const std::vector<HistoryEntry>& entries);

    // Rebuilds the list from `actionable` (answer rows) and `entries` (grouped), tells the headers'
    // ages against `now`, fits the height to the content (108 to 244 points, the origin staying) and
    // keeps the reader's place as far as the new list allows. Returns the ids of the entries shown as
    // phrase rows, which the shelf marks read when the panel closes.
    std::set<core::Uuid> configure(std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries,
        Date now, HeadToken headToken);

    bool isShown() const { return m_list->isShown(); }
    void show(kit::Point origin);
    void hide();

    // What takes the mouse at a point of the panel's own space: the close button, an answer row, a
    // group header, a phrase row, else the list itself.
    kit::View* interactiveView(kit::Point point) const;

    const std::vector<std::shared_ptr<UnreadRowView>>& rows() const { return m_rows; }
    const std::vector<std::shared_ptr<HistoryActionableRow>>& actionableRows() const
    {
        return m_list->answers();
    }
    std::vector<UnreadGroupHeader*> headers() const;
    const std::shared_ptr<kit::ScrollView>& scroll() const { return m_list->scroll(); }
    const std::shared_ptr<FlippedStackView>& doc() const { return m_list->doc(); }
    const std::shared_ptr<kit::Label>& emptyLabel() const { return m_list->emptyLabel(); }
    const std::shared_ptr<kit::Label>& title() const { return m_list->title(); }
    const std::shared_ptr<CloseGlyphButton>& closeButton() const { return m_list->closeButton(); }

    std::function<void(const HistoryEntry&)> onPick;
    std::function<void()> onClose;
    std::function<void(const HistoryEntry&)> onAcceptActionable;
    std::function<void(const HistoryEntry&)> onDeclineActionable;

private:
    UnreadPanelView();
    void build();

    std::unique_ptr<PopoverList> m_list;
    std::vector<std::shared_ptr<UnreadRowView>> m_rows;
};

} // namespace vidar
