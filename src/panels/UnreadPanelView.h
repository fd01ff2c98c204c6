#pragma once

#include "kit/Image.h"
#include "model/Date.h"
#include "model/HistoryEntry.h"
#include "panels/PopoverStandIn.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vidar {

// The unread popover: what friends outside the shelf sent while the owner was away.
// Until its content is built it is the least version the shelf needs: it shows and hides without
// drawing anything and records what it is asked to do. Owned by the shelf scene; main thread only.
class UnreadPanelView final : public PopoverStandIn {
public:
    static std::shared_ptr<UnreadPanelView> create()
    {
        return std::shared_ptr<UnreadPanelView>(new UnreadPanelView);
    }

    using HeadToken = std::function<std::optional<kit::Image>(const HistoryEntry&)>;

    // The entries of one person: by account when the entry has one, else by friend index, else by name.
    struct Group {
        std::string key;
        // The name of the newest entry of the group.
        std::string name;
        // In the given order.
        std::vector<HistoryEntry> entries;
        bool operator==(const Group&) const = default;
    };
    // The entries grouped by friend, groups in the order of their first entry.
    static std::vector<Group> group(const std::vector<HistoryEntry>& entries);

    void show(kit::Point origin) { showAt("show", origin); }
    void hide() { hideRecorded(); }

    // Takes the answerable rows and the other entries; returns the ids of the non-answerable rows it
    // shows (every one of them).
    std::set<core::Uuid> configure(std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries,
        Date now, HeadToken headToken);
    const std::vector<HistoryEntry>& actionable() const { return m_actionable; }
    const std::vector<HistoryEntry>& entries() const { return m_entries; }
    const HeadToken& headToken() const { return m_headToken; }

    std::function<void()> onClose;
    std::function<void(const HistoryEntry&)> onPick;
    std::function<void(const HistoryEntry&)> onAcceptActionable;
    std::function<void(const HistoryEntry&)> onDeclineActionable;

private:
    UnreadPanelView() = default;

    std::vector<HistoryEntry> m_actionable;
    std::vector<HistoryEntry> m_entries;
    HeadToken m_headToken;
};

} // namespace vidar
