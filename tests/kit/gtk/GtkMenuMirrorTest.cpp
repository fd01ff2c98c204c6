/*
 * Compares a kit::Menu model with the GTK menu that a GtkMenuMirror keeps for it. Changes made to
 * the model after the mirror exists must show in GTK at once, and choosing a GTK item must run the
 * model item's action, while titles, check marks and enabled states come from the model alone.
 * describe turns a GTK menu into lines of text to compare, and widgetFor leads from a model item
 * to its present widget, which a change in the model may replace.
 */
#include "kit/gtk/GtkMenuMirror.h"

#include "DesktopFixture.h"
#include "kit/services/Menu.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

using kit::Menu;
using kit::MenuItem;

namespace {

// What GTK holds for one item: its type, label, check state, visibility and sensitivity.
std::vector<std::string> describe(GtkWidget* menu)
{
    std::vector<std::string> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child; child = child->next) {
        GtkWidget* widget = GTK_WIDGET(child->data);
        std::string line;
        // Separators and check items are menu items too, so the narrower types are tested before
        // the plain case.
        if (GTK_IS_SEPARATOR_MENU_ITEM(widget))
            line = "---";
        else if (GTK_IS_CHECK_MENU_ITEM(widget))
            line = std::string(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) ? "[x] " : "[ ] ")
                + gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
        else
            line = gtk_menu_item_get_label(GTK_MENU_ITEM(widget));
        // The suffixes come in a fixed order, submenu, hidden, disabled, and the expected lists
        // below depend on that spelling.
        if (GTK_IS_MENU_ITEM(widget) && gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget)))
            line += " >";
        if (!gtk_widget_get_visible(widget))
            line += " (hidden)";
        if (!gtk_widget_get_sensitive(widget))
            line += " (disabled)";
        out.push_back(line);
    }
    // Frees the list alone; the widgets still belong to the menu.
    g_list_free(children);
    return out;
}

using GtkMenuMirrorTest = test::DesktopTest;

TEST_F(GtkMenuMirrorTest, ShowsTheMenuAndFollowsItsChanges)
{
    auto menu = Menu::create();
    auto toggle = MenuItem::create("Скрыть полку");
    auto compact = MenuItem::create("Компактный режим");
    auto rate = MenuItem::create("advance: 0.0/с");
    rate->setEnabled(false);
    auto signOut = MenuItem::create("Выйти из аккаунта…");
    signOut->setHidden(true);
    auto scales = Menu::create();
    auto ten = MenuItem::create("10×");
    ten->setState(MenuItem::State::on);
    scales->addItem(MenuItem::create("1×"));
    scales->addItem(ten);
    auto mock = MenuItem::create("Мок-жизнь");
    mock->setSubmenu(scales);
    for (const auto& item : { toggle, compact, MenuItem::separator(), mock, rate, signOut })
        menu->addItem(item);

    kit::GtkMenuMirror mirror(menu);
    EXPECT_EQ(describe(mirror.widget()),
        (std::vector<std::string> { "Скрыть полку", "Компактный режим", "---", "Мок-жизнь >",
            "advance: 0.0/с (disabled)", "Выйти из аккаунта… (hidden)" }));
    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(mirror.widgetFor(*mock)));
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(describe(submenu), (std::vector<std::string> { "1×", "[x] 10×" }));

    // A new title changes the label of the same GTK item.
    GtkWidget* toggleWidget = mirror.widgetFor(*toggle);
    toggle->setTitle("Показать полку");
    EXPECT_EQ(mirror.widgetFor(*toggle), toggleWidget);
    // This item was a plain line above and is expected as "[x]" below, so GTK must hold a check
    // item for it by then. A GObject cannot change its type, so that takes a new widget, unlike
    // the retitling just before.
    compact->setState(MenuItem::State::on);
    signOut->setHidden(false);
    rate->setEnabled(true);
    rate->setTitle("advance: 23.9/с · цель 24");
    EXPECT_EQ(describe(mirror.widget()),
        (std::vector<std::string> { "Показать полку", "[x] Компактный режим", "---", "Мок-жизнь >",
            "advance: 23.9/с · цель 24", "Выйти из аккаунта…" }));

    // Submenu items follow as well, and an item taken out of the model leaves GTK too.
    ten->setState(MenuItem::State::off);
    scales->items()[0]->setState(MenuItem::State::on);
    // submenu was fetched before these changes, so the GtkMenu itself has to stay while its items
    // are exchanged: "10×" stops being a check item and "1×" becomes one.
    EXPECT_EQ(describe(submenu), (std::vector<std::string> { "[x] 1×", "10×" }));
    menu->removeItem(*signOut);
    EXPECT_EQ(describe(mirror.widget()).size(), 5u);
    // The test still holds signOut, so it can be looked up after its removal; an item that has
    // left the menu has no widget.
    EXPECT_EQ(mirror.widgetFor(*signOut), nullptr);
}

TEST_F(GtkMenuMirrorTest, EmojiInTitlesAreShownInTheirEmojiForm)
{
    auto menu = Menu::create();
    auto eating = MenuItem::create("🍽 Eating");
    eating->setState(MenuItem::State::off);
    auto working = MenuItem::create("💼 Working");
    menu->addItem(eating);
    menu->addItem(working);
    kit::GtkMenuMirror mirror(menu);
    // Looks the widget up on each call, in case a change replaced it, and returns a std::string so
    // that EXPECT_EQ compares text, not pointers.
    const auto label = [&](const MenuItem& item) {
        return std::string(gtk_menu_item_get_label(GTK_MENU_ITEM(mirror.widgetFor(item))));
    };
    // The plate is an emoji drawn as text unless asked otherwise; the briefcase is drawn as one anyway.
    EXPECT_EQ(label(*eating), "🍽\uFE0F Eating");
    EXPECT_EQ(label(*working), "💼 Working");
    // A new title is shown the same way, and the model keeps the title it was given.
    eating->setTitle("🛋 Resting");
    EXPECT_EQ(label(*eating), "🛋\uFE0F Resting");
    EXPECT_EQ(eating->title(), "🛋 Resting");
}

TEST_F(GtkMenuMirrorTest, ChoosingAGtkItemRunsTheModelsActionAndTheModelKeepsTheCheckMark)
{
    auto menu = Menu::create();
    int chosen = 0;
    auto checked = MenuItem::create("10×", [&](MenuItem&) { ++chosen; });
    checked->setState(MenuItem::State::on);
    menu->addItem(checked);
    std::vector<std::string> sender;
    menu->addItem(
        MenuItem::create("Выйти из Vidar", [&](MenuItem& item) { sender.push_back(item.title()); }));

    kit::GtkMenuMirror mirror(menu);
    gtk_menu_item_activate(GTK_MENU_ITEM(mirror.widgetFor(*checked)));
    // Setting a GTK check item's mark from code activates the item when the mark changes, so a
    // count of exactly one also shows that keeping the mark did not run the action a second time.
    EXPECT_EQ(chosen, 1);
    // GTK flips a check item when it is chosen; the mark stays what the model says until the model
    // changes it.
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(mirror.widgetFor(*checked))));
    gtk_menu_item_activate(GTK_MENU_ITEM(mirror.widgetFor(*menu->items()[1])));
    EXPECT_EQ(sender, (std::vector<std::string> { "Выйти из Vidar" }));

    // Greyed items are not chosen even when GTK is told to.
    checked->setEnabled(false);
    gtk_menu_item_activate(GTK_MENU_ITEM(mirror.widgetFor(*checked)));
    EXPECT_EQ(chosen, 1);
}

TEST_F(GtkMenuMirrorTest, AnActionThatRebuildsItsOwnMenuIsSafe)
{
    auto menu = Menu::create();
    int rebuilds = 0;
    // A named std::function, so that the action can give itself to the item it creates.
    // removeAllItems drops the very item whose action is running, in the middle of GTK's activate
    // signal.
    std::function<void(MenuItem&)> rebuild = [&](MenuItem&) {
        ++rebuilds;
        menu->removeAllItems();
        menu->addItem(MenuItem::create("снова " + std::to_string(rebuilds), rebuild));
        menu->addItem(MenuItem::separator());
    };
    menu->addItem(MenuItem::create("первый", rebuild));
    kit::GtkMenuMirror mirror(menu);
    gtk_menu_item_activate(GTK_MENU_ITEM(mirror.widgetFor(*menu->items()[0])));
    // The first activation replaced item 0, so it is looked up again: "первый" made "снова 1",
    // whose action now makes "снова 2".
    gtk_menu_item_activate(GTK_MENU_ITEM(mirror.widgetFor(*menu->items()[0])));
    EXPECT_EQ(rebuilds, 2);
    EXPECT_EQ(describe(mirror.widget()), (std::vector<std::string> { "снова 2", "---" }));
}

TEST_F(GtkMenuMirrorTest, OpeningTheMenuOrASubmenuRefreshesItFirst)
{
    auto menu = Menu::create();
    auto status = Menu::create();
    auto statusItem = MenuItem::create("Статус");
    statusItem->setSubmenu(status);
    menu->addItem(statusItem);
    auto toggle = MenuItem::create("Скрыть полку");
    menu->addItem(toggle);
    // Stays false, so a refresh turns the title "Скрыть полку" into "Показать полку", and the
    // changed label shows that the callback ran.
    bool visible = false;
    int menuOpenings = 0;
    menu->onNeedsUpdate = [&](Menu&) {
        ++menuOpenings;
        toggle->setTitle(visible ? "Скрыть полку" : "Показать полку");
    };
    std::string activity = "working";
    // Reads activity at the time of the call, so changing it to "eating" before the submenu opens
    // must give "[x] eating", even if an earlier refresh had filled in "working".
    status->onNeedsUpdate = [&](Menu& opened) {
        opened.removeAllItems();
        auto item = MenuItem::create(activity);
        item->setState(MenuItem::State::on);
        opened.addItem(item);
    };

    kit::GtkMenuMirror mirror(menu);
    // Mirroring a menu is not opening it, so the callback must not have run yet.
    EXPECT_EQ(menuOpenings, 0);
    // A pop-up menu is shown each time it opens.
    const GdkRectangle anchor { 100, 100, 1, 1 };
    gtk_menu_popup_at_rect(GTK_MENU(mirror.widget()), gdk_get_default_root_window(), &anchor,
        GDK_GRAVITY_SOUTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
    EXPECT_EQ(menuOpenings, 1);
    EXPECT_EQ(
        gtk_menu_item_get_label(GTK_MENU_ITEM(mirror.widgetFor(*toggle))), std::string("Показать полку"));
    gtk_menu_popdown(GTK_MENU(mirror.widget()));

    // A tray that draws the menu itself activates the submenu's item before showing the submenu.
    activity = "eating";
    gtk_menu_item_activate(GTK_MENU_ITEM(mirror.widgetFor(*statusItem)));
    GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(mirror.widgetFor(*statusItem)));
    EXPECT_EQ(describe(submenu), (std::vector<std::string> { "[x] eating" }));
    settle();
}

} // namespace
