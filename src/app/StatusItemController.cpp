#include "app/StatusItemController.h"

#include "kit/services/Menu.h"
#include "kit/services/StatusItem.h"

namespace vidar {

StatusItemController::StatusItemController(std::unique_ptr<kit::StatusItem> statusItem, ShelfPanel& panel,
    ScreenPlacement& placement, std::shared_ptr<TickLoop> tickLoop, std::function<void()> quit)
    : m_statusItem(std::move(statusItem))
    , m_panel(panel)
    , m_placement(placement)
    , m_tickLoop(std::move(tickLoop))
    , m_menu(kit::Menu::create())
{
    m_statusItem->setSymbol("person.2", "Vidar");
    m_menu->addItem(kit::MenuItem::create(
        "Выйти из Vidar",
        [quit = std::move(quit)](kit::MenuItem&) {
            if (quit)
                quit();
        },
        "q"));
    m_statusItem->setMenu(m_menu);
}

StatusItemController::~StatusItemController() = default;

} // namespace vidar
