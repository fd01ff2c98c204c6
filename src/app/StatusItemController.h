#pragma once

#include "rig/TickLoop.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Menu;
class MenuItem;
class StatusItem;
} // namespace kit

namespace vidar {

class ScreenPlacement;
class ShelfPanel;

// The program's icon in the tray and its menu: the owner's one permanent handle on a program without a
// window of its own. It holds the choices the application answers (callbacks) and the owner's state the
// menu shows; the menu itself has only its quit entry so far. Held by the application for the whole
// run; main thread only.
class StatusItemController {
public:
    // Shows `statusItem` with the "person.2" symbol; `quit` ends the program. The window, the placement
    // and the clock must outlive the controller.
    StatusItemController(std::unique_ptr<kit::StatusItem> statusItem, ShelfPanel& panel,
        ScreenPlacement& placement, std::shared_ptr<TickLoop> tickLoop, std::function<void()> quit);
    ~StatusItemController();
    StatusItemController(const StatusItemController&) = delete;
    StatusItemController& operator=(const StatusItemController&) = delete;

    kit::StatusItem& statusItem() const { return *m_statusItem; }

    // A profile pinned from the menu; none lets hovering choose.
    std::optional<TickLoop::Profile> pinnedProfile {};
    std::function<void(double)> onMockTimescale;
    double mockTimescale { 10 };
    std::function<void(const std::optional<std::string>& activityKey)> onOwnerActivity;
    std::function<void(bool)> onOwnerDND;
    // The owner's recently used activity keys, newest first.
    std::vector<std::string> recentActivityKeys { "working", "eating", "gaming" };
    std::function<void()> onSignOut;
    std::function<void()> onReplayOnboarding;
    std::function<void()> onIncomingTogether;
    std::function<void()> onToggleCompact;
    bool compactOn { false };
    std::optional<std::string> currentActivityKey {};
    bool currentDND { false };

private:
    std::unique_ptr<kit::StatusItem> m_statusItem;
    ShelfPanel& m_panel;
    ScreenPlacement& m_placement;
    std::shared_ptr<TickLoop> m_tickLoop;
    std::shared_ptr<kit::Menu> m_menu;
};

} // namespace vidar
