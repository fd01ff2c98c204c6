#pragma once

#include <memory>
#include <vector>

struct _GtkWidget;

namespace kit {

class Menu;
class MenuItem;

// A GTK menu that shows a kit Menu and follows it: titles, check marks, greyed and hidden items,
// separators and submenus (each mirrored in turn). Choosing a GTK item activates the kit item; the
// kit menu is told willOpen() whenever its GTK menu is shown, or asked for by a tray that shows the
// menu itself (which activates the GTK item that holds a submenu before showing it). An item with a
// check mark is a check item in GTK, any other a plain one. Main thread only; the mirror must not
// outlive GTK, and it gives the menu's onChange back when it goes.
class GtkMenuMirror {
public:
    explicit GtkMenuMirror(std::shared_ptr<Menu> menu);
    ~GtkMenuMirror();
    GtkMenuMirror(const GtkMenuMirror&) = delete;
    GtkMenuMirror& operator=(const GtkMenuMirror&) = delete;

    // The GtkMenu, owned by the mirror.
    _GtkWidget* widget() const { return m_widget.get(); }
    const std::shared_ptr<Menu>& menu() const { return m_menu; }

    // The GTK item that shows `item`; none when it is in no menu this mirror shows.
    _GtkWidget* widgetFor(const MenuItem& item) const;

private:
    enum class Kind {
        separator,
        plain,
        check,
        submenu,
    };
    struct Entry {
        std::shared_ptr<MenuItem> item;
        Kind kind;
        _GtkWidget* widget;
        std::unique_ptr<GtkMenuMirror> submenu;
    };
    static Kind kindOf(const MenuItem& item);
    static void onActivate(_GtkWidget* widget, void* self);
    static void onShow(_GtkWidget* widget, void* self);

    void sync();
    void rebuild();
    void update(Entry& entry);
    void activated(_GtkWidget* widget);

    // Our own reference to the menu: a submenu detached from its item would otherwise go with it.
    struct MenuRelease {
        void operator()(_GtkWidget* menu) const;
    };

    std::shared_ptr<Menu> m_menu;
    std::unique_ptr<_GtkWidget, MenuRelease> m_widget;
    std::vector<Entry> m_entries;
    bool m_updating { false };
};

} // namespace kit
