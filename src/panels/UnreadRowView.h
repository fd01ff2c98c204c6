#pragma once

#include "model/HistoryEntry.h"
#include "panels/TappableRow.h"

#include <memory>
#include <string>

namespace kit {
class Label;
}

namespace vidar {

// One missed entry under its friend's header in the unread panel: a short phrase of what happened,
// without the name the header already shows. Owned by the unread panel for one filling of its list;
// main thread only.
class UnreadRowView final : public TappableRow {
public:
    static constexpr double kHeight = 22;

    static std::shared_ptr<UnreadRowView> create(HistoryEntry entry, double width);

    // What happened, without the friend's name; the same for the owner's own entries.
    static std::string phrase(const HistoryEntry& entry);

    const HistoryEntry& entry() const { return m_entry; }
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

private:
    UnreadRowView(HistoryEntry entry, double width);

    HistoryEntry m_entry;
    std::shared_ptr<kit::Label> m_label;
};

} // namespace vidar
