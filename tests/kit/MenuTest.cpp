/*
 * Checks menus and their items, mostly through one fixture that wires titles, check marks and
 * submenus to a few plain state fields. A headless status item stands in for the user: it follows
 * a path of titles, lets each menu on the way refresh itself, and then returns or activates the
 * item it reaches. State therefore flows into the menu when it opens and back out through the
 * actions of the items. The remaining tests cover change notices, links between items and menus,
 * and callbacks that remove the very objects they run on.
 */
#include "kit/services/Menu.h"

#include "kit/headless/HeadlessStatusItem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kit::Menu;
using kit::MenuItem;

namespace {

// Separators are written as dashes, so one comparison checks the sections as well as the titles.
std::vector<std::string> titles(const Menu& menu)
{
    std::vector<std::string> out;
    for (const auto& item : menu.items())
        out.push_back(item->isSeparatorItem() ? "---" : item->title());
    return out;
}

// A menu shaped like the program's: a toggle whose title follows the state, a section of values
// checked by their represented object, a submenu rebuilt each time it opens, a hidden entry.
struct ShelfMenu {
    bool shelfVisible { true };
    double timescale { 10 };
    std::string activity { "working" };
    std::vector<std::string> chosen;

    std::shared_ptr<Menu> menu = Menu::create();
    // The callbacks here and below capture this, so the fixture must stay where it was built. A
    // copy would carry callbacks that still act on the first object.
    std::shared_ptr<MenuItem> toggle = MenuItem::create("Скрыть полку", [this](MenuItem&) {
        shelfVisible = !shelfVisible;
        chosen.push_back("toggle");
    });
    std::shared_ptr<Menu> scales = Menu::create();
    std::shared_ptr<Menu> status = Menu::create();
    std::shared_ptr<MenuItem> signOut = MenuItem::create("Выйти из аккаунта…");

    ShelfMenu()
    {
        menu->addItem(toggle);
        menu->addItem(MenuItem::separator());
        for (double scale : { 1.0, 10.0, 60.0 }) {
            auto item
                = MenuItem::create(std::to_string(static_cast<int>(scale)) + "×", [this](MenuItem& sender) {
                      // std::get throws if the object holds another type, so this action relies on
                      // the scale stored in the item just below.
                      timescale = std::get<double>(sender.representedObject());
                      chosen.push_back("scale");
                  });
            item->setRepresentedObject(scale);
            scales->addItem(item);
        }
        auto scalesItem = MenuItem::create("Мок-жизнь");
        scalesItem->setSubmenu(scales);
        menu->addItem(scalesItem);
        auto statusItem = MenuItem::create("Статус");
        statusItem->setSubmenu(status);
        menu->addItem(statusItem);
        menu->addItem(MenuItem::separator());
        signOut->setHidden(true);
        menu->addItem(signOut);
        menu->addItem(MenuItem::create(
            "Выйти из Vidar", [this](MenuItem&) { chosen.push_back("quit"); }, "q"));

        // One refresh serves two menus. In the main menu it is the toggle's title that matters,
        // and in the scales menu the check marks.
        auto refresh = [this](Menu& opened) {
            toggle->setTitle(shelfVisible ? "Скрыть полку" : "Показать полку");
            for (const auto& item : opened.items()) {
                // get_if gives null for an item holding anything but a double, so such items keep
                // their state. Exact comparison works because timescale is copied from these same
                // objects or set to the same whole numbers.
                if (const double* value = std::get_if<double>(&item->representedObject()))
                    item->setState(*value == timescale ? MenuItem::State::on : MenuItem::State::off);
            }
        };
        menu->onNeedsUpdate = refresh;
        scales->onNeedsUpdate = refresh;
        status->onNeedsUpdate = [this](Menu& opened) {
            // Without this, each opening would add another three entries to those already there.
            opened.removeAllItems();
            for (const char* key : { "working", "eating", "sleeping" }) {
                auto item = MenuItem::create(key, [this](MenuItem& sender) {
                    // The prefix "activity:" is 9 characters long, so "activity:eating" yields
                    // "eating".
                    activity = std::get<std::string>(sender.representedObject()).substr(9);
                });
                item->setRepresentedObject(std::string("activity:") + key);
                item->setState(activity == key ? MenuItem::State::on : MenuItem::State::off);
                opened.addItem(item);
            }
        };
    }
};

} // namespace

TEST(Menu, HoldsItemsInOrderWithSeparatorsBetweenSections)
{
    ShelfMenu f;
    EXPECT_EQ(titles(*f.menu),
        (std::vector<std::string> {
            "Скрыть полку", "---", "Мок-жизнь", "Статус", "---", "Выйти из аккаунта…", "Выйти из Vidar" }));
    EXPECT_EQ(f.menu->itemWithTitle("Выйти из Vidar")->keyEquivalent(), "q");
    EXPECT_EQ(f.toggle->menu(), f.menu.get());
    // Positions count from zero and include separators and hidden items: two separators and three
    // visible items come before this one.
    EXPECT_EQ(f.menu->indexOfItem(*f.signOut), 5u);
    // A separator is never found by title, even by the empty one.
    EXPECT_EQ(f.menu->itemWithTitle(""), nullptr);
}

TEST(Menu, ChoosingRunsTheActionWithTheItemAsSender)
{
    ShelfMenu f;
    kit::HeadlessStatusItem statusItem;
    statusItem.setMenu(f.menu);
    EXPECT_TRUE(statusItem.choose({ "Мок-жизнь", "60×" }));
    EXPECT_EQ(f.timescale, 60);
    // The status submenu is empty until its refresh has run, so this path can only be found if
    // each menu is opened before its titles are searched.
    EXPECT_TRUE(statusItem.choose({ "Статус", "eating" }));
    EXPECT_EQ(f.activity, "eating");
    EXPECT_TRUE(statusItem.choose({ "Скрыть полку" }));
    EXPECT_FALSE(f.shelfVisible);
    // The status entries change activity without adding to this list, so three choices leave two
    // records.
    EXPECT_EQ(f.chosen, (std::vector<std::string> { "scale", "toggle" }));
}

TEST(Menu, OpeningRefreshesTitlesAndCheckMarksFirst)
{
    ShelfMenu f;
    kit::HeadlessStatusItem statusItem;
    statusItem.setMenu(f.menu);
    f.shelfVisible = false;
    // Nothing changes until the menu opens.
    EXPECT_EQ(f.toggle->title(), "Скрыть полку");
    // The item is looked up by its new title, which it only gets in the refresh. This fails if the
    // search comes first.
    auto toggle = statusItem.open({ "Показать полку" });
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle, f.toggle);

    auto ten = statusItem.open({ "Мок-жизнь", "10×" });
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->state(), MenuItem::State::on);
    EXPECT_EQ(f.scales->itemWithTitle("60×")->state(), MenuItem::State::off);
    f.timescale = 60;
    statusItem.open({ "Мок-жизнь" });
    // The scale items are kept between openings, unlike the status items, so the pointer from the
    // earlier opening shows the new state.
    EXPECT_EQ(ten->state(), MenuItem::State::off);
    EXPECT_EQ(f.scales->itemWithTitle("60×")->state(), MenuItem::State::on);

    // A submenu rebuilt on opening shows the state of the moment it opens.
    f.activity = "sleeping";
    auto sleeping = statusItem.open({ "Статус", "sleeping" });
    ASSERT_NE(sleeping, nullptr);
    EXPECT_EQ(sleeping->state(), MenuItem::State::on);
    EXPECT_EQ(f.status->numberOfItems(), 3u);
}

TEST(Menu, HiddenDisabledAndSeparatorItemsCannotBeChosen)
{
    ShelfMenu f;
    kit::HeadlessStatusItem statusItem;
    statusItem.setMenu(f.menu);
    int signedOut = 0;
    f.signOut->setAction([&](MenuItem&) { ++signedOut; });
    EXPECT_FALSE(statusItem.choose({ "Выйти из аккаунта…" }));
    // The item itself has to refuse while hidden, and not only the search along a path.
    EXPECT_FALSE(f.signOut->activate());
    f.signOut->setHidden(false);
    EXPECT_TRUE(statusItem.choose({ "Выйти из аккаунта…" }));
    f.signOut->setEnabled(false);
    EXPECT_FALSE(f.signOut->activate());
    // Of the four attempts only the one made while the item was visible and enabled ran the
    // action.
    EXPECT_EQ(signedOut, 1);

    EXPECT_FALSE(f.menu->items()[1]->activate());
    // An item without an action does nothing, and says so.
    EXPECT_FALSE(MenuItem::create("Положение")->activate());
}

TEST(Menu, TellsItsBackendOfEveryVisibleChangeOnce)
{
    ShelfMenu f;
    int menuChanges = 0;
    int scaleChanges = 0;
    // Attached after the fixture is built, so the items added in its constructor are not counted.
    f.menu->onChange = [&](Menu&) { ++menuChanges; };
    f.scales->onChange = [&](Menu&) { ++scaleChanges; };

    f.toggle->setTitle("Показать полку");
    f.toggle->setTitle("Показать полку");
    // The second call sets the title the item already has, so only the first is reported.
    EXPECT_EQ(menuChanges, 1);
    f.signOut->setHidden(false);
    f.signOut->setEnabled(false);
    f.toggle->setState(MenuItem::State::on);
    // One notice for the title and one each for hidden, enabled and state. signOut starts out
    // hidden, so showing it is a real change.
    EXPECT_EQ(menuChanges, 4);
    // A submenu's items tell their own menu, not the one above.
    f.scales->items()[0]->setState(MenuItem::State::on);
    EXPECT_EQ(menuChanges, 4);
    EXPECT_EQ(scaleChanges, 1);
    // Represented objects and actions are not shown, so changing them tells nobody.
    f.toggle->setRepresentedObject(std::string("x"));
    f.toggle->setAction({});
    EXPECT_EQ(menuChanges, 4);

    f.menu->addItem(MenuItem::create("Новое"));
    f.menu->removeItem(*f.signOut);
    // Adding and removing report once each, 4 + 2 = 6. The removed item lives on because the
    // fixture still holds it.
    EXPECT_EQ(menuChanges, 6);
    EXPECT_EQ(f.signOut->menu(), nullptr);
    // Changes of an item no longer in the menu tell nobody.
    f.signOut->setTitle("Прочь");
    EXPECT_EQ(menuChanges, 6);
}

TEST(Menu, AnItemAddedElsewhereMovesAndLeavesNoStaleLink)
{
    auto first = Menu::create();
    auto second = Menu::create();
    auto item = MenuItem::create("Одно");
    first->addItem(item);
    // An index past the end is accepted and means the end. The item has to leave its first menu,
    // as it can belong to only one.
    second->insertItem(item, 99);
    EXPECT_EQ(first->numberOfItems(), 0u);
    EXPECT_EQ(second->numberOfItems(), 1u);
    EXPECT_EQ(item->menu(), second.get());

    // A menu that goes away first leaves its items without a dangling link.
    second.reset();
    EXPECT_EQ(item->menu(), nullptr);
    item->setTitle("Другое");
    EXPECT_EQ(item->title(), "Другое");
}

TEST(Menu, AnActionMayRemoveItsOwnItemAndARefreshMayEmptyTheMenu)
{
    auto menu = Menu::create();
    bool ran = false;
    menu->addItem(MenuItem::create("Однажды", [&](MenuItem& sender) {
        // This drops the menu's reference, the last lasting one, while the item's own action is
        // running. The item must stay alive until the action returns, since the next line still
        // uses it.
        sender.menu()->removeItem(sender);
        sender.setTitle("после");
        ran = true;
    }));
    auto item = menu->items()[0];
    std::weak_ptr<MenuItem> weak = item;
    // With the local reference gone, the menu alone owns the item, which is the situation this
    // test needs.
    item.reset();
    EXPECT_TRUE(menu->items()[0]->activate());
    EXPECT_TRUE(ran);
    EXPECT_EQ(menu->numberOfItems(), 0u);
    // Whatever kept the item alive during its action must let go afterwards, or the item would
    // leak.
    EXPECT_TRUE(weak.expired());

    // A refresh that drops the last reference to its own menu finishes safely.
    auto held = Menu::create();
    held->addItem(MenuItem::create("x"));
    // held is captured by reference so that the callback can empty the test's own pointer,
    // destroying the menu whose callback this is.
    held->onNeedsUpdate = [&held](Menu& opened) {
        opened.removeAllItems();
        held.reset();
    };
    // The call goes through a plain pointer because held becomes null during it. The pointer must
    // not be used once the call returns.
    Menu* raw = held.get();
    raw->willOpen();
    EXPECT_EQ(held, nullptr);
}

TEST(HeadlessStatusItem, KeepsItsSymbolAndFindsNothingAlongAWrongPath)
{
    ShelfMenu f;
    kit::HeadlessStatusItem statusItem;
    statusItem.setSymbol("person.2", "Vidar");
    EXPECT_EQ(statusItem.symbolName(), "person.2");
    EXPECT_EQ(statusItem.accessibilityDescription(), "Vidar");
    // No menu has been set yet, so even a title that exists in the fixture leads nowhere.
    EXPECT_EQ(statusItem.open({ "Скрыть полку" }), nullptr);
    statusItem.setMenu(f.menu);
    EXPECT_EQ(statusItem.open({ "Нет такого" }), nullptr);
    // Through an item without a submenu.
    EXPECT_EQ(statusItem.open({ "Скрыть полку", "10×" }), nullptr);
    // Through a hidden item.
    f.signOut->setSubmenu(f.scales);
    // The title "10×" does exist in the submenu attached above, so it is the hidden parent alone
    // that blocks the path.
    EXPECT_EQ(statusItem.open({ "Выйти из аккаунта…", "10×" }), nullptr);
    // An empty path names no item, so there is nothing to choose and the answer is false.
    EXPECT_FALSE(statusItem.choose({}));
}
