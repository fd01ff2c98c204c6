#pragma once

#include "model/NowCatalog.h"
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
// window of its own. It builds the whole menu once, brings titles and check marks up to date each
// time a menu opens, and turns every choice into an action on the shelf window, the placement or the
// frame clock, or into a call of a callback the application sets (an unset one does nothing). It
// keeps nothing on disk. Held by the application for the whole run; main thread only.
class StatusItemController {
public:
    // Shows `statusItem` with the "person.2" symbol and the whole menu; `quit` ends the program. The
    // window, the placement and the clock must outlive the controller.
    StatusItemController(std::unique_ptr<kit::StatusItem> statusItem, ShelfPanel& panel,
        ScreenPlacement& placement, std::shared_ptr<TickLoop> tickLoop, std::function<void()> quit);
    ~StatusItemController();
    StatusItemController(const StatusItemController&) = delete;
    StatusItemController& operator=(const StatusItemController&) = delete;

    kit::StatusItem& statusItem() const { return *m_statusItem; }

    // A profile pinned from the menu; none lets hovering choose.
    std::optional<TickLoop::Profile> pinnedProfile {};
    std::function<void(double)> onMockTimescale;
    // The time scale shown as checked.
    double mockTimescale { 10 };
    // An activity key was chosen, or none to clear the owner's status.
    std::function<void(const std::optional<std::string>& activityKey)> onOwnerActivity;
    std::function<void(bool)> onOwnerDND;
    // The owner's recently used activity keys, newest first.
    std::vector<std::string> recentActivityKeys { "working", "eating", "gaming" };
    std::function<void()> onSignOut;
    std::function<void()> onReplayOnboarding;
    std::function<void()> onIncomingTogether;
    std::function<void()> onToggleCompact;
    // Compact mode as the application last reported it; the application sets compactItem()'s check
    // mark with it.
    bool compactOn { false };
    std::optional<std::string> currentActivityKey {};
    bool currentDND { false };
    // Told first whenever a menu is about to open: the application brings the owner's state above up
    // to date, so that no check mark shows a change made elsewhere late.
    std::function<void()> onMenuWillOpen;

    kit::Menu& menu() const { return *m_menu; }
    // "Выйти из аккаунта…", hidden until signing out is possible.
    kit::MenuItem& signOutItem() const { return *m_signOutItem; }
    kit::MenuItem& compactItem() const { return *m_compactItem; }
    // Shows or hides the shelf; its title says which.
    kit::MenuItem& toggleItem() const { return *m_toggleItem; }
    // The frame clock's measured and target rates (disabled).
    kit::MenuItem& rateItem() const { return *m_rateItem; }
    kit::Menu& statusMenu() const { return *m_statusMenu; }

    // The menu's actions; those of items that carry a value read it from `sender`.
    void toggleShelf();
    void toggleCompact();
    void applyPreset(const kit::MenuItem& sender);
    void setActivity(const kit::MenuItem& sender);
    void toggleDND();
    void clearStatus();
    void setMockTimescale(const kit::MenuItem& sender);
    void setAutoProfile();
    void setProfile(const kit::MenuItem& sender);
    void sendTogetherInvite();
    void replayOnboarding();
    void signOutOfAccount();

    // `menu` (the main menu or one of its refreshed submenus) is about to open.
    void menuNeedsUpdate(kit::Menu& menu);

    // The status submenu's activities: the three most recent keys, then "sleeping" unless it is one
    // of them, each that the catalogue knows.
    std::vector<NowPreset> quickActivities() const;

private:
    void rebuildStatusMenu();

    std::unique_ptr<kit::StatusItem> m_statusItem;
    ShelfPanel& m_panel;
    ScreenPlacement& m_placement;
    std::shared_ptr<TickLoop> m_tickLoop;
    std::shared_ptr<kit::Menu> m_menu;
    std::shared_ptr<kit::MenuItem> m_signOutItem;
    std::shared_ptr<kit::MenuItem> m_compactItem;
    std::shared_ptr<kit::Menu> m_statusMenu;
    std::shared_ptr<kit::MenuItem> m_toggleItem;
    std::shared_ptr<kit::MenuItem> m_rateItem;
    // "Авто", checked while no profile is pinned.
    std::shared_ptr<kit::MenuItem> m_autoProfileItem;
};

} // namespace vidar
