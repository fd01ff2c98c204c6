#pragma once

#include "kit/gtk/Handles.h"
#include "kit/services/UserNotificationCenter.h"

#include <expected>
#include <map>
#include <memory>
#include <string>

struct _GDBusConnection;

namespace kit {

// Notifications through the desktop's notification server (org.freedesktop.Notifications on the
// session bus), called asynchronously so that a slow server never holds the main loop up.
//
// - Permission: the server asks nobody, so every request is granted.
// - The title goes as the summary, which servers show as plain text. The body is markup for servers
//   that say so (capability "body-markup"): it is escaped for them and sent as it is otherwise.
// - `sound` asks for the "message-new-instant" sound, its absence for silence. The thread identifier
//   has no counterpart in the protocol; it stays in the request that comes back with a click.
// - A request whose identifier names a notification still shown replaces it on screen.
// - A click (the server's "default" action) comes back through onResponse with the whole request.
//   Only the current owner of the server's name is believed: the same signal from any other sender
//   on the bus is ignored.
//
// Made and used on the main thread, whose GLib main context delivers the answers; nothing arrives
// after the centre is gone.
class FreedesktopNotificationCenter final : public UserNotificationCenter {
public:
    // `applicationName` is what the server shows as the sender; `desktopEntry` the name of the
    // program's .desktop file without its extension. An error text when there is no session bus.
    [[nodiscard]] static std::expected<std::unique_ptr<FreedesktopNotificationCenter>, std::string> create(
        std::string applicationName, std::string desktopEntry);
    ~FreedesktopNotificationCenter() override;
    FreedesktopNotificationCenter(const FreedesktopNotificationCenter&) = delete;
    FreedesktopNotificationCenter& operator=(const FreedesktopNotificationCenter&) = delete;

    void requestAuthorization(NotificationAuthorizationOptions options,
        std::function<void(bool granted, std::optional<std::string> error)> completion) override;
    void add(const NotificationRequest& request,
        std::function<void(std::optional<std::string> error)> completion) override;
    // Available when the server's name has an owner on the bus, or the bus can start one for it.
    void checkService(std::function<void(bool available)> completion) override;

    static constexpr const char* kSound = "message-new-instant";

private:
    struct State;
    static void send(const std::shared_ptr<State>& state, const NotificationRequest& request,
        std::function<void(std::optional<std::string> error)> completion);
    FreedesktopNotificationCenter(
        _GDBusConnection* connection, std::string applicationName, std::string desktopEntry);

    // Shared with the answers still on their way, which find it gone (`center` cleared) after we are.
    std::shared_ptr<State> m_state;
};

} // namespace kit
