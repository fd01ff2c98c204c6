/*
 * Clicks an entry of the program's status menu over D-Bus, without a pointer or a panel. It
 * connects to the bus at the given address, asks the menu for its entries, looks up the id of the
 * one with the wanted label and sends that id a "clicked" event. Every failure on the way sets the
 * error text and returns false.
 */
#include "StatusMenu.h"

#include <gio/gio.h>

namespace bench {

namespace {

constexpr const char* kBusName = "org.vidar.Vidar";
constexpr const char* kMenuPath = "/org/ayatana/NotificationItem/vidar/Menu";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

} // namespace

bool clickStatusMenuItem(const std::string& address, const std::string& label, std::string& error)
{
    GError* failure = nullptr;
    // Opens a connection of its own rather than the shared session one, as the address is that of
    // a single run. The message bus flag makes it register with the daemon, which calls to a bus
    // name need.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address.c_str(),
        static_cast<GDBusConnectionFlags>(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &failure);
    if (!bus) {
        error = failure ? failure->message : "no session bus";
        g_clear_error(&failure);
        return false;
    }
    const char* properties[] = { "label", nullptr };
    // Parent 0 is the root and depth 1 stops at its direct children, so entries of submenus are
    // not found. GLib checks the reply against the given type, which the fixed child indexes below
    // rely on.
    GVariant* layout = g_dbus_connection_call_sync(bus, kBusName, kMenuPath, kMenuInterface, "GetLayout",
        g_variant_new("(ii^as)", 0, 1, properties), G_VARIANT_TYPE("(u(ia{sv}av))"), G_DBUS_CALL_FLAGS_NONE,
        5000, nullptr, &failure);
    int found = -1;
    if (layout) {
        // The reply is (revision, (id, properties, children)): child 1 is the root entry, and its
        // child 2 the array of entries.
        GVariant* root = g_variant_get_child_value(layout, 1);
        GVariant* children = g_variant_get_child_value(root, 2);
        for (gsize i = 0; found < 0 && i < g_variant_n_children(children); ++i) {
            GVariant* boxed = g_variant_get_child_value(children, i);
            // Each entry is wrapped in a variant and has to be unwrapped before its fields can be
            // read.
            GVariant* item = g_variant_get_variant(boxed);
            gint32 id = 0;
            GVariant* itemProperties = nullptr;
            g_variant_get_child(item, 0, "i", &id);
            itemProperties = g_variant_get_child_value(item, 1);
            const char* itemLabel = nullptr;
            // "&s" lends the string from itemProperties, so the comparison must come before the
            // unref. The label has to match exactly, and the first match ends the loop.
            if (g_variant_lookup(itemProperties, "label", "&s", &itemLabel) && itemLabel
                && label == itemLabel)
                found = id;
            g_variant_unref(itemProperties);
            g_variant_unref(item);
            g_variant_unref(boxed);
        }
        g_variant_unref(children);
        g_variant_unref(root);
        g_variant_unref(layout);
    } else {
        error = failure ? failure->message : "no menu";
        g_clear_error(&failure);
        g_object_unref(bus);
        return false;
    }
    if (found < 0) {
        error = "no menu item \"" + label + "\"";
        g_object_unref(bus);
        return false;
    }
    // Any reply counts as success: it shows that the call was answered, not that the action behind
    // the entry is finished.
    GVariant* reply = g_dbus_connection_call_sync(bus, kBusName, kMenuPath, kMenuInterface, "Event",
        g_variant_new("(isvu)", found, "clicked", g_variant_new_int32(0), 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &failure);
    const bool clicked = reply != nullptr;
    if (reply)
        g_variant_unref(reply);
    else
        error = failure ? failure->message : "the click was refused";
    g_clear_error(&failure);
    g_object_unref(bus);
    return clicked;
}

} // namespace bench
