#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kit {

class Menu;

// The value an item carries for its action to read (a preset's raw value, a time scale).
using RepresentedObject = std::variant<std::monostate, std::string, double>;

// One entry of a menu: a title with an optional check mark, or a separator between sections. Items
// may carry a submenu, a value and an action. The menu holding an item owns it; the item's link back
// to that menu is set by the menu. Main thread only.
class MenuItem final : public std::enable_shared_from_this<MenuItem> {
public:
    enum class State {
        off,
        on,
    };
    using Action = std::function<void(MenuItem& sender)>;

    static std::shared_ptr<MenuItem> create(
        std::string title, Action action = {}, std::string keyEquivalent = {});
    static std::shared_ptr<MenuItem> separator();

    MenuItem(std::string title, Action action, std::string keyEquivalent, bool isSeparator);
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const std::string& title() const { return m_title; }
    void setTitle(std::string title);
    State state() const { return m_state; }
    void setState(State state);
    // A disabled item is shown greyed out and cannot be chosen.
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    // A hidden item is not shown at all.
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    bool isSeparatorItem() const { return m_separator; }
    // The key that chooses the item while its menu is open ("q"); empty for none.
    const std::string& keyEquivalent() const { return m_keyEquivalent; }

    const RepresentedObject& representedObject() const { return m_representedObject; }
    void setRepresentedObject(RepresentedObject object);

    bool hasAction() const { return static_cast<bool>(m_action); }
    void setAction(Action action);

    const std::shared_ptr<Menu>& submenu() const { return m_submenu; }
    void setSubmenu(std::shared_ptr<Menu> submenu);

    // The menu that holds the item; none while it is in no menu.
    Menu* menu() const { return m_menu; }

    // The person chose the item: runs its action when it has one and is enabled, visible and no
    // separator. Returns whether the action ran. The action may change or remove the item itself.
    bool activate();

private:
    friend class Menu;
    void changed();

    std::string m_title;
    Action m_action;
    std::string m_keyEquivalent;
    bool m_separator { false };
    State m_state { State::off };
    bool m_enabled { true };
    bool m_hidden { false };
    RepresentedObject m_representedObject;
    std::shared_ptr<Menu> m_submenu;
    Menu* m_menu { nullptr };
};

// An ordered list of items, shown by the status item or as a submenu. Whoever shows it calls
// willOpen() right before it appears, so that onNeedsUpdate can bring titles and check marks up to
// date. Main thread only.
class Menu final : public std::enable_shared_from_this<Menu> {
public:
    static std::shared_ptr<Menu> create();
    Menu() = default;
    ~Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;

    const std::vector<std::shared_ptr<MenuItem>>& items() const { return m_items; }
    size_t numberOfItems() const { return m_items.size(); }
    // An item already in another menu moves here.
    void addItem(std::shared_ptr<MenuItem> item);
    void insertItem(std::shared_ptr<MenuItem> item, size_t index);
    void removeItem(const MenuItem& item);
    void removeAllItems();
    std::optional<size_t> indexOfItem(const MenuItem& item) const;
    // The first item with this title, separators aside.
    std::shared_ptr<MenuItem> itemWithTitle(std::string_view title) const;

    // The menu is about to be shown: asks onNeedsUpdate to refresh it.
    void willOpen();

    // Told right before the menu is shown, the place to refresh titles, check marks and items.
    std::function<void(Menu&)> onNeedsUpdate;
    // Told after the list of items or anything shown of one of them changed (not for the items of
    // submenus, which tell their own menu). For the backend that shows the menu.
    std::function<void(Menu&)> onChange;

private:
    friend class MenuItem;
    void detach(MenuItem& item);
    void changed();

    std::vector<std::shared_ptr<MenuItem>> m_items;
};

} // namespace kit
