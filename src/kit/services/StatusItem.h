#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kit {

class Menu;

// The program's icon in the desktop's tray (the panel's notification area), with the menu it opens.
// The program keeps one for its whole run; the tray shows it while the object lives. Main thread only.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    // The symbol drawn as the icon (one of Symbol::names()) and what screen readers say for it.
    virtual void setSymbol(std::string_view symbolName, std::string_view accessibilityDescription) = 0;
    virtual std::string symbolName() const = 0;

    // The menu opened by clicking the icon. The item shows its current items and calls its
    // willOpen() right before each opening.
    virtual void setMenu(std::shared_ptr<Menu> menu) = 0;
    virtual std::shared_ptr<Menu> menu() const = 0;
};

} // namespace kit
