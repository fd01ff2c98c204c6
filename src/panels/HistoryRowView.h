#pragma once

#include "kit/AttributedText.h"
#include "kit/Image.h"
#include "model/Freshness.h"
#include "model/HistoryEntry.h"
#include "panels/TappableRow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {
class Label;
}

namespace vidar {

// One entry of the history panel's list: the heads of the people in it and one line, the name in
// semibold and the detail after it, dimmer and smaller the older the entry is. A warm bar marks an
// entry that was new when the panel opened. Owned by the history panel for one filling of its list;
// main thread only.
class HistoryRowView final : public TappableRow {
public:
    static constexpr double kHeight = 28;

    using SlotToken = std::function<std::optional<kit::Image>(int64_t)>;

    static std::shared_ptr<HistoryRowView> create(HistoryEntry entry, Freshness freshness, double width,
        bool highlighted, std::optional<kit::Image> ownToken, const SlotToken& headToken);

    // The entry's line in two runs: the head (who) and the tail (" · " and what happened); the tail is
    // warm for the owner's own entries. A room keeps `namesKept` of its names in the head (all when
    // none).
    static kit::AttributedText line(
        const HistoryEntry& entry, double fontSize, std::optional<int64_t> namesKept = std::nullopt);

    // The overlapping round heads of `indices`, the first on top: the first index shows `ownToken`
    // when there is one; every other head, and the first without it, what `headToken` gives.
    static std::shared_ptr<kit::View> headTokenView(const std::vector<int64_t>& indices,
        const std::optional<kit::Image>& ownToken, const SlotToken& headToken);

    const HistoryEntry& entry() const { return m_entry; }
    bool isHighlighted() const { return m_highlighted; }
    const std::shared_ptr<kit::Label>& label() const { return m_label; }

private:
    HistoryRowView(HistoryEntry entry, Freshness freshness, double width, bool highlighted,
        std::optional<kit::Image> ownToken, const SlotToken& headToken);

    HistoryEntry m_entry;
    bool m_highlighted { false };
    std::shared_ptr<kit::Label> m_label;
};

} // namespace vidar
