#include "kit/gtk/GtkMenuMirror.h"

#include "core/Unicode.h"
#include "kit/services/Menu.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace kit {

namespace {

// A title as the tray draws it: emoji in colour even where the title does not ask for their emoji
// form.
std::string shownTitle(const MenuItem& item)
{
    return core::withEmojiPresentation(item.title());
}

} // namespace

void GtkMenuMirror::MenuRelease::operator()(GtkWidget* menu) const
{
    // Destroying the menu destroys its pop-up window too and detaches it from its item.
    gtk_widget_destroy(menu);
    g_object_unref(menu);
}

GtkMenuMirror::GtkMenuMirror(std::shared_ptr<Menu> menu)
    : m_menu(std::move(menu))
    , m_widget(GTK_WIDGET(g_object_ref_sink(gtk_menu_new())))
{
    g_signal_connect(m_widget.get(), "show", G_CALLBACK(&GtkMenuMirror::onShow), this);
    m_menu->onChange = [this](Menu&) { sync(); };
    rebuild();
}

GtkMenuMirror::~GtkMenuMirror()
{
    m_menu->onChange = nullptr;
    for (auto& entry : m_entries)
        g_signal_handlers_disconnect_by_data(entry.widget, this);
    g_signal_handlers_disconnect_by_data(m_widget.get(), this);
    // Submenu mirrors go first: their menus hang from our items.
    m_entries.clear();
}

GtkWidget* GtkMenuMirror::widgetFor(const MenuItem& item) const
{
    for (const auto& entry : m_entries) {
        if (entry.item.get() == &item)
            return entry.widget;
        if (entry.submenu) {
            if (GtkWidget* found = entry.submenu->widgetFor(item))
                return found;
        }
    }
    return nullptr;
}

GtkMenuMirror::Kind GtkMenuMirror::kindOf(const MenuItem& item)
{
    if (item.isSeparatorItem())
        return Kind::separator;
    if (item.submenu())
        return Kind::submenu;
    return item.state() == MenuItem::State::on ? Kind::check : Kind::plain;
}

void GtkMenuMirror::sync()
{
    const auto& items = m_menu->items();
    const bool sameShape = items.size() == m_entries.size()
        && std::equal(
            items.begin(), items.end(), m_entries.begin(), [](const auto& item, const Entry& entry) {
                return item == entry.item && kindOf(*item) == entry.kind
                    && (entry.kind != Kind::submenu || entry.submenu->menu() == item->submenu());
            });
    if (!sameShape) {
        rebuild();
        return;
    }
    for (auto& entry : m_entries)
        update(entry);
}

void GtkMenuMirror::rebuild()
{
    // Submenus that stay keep their mirror (and their GTK menu, which may be open).
    std::vector<std::unique_ptr<GtkMenuMirror>> submenus;
    for (auto& entry : m_entries) {
        g_signal_handlers_disconnect_by_data(entry.widget, this);
        if (entry.submenu) {
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry.widget), nullptr);
            submenus.push_back(std::move(entry.submenu));
        }
        gtk_widget_destroy(entry.widget);
    }
    m_entries.clear();
    for (const auto& item : m_menu->items()) {
        Entry entry { item, kindOf(*item), nullptr, nullptr };
        switch (entry.kind) {
        case Kind::separator:
            entry.widget = gtk_separator_menu_item_new();
            break;
        case Kind::check:
            entry.widget = gtk_check_menu_item_new_with_label(shownTitle(*item).c_str());
            break;
        case Kind::plain:
        case Kind::submenu:
            entry.widget = gtk_menu_item_new_with_label(shownTitle(*item).c_str());
            break;
        }
        if (entry.kind == Kind::submenu) {
            const auto kept = std::find_if(submenus.begin(), submenus.end(),
                [&](const auto& mirror) { return mirror && mirror->menu() == item->submenu(); });
            entry.submenu = kept != submenus.end() ? std::move(*kept)
                                                   : std::make_unique<GtkMenuMirror>(item->submenu());
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(entry.widget), entry.submenu->widget());
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(m_widget.get()), entry.widget);
        g_signal_connect(entry.widget, "activate", G_CALLBACK(&GtkMenuMirror::onActivate), this);
        m_entries.push_back(std::move(entry));
        update(m_entries.back());
    }
}

void GtkMenuMirror::update(Entry& entry)
{
    const MenuItem& item = *entry.item;
    gtk_widget_set_visible(entry.widget, !item.isHidden());
    if (entry.kind == Kind::separator)
        return;
    gtk_widget_set_sensitive(entry.widget, item.isEnabled());
    const std::string title = shownTitle(item);
    if (g_strcmp0(gtk_menu_item_get_label(GTK_MENU_ITEM(entry.widget)), title.c_str()) != 0)
        gtk_menu_item_set_label(GTK_MENU_ITEM(entry.widget), title.c_str());
    if (entry.kind == Kind::check) {
        m_updating = true;
        gtk_check_menu_item_set_active(
            GTK_CHECK_MENU_ITEM(entry.widget), item.state() == MenuItem::State::on);
        m_updating = false;
    }
}

void GtkMenuMirror::onActivate(GtkWidget* widget, void* self)
{
    static_cast<GtkMenuMirror*>(self)->activated(widget);
}

void GtkMenuMirror::onShow(GtkWidget*, void* self)
{
    static_cast<GtkMenuMirror*>(self)->m_menu->willOpen();
}

void GtkMenuMirror::activated(GtkWidget* widget)
{
    // GTK sets a check item's state by activating it: setting it from the model is not a choice.
    if (m_updating)
        return;
    const auto it = std::find_if(
        m_entries.begin(), m_entries.end(), [&](const Entry& entry) { return entry.widget == widget; });
    if (it == m_entries.end())
        return;
    // A tray that shows the menu itself activates the item of a submenu before opening it.
    if (it->kind == Kind::submenu) {
        it->submenu->menu()->willOpen();
        return;
    }
    auto item = it->item;
    if (it->kind == Kind::check) {
        // GTK has just flipped the check mark; the model decides what it shows.
        m_updating = true;
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), item->state() == MenuItem::State::on);
        m_updating = false;
    }
    // The action may change the menu, and this mirror's entries with it.
    item->activate();
}

} // namespace kit
