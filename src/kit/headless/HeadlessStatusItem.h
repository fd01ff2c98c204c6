#pragma once

#include "kit/services/StatusItem.h"

#include <initializer_list>
#include <string_view>

namespace kit {

class MenuItem;

// A status item without a tray, for tests: it keeps the icon and the menu, and a test opens the menu
// and chooses items as a person would, by their titles. Main thread only.
class HeadlessStatusItem final : public StatusItem {
public:
    void setSymbol(std::string_view symbolName, std::string_view accessibilityDescription) override;
    std::string symbolName() const override { return m_symbolName; }
    const std::string& accessibilityDescription() const { return m_accessibilityDescription; }

    void setMenu(std::shared_ptr<Menu> menu) override { m_menu = std::move(menu); }
    std::shared_ptr<Menu> menu() const override { return m_menu; }

    // Opens the menu and, through the items titled `path` but the last, the submenus on the way
    // (each told willOpen() as it opens, as a tray does), and returns the visible item titled with the
    // last title, whose own submenu it opens too; none when one of them is missing, hidden or has no
    // submenu where one is needed.
    std::shared_ptr<MenuItem> open(std::initializer_list<std::string_view> path);
    // open(path), then chooses the item found. Returns whether its action ran.
    bool choose(std::initializer_list<std::string_view> path);

private:
    std::string m_symbolName;
    std::string m_accessibilityDescription;
    std::shared_ptr<Menu> m_menu;
};

} // namespace kit
