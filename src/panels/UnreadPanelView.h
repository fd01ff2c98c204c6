#pragma once

#include "model/HistoryEntry.h"
#include "panels/PopoverStandIn.h"

#include <functional>
#include <memory>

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

    void show(kit::Point origin) { showAt("show", origin); }
    void hide() { hideRecorded(); }

    std::function<void()> onClose;
    std::function<void(const HistoryEntry&)> onPick;
    std::function<void(const HistoryEntry&)> onAcceptActionable;
    std::function<void(const HistoryEntry&)> onDeclineActionable;

private:
    UnreadPanelView() = default;
};

} // namespace vidar
