/*
 * Implements menus as lists of shared items, each with a raw pointer back to the menu that holds
 * it. Setters that alter something shown report through the item's changed() to that menu, whose
 * onChange then runs. Insertion and removal keep the list and the back pointers in step, so an
 * item sits in one menu at a time. Before display, willOpen() runs the refresh handler; a choice
 * runs the item's action through activate().
 */
#include "kit/services/Menu.h"

#include <algorithm>
#include <utility>

namespace kit {

std::shared_ptr<MenuItem> MenuItem::create(std::string title, Action action, std::string keyEquivalent)
{
    return std::make_shared<MenuItem>(std::move(title), std::move(action), std::move(keyEquivalent), false);
}

std::shared_ptr<MenuItem> MenuItem::separator()
{
    return std::make_shared<MenuItem>(std::string(), Action(), std::string(), true);
}

MenuItem::MenuItem(std::string title, Action action, std::string keyEquivalent, bool isSeparator)
    : m_title(std::move(title))
    , m_action(std::move(action))
    , m_keyEquivalent(std::move(keyEquivalent))
    , m_separator(isSeparator)
{
}

void MenuItem::setTitle(std::string title)
{
    // An equal title stops here, so a refresh that sets the same values again causes no onChange.
    if (title == m_title)
        return;
    m_title = std::move(title);
    changed();
}

void MenuItem::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    changed();
}

void MenuItem::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    changed();
}

void MenuItem::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    changed();
}

void MenuItem::setRepresentedObject(RepresentedObject object)
{
    // No changed() call: the value is for the action to read and is not shown.
    m_representedObject = std::move(object);
}

void MenuItem::setAction(Action action)
{
    m_action = std::move(action);
}

void MenuItem::setSubmenu(std::shared_ptr<Menu> submenu)
{
    if (submenu == m_submenu)
        return;
    m_submenu = std::move(submenu);
    changed();
}

bool MenuItem::activate()
{
    if (m_separator || !m_enabled || m_hidden || !m_action)
        return false;
    // The action may remove this item from its menu, the last owner but this one.
    auto self = weak_from_this().lock();
    // Running a copy lets the action call setAction() on its own item without destroying the
    // function being executed.
    auto action = m_action;
    action(*this);
    return true;
}

void MenuItem::changed()
{
    if (m_menu)
        m_menu->changed();
}

std::shared_ptr<Menu> Menu::create()
{
    return std::make_shared<Menu>();
}

Menu::~Menu()
{
    // Items held elsewhere can outlive the menu, and their back pointers would dangle.
    for (auto& item : m_items)
        item->m_menu = nullptr;
}

void Menu::addItem(std::shared_ptr<MenuItem> item)
{
    insertItem(std::move(item), m_items.size());
}

void Menu::insertItem(std::shared_ptr<MenuItem> item, size_t index)
{
    if (!item)
        return;
    if (item->m_menu)
        item->m_menu->detach(*item);
    // Detaching may have shortened this same list: re-adding the first of three items arrives with
    // index 3, finds two left and goes in at 2.
    index = std::min(index, m_items.size());
    // The link is set before the next line moves `item` away and leaves it null.
    item->m_menu = this;
    m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
    changed();
}

void Menu::removeItem(const MenuItem& item)
{
    if (item.m_menu != this)
        return;
    detach(const_cast<MenuItem&>(item));
}

void Menu::removeAllItems()
{
    if (m_items.empty())
        return;
    // The list is already empty while the links are cleared, and onChange runs once for the whole
    // removal.
    for (auto& item : std::exchange(m_items, {}))
        item->m_menu = nullptr;
    changed();
}

std::optional<size_t> Menu::indexOfItem(const MenuItem& item) const
{
    const auto it = std::find_if(
        m_items.begin(), m_items.end(), [&](const auto& candidate) { return candidate.get() == &item; });
    if (it == m_items.end())
        return std::nullopt;
    return static_cast<size_t>(it - m_items.begin());
}

std::shared_ptr<MenuItem> Menu::itemWithTitle(std::string_view title) const
{
    const auto it = std::find_if(m_items.begin(), m_items.end(),
        [&](const auto& item) { return !item->isSeparatorItem() && item->title() == title; });
    return it == m_items.end() ? nullptr : *it;
}

void Menu::willOpen()
{
    if (!onNeedsUpdate)
        return;
    // The refresh may drop the last other reference to the menu (a submenu replaced).
    auto self = weak_from_this().lock();
    auto refresh = onNeedsUpdate;
    refresh(*this);
}

void Menu::detach(MenuItem& item)
{
    const auto index = indexOfItem(item);
    if (!index)
        return;
    // Keep the item alive until its link is cleared, however the caller holds it.
    auto held = m_items[*index];
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(*index));
    held->m_menu = nullptr;
    changed();
}

void Menu::changed()
{
    if (onChange) {
        // The copy keeps the handler alive if it replaces onChange while running.
        auto notify = onChange;
        notify(*this);
    }
}

} // namespace kit
