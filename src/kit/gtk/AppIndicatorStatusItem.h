#pragma once

#include "core/LogSink.h"
#include "kit/gtk/Handles.h"
#include "kit/services/StatusItem.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

struct _AppIndicator;
struct _DbusmenuMenuitem;

namespace kit {

class GtkMenuMirror;

// The status item as a StatusNotifierItem (libayatana-appindicator): the desktop's tray shows the icon
// and its menu over D-Bus. Where no tray speaks that protocol but an older system tray (XEmbed) runs,
// the item falls back to a GTK status icon of its own in that tray, whose click pops the GTK menu up. The
// icon is the kit symbol drawn as a PNG into `iconDirectory` (light strokes with a dark edge, readable on
// light and dark panels). The menu is mirrored into GTK and refreshed (willOpen()) when the tray asks
// for it: on a StatusNotifierItem tray when it announces that the menu or a submenu is about to show,
// in the fallback when the GTK menu is shown. Made after GtkDesktop::open(); main thread only.
class AppIndicatorStatusItem final : public StatusItem {
public:
    // `identifier` names the item to the tray ("vidar"); `iconDirectory` is created when missing. An
    // icon that cannot be drawn is logged to `log`.
    AppIndicatorStatusItem(std::string identifier, std::filesystem::path iconDirectory,
        core::LogSink log = core::LogSink::standardError());
    ~AppIndicatorStatusItem() override;

    void setSymbol(std::string_view symbolName, std::string_view accessibilityDescription) override;
    std::string symbolName() const override { return m_symbolName; }
    void setMenu(std::shared_ptr<Menu> menu) override;
    std::shared_ptr<Menu> menu() const override { return m_menu; }

    // The PNG drawn for a symbol, `pixels` wide and high; an error text when the kit has no such
    // symbol or the file cannot be written.
    [[nodiscard]] static std::expected<void, std::string> writeSymbolIcon(
        std::string_view symbolName, int pixels, const std::filesystem::path& file);
    // The icon name under which the symbol is written into the icon directory.
    static std::string iconName(std::string_view symbolName);
    // Whether the default icon theme searches `directory` (every item's icon directory is added).
    static bool iconThemeSearches(const std::filesystem::path& directory);

    // For tests: the GTK menu shown, and the D-Bus object path under which the menu is offered to the
    // tray (com.canonical.dbusmenu on the session bus); empty when it is not offered.
    const GtkMenuMirror* mirror() const { return m_mirror.get(); }
    std::string menuObjectPath() const;

private:
    static int onRootAboutToShow(_DbusmenuMenuitem*, void* self);
    void watchRootMenuItem();

    std::filesystem::path m_iconDirectory;
    core::LogSink m_log;
    std::string m_symbolName;
    std::shared_ptr<Menu> m_menu;
    // The indicator goes before the GTK menu it shows.
    std::unique_ptr<GtkMenuMirror> m_mirror;
    GObjectHandle<_AppIndicator> m_indicator;
    GObjectHandle<_DbusmenuMenuitem> m_root;
    SignalConnection m_rootAboutToShow;
};

} // namespace kit
