#pragma once

#include "model/HistoryEntry.h"
#include "panels/PopoverStandIn.h"

#include <functional>
#include <memory>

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

    std::function<void(const HistoryEntry&)> onPickEntry;
    std::function<void()> onClose;
    std::function<void(const HistoryEntry&)> onAcceptActionable;
    std::function<void(const HistoryEntry&)> onDeclineActionable;

private:
    HistoryPanelView() = default;
};

} // namespace vidar
