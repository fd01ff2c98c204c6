#pragma once

#include "kit/Image.h"
#include "model/Date.h"
#include "model/HistoryEntry.h"
#include "panels/PopoverStandIn.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace vidar {

// The history popover: the entries that need an answer, then the history itself.
// Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. Owned by the shelf scene; main thread only.
class HistoryPanelView final : public PopoverStandIn {
public:
    static std::shared_ptr<HistoryPanelView> create()
    {
        return std::shared_ptr<HistoryPanelView>(new HistoryPanelView);
    }

    void show(kit::Point origin) { showAt("show", origin); }
    // Fades the panel out and marks it not shown.
    void hide() { hideRecorded(); }

    using SlotToken = std::function<std::optional<kit::Image>(int64_t)>;
    using HeadToken = std::function<std::optional<kit::Image>(const HistoryEntry&)>;

    // Rebuilds the rows: the answerable ones first, then the others; rows whose id is in `highlight`
    // stand out.
    void configure(std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries,
        std::set<core::Uuid> highlight, Date now, SlotToken slotToken, HeadToken headToken);
    const std::vector<HistoryEntry>& actionable() const { return m_actionable; }
    const std::vector<HistoryEntry>& entries() const { return m_entries; }
    const std::set<core::Uuid>& highlight() const { return m_highlight; }
    const SlotToken& slotToken() const { return m_slotToken; }
    const HeadToken& headToken() const { return m_headToken; }

    std::function<void(const HistoryEntry&)> onPickEntry;
    std::function<void()> onClose;
    std::function<void(const HistoryEntry&)> onAcceptActionable;
    std::function<void(const HistoryEntry&)> onDeclineActionable;

private:
    HistoryPanelView() = default;

    std::vector<HistoryEntry> m_actionable;
    std::vector<HistoryEntry> m_entries;
    std::set<core::Uuid> m_highlight;
    SlotToken m_slotToken;
    HeadToken m_headToken;
};

} // namespace vidar
