/*
 * Walks the status item's menu by title, one level for each title, and can then activate the item
 * it reached.
 */
#include "kit/headless/HeadlessStatusItem.h"

#include "kit/services/Menu.h"

namespace kit {

void HeadlessStatusItem::setSymbol(std::string_view symbolName, std::string_view accessibilityDescription)
{
    m_symbolName = std::string(symbolName);
    m_accessibilityDescription = std::string(accessibilityDescription);
}

std::shared_ptr<MenuItem> HeadlessStatusItem::open(std::initializer_list<std::string_view> path)
{
    if (!m_menu || path.size() == 0)
        return nullptr;
    std::shared_ptr<Menu> menu = m_menu;
    std::shared_ptr<MenuItem> item;
    for (std::string_view title : path) {
        if (!menu)
            return nullptr;
        // Told before the lookup, so that a menu which fills itself on opening can already be
        // searched.
        menu->willOpen();
        item = menu->itemWithTitle(title);
        if (!item || item->isHidden())
            return nullptr;
        // Null for an item without a submenu, which is fine after the last title; one more title
        // makes the next round return null.
        menu = item->submenu();
    }
    // Reaching an item with a submenu opens the submenu too.
    if (menu)
        menu->willOpen();
    return item;
}

bool HeadlessStatusItem::choose(std::initializer_list<std::string_view> path)
{
    auto item = open(path);
    return item && item->activate();
}

} // namespace kit
