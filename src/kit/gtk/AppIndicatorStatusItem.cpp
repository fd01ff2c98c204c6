#include "kit/gtk/AppIndicatorStatusItem.h"

#include "kit/Color.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"
#include "kit/Symbol.h"
#include "kit/gtk/GtkMenuMirror.h"
#include "kit/services/Menu.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <libayatana-appindicator/app-indicator.h>
#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>
#include <system_error>

namespace kit {

namespace {

constexpr int kIconPixels = 64;

// Where no tray speaks StatusNotifierItem, the indicator falls back to a GTK status icon in an older
// (XEmbed) tray. The library's own fallback names the icon after GTK has already shown it, and naming
// a shown icon makes GTK take its window down and build it again while the tray is taking it in: GDK
// then thaws updates of a window it never froze (a Gdk-CRITICAL each time the item docks). It also
// hides and shows the icon on every status change, with the same effect. This indicator's fallback
// makes the icon once, shown from the start with its image and title, and only changes its image
// afterwards; the menu pops up on a click, as in the library's.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

void showIcon(AppIndicator* indicator, GtkStatusIcon* icon)
{
    const gchar* name = app_indicator_get_icon(indicator);
    if (name && *name && g_strcmp0(gtk_status_icon_get_icon_name(icon), name) != 0)
        gtk_status_icon_set_from_icon_name(icon, name);
}

void onNewIcon(AppIndicator* indicator, gpointer icon)
{
    showIcon(indicator, GTK_STATUS_ICON(icon));
}

void popUpMenu(GtkStatusIcon*, gpointer indicator)
{
    if (GtkMenu* menu = app_indicator_get_menu(APP_INDICATOR(indicator)))
        gtk_menu_popup_at_pointer(menu, nullptr);
}

void onPopupMenu(GtkStatusIcon* icon, guint, guint, gpointer indicator)
{
    popUpMenu(icon, indicator);
}

GtkStatusIcon* fallBack(AppIndicator* indicator)
{
    GtkStatusIcon* icon = gtk_status_icon_new();
    if (const gchar* title = app_indicator_get_title(indicator))
        gtk_status_icon_set_title(icon, title);
    showIcon(indicator, icon);
    g_signal_connect(indicator, APP_INDICATOR_SIGNAL_NEW_ICON, G_CALLBACK(&onNewIcon), icon);
    g_signal_connect(icon, "activate", G_CALLBACK(&popUpMenu), indicator);
    g_signal_connect(icon, "popup-menu", G_CALLBACK(&onPopupMenu), indicator);
    return icon;
}

void unfallBack(AppIndicator* indicator, GtkStatusIcon* icon)
{
    g_signal_handlers_disconnect_by_data(indicator, icon);
    g_signal_handlers_disconnect_by_data(icon, indicator);
    g_object_unref(icon);
}

G_GNUC_END_IGNORE_DEPRECATIONS

// The indicator type with that fallback, registered once per process.
GType indicatorType()
{
    static const GType type = g_type_register_static_simple(
        APP_INDICATOR_TYPE, "VidarAppIndicator", sizeof(AppIndicatorClass),
        [](gpointer type, gpointer) {
            auto* indicatorClass = static_cast<AppIndicatorClass*>(type);
            indicatorClass->fallback = &fallBack;
            indicatorClass->unfallback = &unfallBack;
        },
        sizeof(AppIndicator), nullptr, static_cast<GTypeFlags>(0));
    return type;
}

} // namespace

AppIndicatorStatusItem::AppIndicatorStatusItem(
    std::string identifier, std::filesystem::path iconDirectory, core::LogSink log)
    : m_iconDirectory(std::move(iconDirectory))
    , m_log(std::move(log))
{
    std::error_code error;
    std::filesystem::create_directories(m_iconDirectory, error);
    // Where no tray speaks StatusNotifierItem, the library's fallback looks for our icon directory in
    // the icon theme's search path and, not finding it, reads past the end of the path list (a crash
    // under the address sanitizer, garbage otherwise). With the directory already there it stops at it.
    if (!iconThemeSearches(m_iconDirectory))
        gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), m_iconDirectory.c_str());
    m_indicator.reset(APP_INDICATOR(g_object_new(indicatorType(), "id", identifier.c_str(), "category",
        "ApplicationStatus", "icon-name", "", "icon-theme-path", m_iconDirectory.c_str(), nullptr)));
    // A tray shows nothing for an item without a menu, so an empty one stands in until setMenu().
    setMenu(Menu::create());
}

AppIndicatorStatusItem::~AppIndicatorStatusItem() = default;

bool AppIndicatorStatusItem::iconThemeSearches(const std::filesystem::path& directory)
{
    gchar** paths = nullptr;
    gint count = 0;
    gtk_icon_theme_get_search_path(gtk_icon_theme_get_default(), &paths, &count);
    bool found = false;
    for (gint i = 0; i < count; ++i)
        found = found || directory == paths[i];
    g_strfreev(paths);
    return found;
}

std::string AppIndicatorStatusItem::iconName(std::string_view symbolName)
{
    std::string name = "vidar-status-" + std::string(symbolName);
    std::replace(name.begin(), name.end(), '.', '-');
    return name;
}

std::expected<void, std::string> AppIndicatorStatusItem::writeSymbolIcon(
    std::string_view symbolName, int pixels, const std::filesystem::path& file)
{
    // Drawn for the largest size a tray asks for; the tray scales it down.
    const double size = pixels;
    const double pointSize = size / 1.4;
    const auto symbol = Symbol::named(symbolName, pointSize, FontWeight::semibold);
    if (!symbol)
        return std::unexpected("[status] нет символа " + std::string(symbolName));
    const Point origin { (size - symbol->size.width) / 2, (size - symbol->size.height) / 2 };
    auto root = Layer::create();
    root->setFrame({ 0, 0, size, size });
    // A dark edge under light strokes keeps the icon readable on any panel colour.
    const struct {
        Color color;
        double width;
    } strokes[] = {
        { Color::black(0.55), symbol->lineWidth + size / 16 },
        { Color::fromHex(0xF4F4F4), symbol->lineWidth },
    };
    for (const auto& stroke : strokes) {
        auto shape = ShapeLayer::create();
        shape->setFrame({ origin, symbol->size });
        shape->setPath(symbol->path);
        shape->setFillColor(std::nullopt);
        shape->setStrokeColor(stroke.color);
        shape->setLineWidth(stroke.width);
        shape->setLineCap(LineCap::round);
        shape->setLineJoin(LineJoin::round);
        root->addSublayer(shape);
    }
    auto written = renderToPNG(*root, { size, size }, 1.0, file);
    if (!written)
        return std::unexpected("[status] иконка не записана: " + written.error().message);
    return {};
}

void AppIndicatorStatusItem::setSymbol(std::string_view symbolName, std::string_view accessibilityDescription)
{
    const std::string name = iconName(symbolName);
    auto written = writeSymbolIcon(symbolName, kIconPixels, m_iconDirectory / (name + ".png"));
    if (!written) {
        m_log(written.error(), core::LogLevel::warning);
        return;
    }
    m_symbolName = std::string(symbolName);
    const std::string description(accessibilityDescription);
    app_indicator_set_icon_full(m_indicator.get(), name.c_str(), description.c_str());
    app_indicator_set_title(m_indicator.get(), description.c_str());
    // The item shows from its first icon on.
    app_indicator_set_status(m_indicator.get(), APP_INDICATOR_STATUS_ACTIVE);
}

void AppIndicatorStatusItem::setMenu(std::shared_ptr<Menu> menu)
{
    if (!menu)
        menu = Menu::create();
    m_rootAboutToShow.reset();
    m_root.reset();
    auto mirror = std::make_unique<GtkMenuMirror>(menu);
    app_indicator_set_menu(m_indicator.get(), GTK_MENU(mirror->widget()));
    m_mirror = std::move(mirror);
    m_menu = std::move(menu);
    watchRootMenuItem();
}

void AppIndicatorStatusItem::watchRootMenuItem()
{
    // The tray asks for the top menu through the exported root item; the GTK menu itself is never
    // shown then, so its "show" does not tell us.
    DbusmenuServer* server = nullptr;
    g_object_get(m_indicator.get(), "dbus-menu-server", &server, nullptr);
    const GObjectHandle<DbusmenuServer> serverHandle(server);
    if (!server)
        return;
    DbusmenuMenuitem* root = nullptr;
    g_object_get(server, DBUSMENU_SERVER_PROP_ROOT_NODE, &root, nullptr);
    m_root.reset(root);
    if (!root)
        return;
    m_rootAboutToShow = SignalConnection(root,
        g_signal_connect(root, DBUSMENU_MENUITEM_SIGNAL_ABOUT_TO_SHOW,
            G_CALLBACK(&AppIndicatorStatusItem::onRootAboutToShow), this));
}

std::string AppIndicatorStatusItem::menuObjectPath() const
{
    DbusmenuServer* server = nullptr;
    g_object_get(m_indicator.get(), "dbus-menu-server", &server, nullptr);
    const GObjectHandle<DbusmenuServer> serverHandle(server);
    if (!server)
        return {};
    gchar* path = nullptr;
    g_object_get(server, DBUSMENU_SERVER_PROP_DBUS_OBJECT, &path, nullptr);
    const GMemory<gchar> pathHandle(path);
    return path ? std::string(path) : std::string();
}

int AppIndicatorStatusItem::onRootAboutToShow(DbusmenuMenuitem*, void* self)
{
    auto* item = static_cast<AppIndicatorStatusItem*>(self);
    if (item->m_menu)
        item->m_menu->willOpen();
    return TRUE;
}

} // namespace kit
