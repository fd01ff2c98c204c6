#include "kit/gtk/AppIndicatorStatusItem.h"

#include "DesktopFixture.h"
#include "kit/Image.h"
#include "kit/gtk/GtkMenuMirror.h"
#include "kit/gtk/Handles.h"
#include "kit/services/Menu.h"

#include <cairo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using kit::Menu;
using kit::MenuItem;

namespace {

struct VariantRelease {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantRelease>;

// A directory of its own for each call: the icon theme keeps every directory an item added to its search
// path for the rest of the process, so a repeated test must not meet the last one's.
std::filesystem::path scratchDirectory(const char* name)
{
    static int made = 0;
    auto path = std::filesystem::temp_directory_path()
        / (std::string("vidar-status-test-") + name + "-" + std::to_string(::getpid()) + "-"
            + std::to_string(++made));
    std::filesystem::remove_all(path);
    return path;
}

TEST(AppIndicatorStatusItem, DrawsTheSymbolIconAndRefusesUnknownSymbols)
{
    const auto directory = scratchDirectory("icon");
    std::filesystem::create_directories(directory);
    const auto file = directory / (kit::AppIndicatorStatusItem::iconName("person.2") + ".png");
    EXPECT_EQ(file.filename(), "vidar-status-person-2.png");
    auto written = kit::AppIndicatorStatusItem::writeSymbolIcon("person.2", 64, file);
    ASSERT_TRUE(written.has_value()) << written.error();
    cairo_surface_t* image = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(image), 64);
    EXPECT_EQ(cairo_image_surface_get_height(image), 64);
    // Something is drawn, and the corners stay clear.
    cairo_surface_flush(image);
    const auto* pixels = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    int opaque = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            opaque += pixels[y * stride + x * 4 + 3] > 200 ? 1 : 0;
    EXPECT_GT(opaque, 200);
    EXPECT_EQ(pixels[3], 0);
    cairo_surface_destroy(image);

    auto refused = kit::AppIndicatorStatusItem::writeSymbolIcon("no.such.symbol", 64, directory / "x.png");
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().find("no.such.symbol"), std::string::npos);
    std::filesystem::remove_all(directory);
}

// The test speaks to the status item as a tray does: over its own connection to the session bus,
// through the menu's com.canonical.dbusmenu object.
class AppIndicatorStatusItemTest : public test::DesktopTest {
protected:
    void SetUp() override
    {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test does)";
        test::DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        GError* error = nullptr;
        m_tray.reset(g_dbus_connection_new_for_address_sync(bus,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error));
        ASSERT_NE(m_tray, nullptr) << error->message;
        // The process's shared connection, which the item uses; held, so that it stays the same one.
        m_ours.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        ASSERT_NE(m_ours, nullptr);
        m_itemName = g_dbus_connection_get_unique_name(m_ours.get());
    }
    void TearDown() override
    {
        if (m_tray)
            g_dbus_connection_close_sync(m_tray.get(), nullptr, nullptr);
        m_tray.reset();
        m_ours.reset();
        test::DesktopTest::TearDown();
    }

    // Calls a method of the menu object and runs the main loop until the answer comes; none on error. The
    // bus gives up on the call only after the tests' patience, so an answer that is merely slow (a busy
    // machine, a bus shared with other tests) is still read.
    Variant call(const std::string& path, const char* method, GVariant* parameters)
    {
        struct Answer {
            bool done { false };
            GVariant* value { nullptr };
            std::string error;
        } answer;
        g_dbus_connection_call(
            m_tray.get(), m_itemName.c_str(), path.c_str(), "com.canonical.dbusmenu", method, parameters,
            nullptr, G_DBUS_CALL_FLAGS_NONE, static_cast<int>(test::kPatience * 1000), nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* answer = static_cast<Answer*>(data);
                GError* error = nullptr;
                answer->value = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
                if (error) {
                    answer->error = error->message;
                    g_error_free(error);
                }
                answer->done = true;
            },
            &answer);
        // The bus always answers, if only with its own timeout error.
        runUntil([&] { return answer.done; }, 2 * test::kPatience);
        lastError = answer.error;
        return Variant(answer.value);
    }

    struct Node {
        int id;
        std::string label;
        bool visible;
        std::string toggle;
        std::vector<Node> children;
    };
    static Node node(GVariant* layout)
    {
        Node out { 0, {}, true, {}, {} };
        GVariant* rawProperties = nullptr;
        GVariant* rawChildren = nullptr;
        g_variant_get(layout, "(i@a{sv}@av)", &out.id, &rawProperties, &rawChildren);
        const Variant heldProperties(rawProperties);
        const Variant heldChildren(rawChildren);
        GVariant* properties = rawProperties;
        GVariant* children = rawChildren;
        const gchar* label = nullptr;
        if (g_variant_lookup(properties, "label", "&s", &label))
            out.label = label;
        gboolean visible = TRUE;
        if (g_variant_lookup(properties, "visible", "b", &visible))
            out.visible = visible;
        const gchar* type = nullptr;
        if (g_variant_lookup(properties, "type", "&s", &type) && std::string(type) == "separator")
            out.label = "---";
        gint32 state = -1;
        if (g_variant_lookup(properties, "toggle-state", "i", &state))
            out.toggle = state == 1 ? "[x]" : "[ ]";
        for (size_t i = 0; i < g_variant_n_children(children); ++i) {
            const Variant boxed(g_variant_get_child_value(children, i));
            const Variant child(g_variant_get_variant(boxed.get()));
            out.children.push_back(node(child.get()));
        }
        return out;
    }
    // The whole menu as the tray reads it; none while the item has not been offered yet.
    std::optional<Node> layout(const std::string& path)
    {
        const Variant reply
            = call(path, "GetLayout", g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
        if (!reply)
            return std::nullopt;
        guint32 revision = 0;
        GVariant* root = nullptr;
        g_variant_get(reply.get(), "(u@(ia{sv}av))", &revision, &root);
        const Variant heldRoot(root);
        return node(root);
    }
    static std::vector<std::string> labels(const Node& menu)
    {
        std::vector<std::string> out;
        for (const auto& child : menu.children)
            out.push_back((child.toggle.empty() ? "" : child.toggle + " ") + child.label
                + (child.visible ? "" : " (hidden)") + (child.children.empty() ? "" : " >"));
        return out;
    }

    std::string lastError;
    kit::GObjectHandle<GDBusConnection> m_tray;
    kit::GObjectHandle<GDBusConnection> m_ours;
    std::string m_itemName;
};

TEST_F(AppIndicatorStatusItemTest, ATrayReadsTheMenuRefreshedAndChoosesItsItems)
{
    auto menu = Menu::create();
    auto toggle = MenuItem::create("Скрыть полку");
    bool visible = true;
    int openings = 0;
    menu->onNeedsUpdate = [&](Menu&) {
        ++openings;
        toggle->setTitle(visible ? "Скрыть полку" : "Показать полку");
    };
    int quits = 0;
    auto status = Menu::create();
    int statusOpenings = 0;
    status->onNeedsUpdate = [&](Menu& opened) {
        ++statusOpenings;
        opened.removeAllItems();
        auto item = MenuItem::create("Сплю");
        item->setState(MenuItem::State::on);
        opened.addItem(item);
    };
    auto statusItem = MenuItem::create("Статус");
    statusItem->setSubmenu(status);
    auto signOut = MenuItem::create("Выйти из аккаунта…");
    signOut->setHidden(true);
    menu->addItem(toggle);
    menu->addItem(statusItem);
    menu->addItem(MenuItem::separator());
    menu->addItem(signOut);
    menu->addItem(MenuItem::create(
        "Выйти из Vidar", [&](MenuItem&) { ++quits; }, "q"));

    const auto icons = scratchDirectory("menu");
    EXPECT_FALSE(kit::AppIndicatorStatusItem::iconThemeSearches(icons));
    {
        kit::AppIndicatorStatusItem item("vidar-test-" + std::to_string(::getpid()), icons);
        // The fallback to an old system tray finds the icons there and stops looking.
        EXPECT_TRUE(kit::AppIndicatorStatusItem::iconThemeSearches(icons));
        item.setMenu(menu);
        item.setSymbol("person.2", "Vidar");
        EXPECT_EQ(item.symbolName(), "person.2");
        EXPECT_TRUE(std::filesystem::exists(icons / "vidar-status-person-2.png"));
        const std::string path = item.menuObjectPath();
        ASSERT_FALSE(path.empty());

        // The item is offered once the library has the bus: until then the bus refuses the call at once,
        // and the tray asks again.
        // The library exports the items as it idles, so a busy machine may first give a layout that is
        // not whole yet (the submenu without its children): the tray reads it again when told it changed.
        const std::vector<std::string> expected { "Скрыть полку", "Статус >", "---",
            "Выйти из аккаунта… (hidden)", "Выйти из Vidar" };
        std::optional<Node> shown;
        ASSERT_TRUE(runUntil([&] { return (shown = layout(path)).has_value(); }))
            << path << ": " << lastError;
        EXPECT_TRUE(runUntil([&] {
            shown = layout(path);
            return shown && labels(*shown) == expected;
        }));
        ASSERT_TRUE(shown);
        EXPECT_EQ(labels(*shown), expected);

        // The tray announces the top menu: it is refreshed before it reads the layout again.
        visible = false;
        const int openingsBefore = openings;
        Variant reply = call(path, "AboutToShow", g_variant_new("(i)", 0));
        ASSERT_NE(reply, nullptr);
        EXPECT_GT(openings, openingsBefore);
        ASSERT_TRUE(runUntil([&] {
            shown = layout(path);
            return shown && !shown->children.empty() && shown->children[0].label == "Показать полку";
        }));

        // And a submenu, which is rebuilt as it opens.
        const int statusId = shown->children[1].id;
        const int statusOpeningsBefore = statusOpenings;
        reply = call(path, "AboutToShow", g_variant_new("(i)", statusId));
        ASSERT_NE(reply, nullptr);
        EXPECT_GT(statusOpenings, statusOpeningsBefore);
        ASSERT_TRUE(runUntil([&] {
            shown = layout(path);
            return shown && shown->children.size() > 1
                && labels(shown->children[1]) == std::vector<std::string> { "[x] Сплю" };
        })) << (shown ? shown->children.size() : 0);

        // A click on an item chooses it.
        const int quitId = shown->children[4].id;
        reply = call(path, "Event",
            g_variant_new("(isvu)", quitId, "clicked", g_variant_new_int32(0), static_cast<guint32>(0)));
        ASSERT_NE(reply, nullptr);
        EXPECT_TRUE(runUntil([&] { return quits == 1; }));
    }
    std::filesystem::remove_all(icons);
}

// An older system tray (XEmbed) on the display, where the item falls back to a tray icon of its own:
// trayer, as scripts/setup installs it, in a process of its own.
class AppIndicatorTrayTest : public test::DesktopTest {
protected:
    void SetUp() override
    {
        test::DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const kit::GMemory<gchar> trayer(g_find_program_in_path("trayer"));
        if (!trayer)
            GTEST_SKIP() << "trayer is not installed (scripts/setup installs it)";
        ASSERT_TRUE(other.isOpen());
        if (other.selectionOwned("_NET_SYSTEM_TRAY_S0"))
            GTEST_SKIP() << "a system tray runs on this display already";
        gchar* argv[] = { trayer.get(), const_cast<gchar*>("--edge"), const_cast<gchar*>("top"),
            const_cast<gchar*>("--align"), const_cast<gchar*>("right"), const_cast<gchar*>("--widthtype"),
            const_cast<gchar*>("request"), const_cast<gchar*>("--height"), const_cast<gchar*>("24"),
            nullptr };
        GError* error = nullptr;
        ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr,
            static_cast<GSpawnFlags>(
                G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
            nullptr, nullptr, &m_tray, &error))
            << (error ? error->message : "");
        ASSERT_TRUE(runUntil([&] { return other.selectionOwned("_NET_SYSTEM_TRAY_S0"); }, 20.0));
    }
    void TearDown() override
    {
        if (m_tray > 0) {
            ::kill(m_tray, SIGTERM);
            ::waitpid(m_tray, nullptr, 0);
            g_spawn_close_pid(m_tray);
        }
        test::DesktopTest::TearDown();
    }

    // The item's tray icon, once the tray has taken it in: a window with the item's title inside
    // another window than the root.
    std::optional<Window> docked(const std::string& title)
    {
        for (Window window : other.windowsNamed(title)) {
            const Window parent = other.parentOf(window);
            if (parent != None && parent != other.root())
                return window;
        }
        return std::nullopt;
    }

    test::OtherClient other;

private:
    GPid m_tray { 0 };
};

TEST_F(AppIndicatorTrayTest, TheItemDocksInAnOlderTrayWithoutUpsettingGtk)
{
    const auto icons = scratchDirectory("tray");
    {
        kit::AppIndicatorStatusItem item("vidar-tray-" + std::to_string(::getpid()), icons);
        auto menu = Menu::create();
        int openings = 0;
        menu->onNeedsUpdate = [&](Menu&) { ++openings; };
        menu->addItem(MenuItem::create("Скрыть полку"));
        item.setMenu(menu);
        item.setSymbol("person.2", "Vidar");
        std::optional<Window> icon;
        ASSERT_TRUE(runUntil([&] { return (icon = docked("Vidar")).has_value(); }, 20.0));
        // What the docking sets off in GTK is handled once the server's events have been read.
        settle();

        // A click on the icon pops the menu up, refreshed first.
        const auto centre = other.centreOnRoot(*icon);
        ASSERT_TRUE(centre);
        ASSERT_TRUE(xdotool("mousemove " + std::to_string(centre->first) + " "
            + std::to_string(centre->second) + " click 1"));
        ASSERT_TRUE(item.mirror());
        EXPECT_TRUE(runUntil([&] { return gtk_widget_get_mapped(item.mirror()->widget()); }));
        EXPECT_GT(openings, 0);
        ASSERT_TRUE(xdotool("key Escape"));
    }
    std::filesystem::remove_all(icons);
}

} // namespace
