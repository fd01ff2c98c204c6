#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

// The notification server's name exists once per session bus, and tests in other processes on the
// same bus (CTest runs them side by side) may want it too: a test that owns it, or needs it unowned,
// holds this lock, one per bus, for its whole length.
class NotificationServerLock {
public:
    NotificationServerLock();
    ~NotificationServerLock();
    NotificationServerLock(const NotificationServerLock&) = delete;
    NotificationServerLock& operator=(const NotificationServerLock&) = delete;

    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd { -1 };
};

// A notification server on the session bus for tests: it owns org.freedesktop.Notifications on a
// connection and a thread of its own (so that the process's own calls to it are answered while the
// main thread waits), records every Notify call, and sends clicks and closings on demand.
class FakeNotificationServer {
public:
    struct Notification {
        uint32_t id;
        std::string applicationName;
        uint32_t replacesId;
        std::string summary;
        std::string body;
        std::vector<std::string> actions;
        // Hint values as text: strings as they are, booleans as "true" or "false".
        std::map<std::string, std::string> hints;
    };

    explicit FakeNotificationServer(std::vector<std::string> capabilities);
    ~FakeNotificationServer();
    FakeNotificationServer(const FakeNotificationServer&) = delete;
    FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

    // Whether it owns the name and answers.
    bool isRunning() const { return m_running; }
    const std::string& uniqueName() const { return m_uniqueName; }
    std::vector<Notification> notifications() const;

    // The person clicks notification `id` (the action "default") or it is closed.
    void invokeAction(uint32_t id, const std::string& action);
    void close(uint32_t id, uint32_t reason);

private:
    void run();
    static void onMethodCall(GDBusConnection*, const gchar* sender, const gchar* path, const gchar* interface,
        const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self);

    std::vector<std::string> m_capabilities;
    mutable std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_started { false };
    bool m_running { false };
    std::string m_uniqueName;
    std::vector<Notification> m_notifications;
    uint32_t m_nextId { 1 };
    GMainContext* m_context { nullptr };
    GMainLoop* m_loop { nullptr };
    GDBusConnection* m_connection { nullptr };
    std::thread m_thread;
};

} // namespace test
