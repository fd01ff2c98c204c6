/*
 * Plays the desktop's notification service on the session bus and keeps test processes from
 * competing for its name. The lock is an flock on a file named after the bus address. The server's
 * constructor starts a thread that connects, exports the object, claims the name and then answers
 * calls from its own GLib loop, while the constructor waits for the outcome. Notify calls are
 * recorded under m_mutex and copied out to the test, which can also send signals over the same
 * connection. The destructor stops the loop and joins the thread, which gives the name back on its
 * way out.
 */
#include "FakeNotificationServer.h"

#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace test {

namespace {

// GDBus checks calls against these signatures before onMethodCall sees them, so the Notify
// arguments here and the format string that unpacks them must change together.
constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg direction="out" type="as"/></method>
    <method name="Notify">
      <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
      <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
      <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/>
      <arg direction="out" type="u"/>
    </method>
    <method name="CloseNotification"><arg direction="in" type="u"/></method>
    <method name="GetServerInformation">
      <arg direction="out" type="s"/><arg direction="out" type="s"/><arg direction="out" type="s"/>
      <arg direction="out" type="s"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

} // namespace

NotificationServerLock::NotificationServerLock()
{
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A bus address may contain slashes; its hash is plain digits that fit a file name.
    const std::string name
        = "/tmp/vidar-notifications-" + std::to_string(std::hash<std::string> {}(bus ? bus : "")) + ".lock";
    // Close-on-exec keeps programs started by a test from inheriting the descriptor, which could
    // hold the lock on after a test process that died without unlocking.
    m_fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    // Waits without a time limit until the present holder lets go. The lock belongs to this one
    // opening of the file, so a second lock object in the same process waits as well.
    if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
        ::close(m_fd);
        // isHeld() reads -1 as failure, and the destructor then has nothing to release.
        m_fd = -1;
    }
}

NotificationServerLock::~NotificationServerLock()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
}

FakeNotificationServer::FakeNotificationServer(std::vector<std::string> capabilities)
    : m_capabilities(std::move(capabilities))
{
    // Started in the body, when the other members are already built, because run() uses them at
    // once.
    m_thread = std::thread([this] { run(); });
    std::unique_lock lock(m_mutex);
    // run() sets m_started whether or not it got the name, so this returns on failure too;
    // isRunning() tells the two apart.
    m_ready.wait(lock, [&] { return m_started; });
}

FakeNotificationServer::~FakeNotificationServer()
{
    // Quits from inside the loop, so that a loop that has not started running yet cannot miss it.
    if (m_running) {
        g_main_context_invoke(
            m_context,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            m_loop);
    }
    // Without the name run() never enters the loop and ends by itself, so joining is enough.
    m_thread.join();
}

void FakeNotificationServer::run()
{
    m_context = g_main_context_new();
    // Calls to an object are delivered to the context that is the thread's default when the object
    // is registered, so this must come first; otherwise they would go to the global context, which
    // the waiting main thread may not be serving.
    g_main_context_push_thread_default(m_context);
    m_loop = g_main_loop_new(m_context, FALSE);
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (address) {
        // A connection of its own, not the process's shared one, gives the server a separate
        // unique name, so clients in this process reach it through the bus as they would another
        // program.
        m_connection = g_dbus_connection_new_for_address_sync(address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        g_free(address);
    }
    unsigned registration = 0;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    if (m_connection) {
        static const GDBusInterfaceVTable vtable
            = { &FakeNotificationServer::onMethodCall, nullptr, nullptr, {} };
        // Exported before the name is requested, so that no client finds the name owned and the
        // object still absent.
        registration = g_dbus_connection_register_object(m_connection, "/org/freedesktop/Notifications",
            node->interfaces[0], &vtable, this, nullptr, nullptr);
        GVariant* reply = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus",
            "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.Notifications", 4u /* do not queue */),
            G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        guint32 result = 0;
        if (reply) {
            g_variant_get(reply, "(u)", &result);
            g_variant_unref(reply);
        }
        std::lock_guard lock(m_mutex);
        // The bus answers 1 to the new owner. If another program has the name, the no-queue flag
        // makes the answer 3, and a failed call leaves 0: both mean not running.
        m_running = result == 1;
        m_uniqueName = g_dbus_connection_get_unique_name(m_connection);
    }
    if (error)
        g_error_free(error);
    {
        std::lock_guard lock(m_mutex);
        // Set after m_running and m_uniqueName, since the constructor returns once it sees this.
        m_started = true;
    }
    m_ready.notify_all();
    if (m_running)
        g_main_loop_run(m_loop);
    // Reached when the loop has quit, or straight away if it never ran, so each step checks what
    // was really set up.
    if (registration)
        g_dbus_connection_unregister_object(m_connection, registration);
    if (m_running) {
        // Released by a call the bus answers once the name is free: a connection closed is let go by
        // the bus in its own time, and a test asking right after could still find the name owned.
        GVariant* released
            = g_dbus_connection_call_sync(m_connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                "org.freedesktop.DBus", "ReleaseName", g_variant_new("(s)", "org.freedesktop.Notifications"),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        if (released)
            g_variant_unref(released);
    }
    if (m_connection) {
        g_dbus_connection_close_sync(m_connection, nullptr, nullptr);
        g_object_unref(m_connection);
    }
    g_dbus_node_info_unref(node);
    g_main_loop_unref(m_loop);
    g_main_context_pop_thread_default(m_context);
    g_main_context_unref(m_context);
}

// Runs on the server's thread, inside its loop. Every branch has to complete the invocation once,
// or the caller waits until its call times out.
void FakeNotificationServer::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
    const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    auto* self = static_cast<FakeNotificationServer*>(data);
    const std::string name = method;
    if (name == "GetCapabilities") {
        GVariantBuilder list;
        g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
        for (const auto& capability : self->m_capabilities)
            g_variant_builder_add(&list, "s", capability.c_str());
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &list));
    } else if (name == "GetServerInformation") {
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(ssss)", "fake", "vidar", "1", "1.2"));
    } else if (name == "CloseNotification") {
        // Only acknowledged: the record stays and no NotificationClosed goes out. A test sends
        // that signal through close().
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "Notify") {
        Notification notification {};
        const gchar* application = nullptr;
        const gchar* icon = nullptr;
        const gchar* summary = nullptr;
        const gchar* body = nullptr;
        GVariantIter* actions = nullptr;
        GVariantIter* hints = nullptr;
        gint32 timeout = 0;
        // The & forms lend pointers into parameters, so the texts are copied below and not freed;
        // the two iterators are allocated and need freeing.
        g_variant_get(parameters, "(&su&s&s&sasa{sv}i)", &application, &notification.replacesId, &icon,
            &summary, &body, &actions, &hints, &timeout);
        notification.applicationName = application;
        notification.summary = summary;
        notification.body = body;
        const gchar* action = nullptr;
        while (g_variant_iter_next(actions, "&s", &action))
            notification.actions.push_back(action);
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        while (g_variant_iter_next(hints, "{&sv}", &key, &value)) {
            // A boolean true becomes "true"; a number becomes "?", so a test still sees that the
            // key was sent.
            if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
                notification.hints[key] = g_variant_get_string(value, nullptr);
            else if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
                notification.hints[key] = g_variant_get_boolean(value) ? "true" : "false";
            else
                notification.hints[key] = "?";
            // Unpacking v hands over a new reference on each turn.
            g_variant_unref(value);
        }
        g_variant_iter_free(actions);
        g_variant_iter_free(hints);
        {
            std::lock_guard lock(self->m_mutex);
            // A first call with replacesId 0 gets id 1; a later one with replacesId 1 gets 1 again
            // and leaves the counter at 2. Both are appended, so a replacement does not hide the
            // call before it.
            notification.id = notification.replacesId ? notification.replacesId : self->m_nextId++;
            self->m_notifications.push_back(notification);
        }
        // Answered after recording, so a client that has its reply can count on notifications()
        // including the call.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", notification.id));
    } else {
        g_dbus_method_invocation_return_dbus_error(
            invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    }
}

std::vector<FakeNotificationServer::Notification> FakeNotificationServer::notifications() const
{
    // The copy is made under the lock, so the test can go through it while the server's thread
    // records more.
    std::lock_guard lock(m_mutex);
    return m_notifications;
}

void FakeNotificationServer::invokeAction(uint32_t id, const std::string& action)
{
    // With no destination the signal is broadcast, and it leaves from the connection that owns the
    // name, so receivers see uniqueName() as its sender. Needs a connection, so check isRunning()
    // first.
    g_dbus_connection_emit_signal(m_connection, nullptr, "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "ActionInvoked", g_variant_new("(us)", id, action.c_str()), nullptr);
    // Returns once the signal has been written out, so it is not still queued here when the test
    // goes on.
    g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
}

void FakeNotificationServer::close(uint32_t id, uint32_t reason)
{
    // Only announces the closing: the entry stays in m_notifications, and the reason is passed on
    // as given.
    g_dbus_connection_emit_signal(m_connection, nullptr, "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "NotificationClosed", g_variant_new("(uu)", id, reason), nullptr);
    g_dbus_connection_flush_sync(m_connection, nullptr, nullptr);
}

} // namespace test
