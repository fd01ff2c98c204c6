#pragma once

#include "app/NotificationRelay.h"
#include "core/LogSink.h"

#include <functional>
#include <memory>

namespace kit {
class UserNotificationCenter;
}

namespace vidar {

// The relay's notes as the desktop's notifications: asks for permission once, posts each note at once
// and tells a click, with whether the clicked note opens the history. Without a notification service
// (no session bus, no notification daemon) it has no centre and does nothing. Owned by the relay; the
// centre outlives it. Main thread only.
class SystemNotificationSink final : public NotificationSink {
public:
    SystemNotificationSink(kit::UserNotificationCenter* center, core::LogSink log);
    ~SystemNotificationSink() override;
    SystemNotificationSink(const SystemNotificationSink&) = delete;
    SystemNotificationSink& operator=(const SystemNotificationSink&) = delete;

    bool hasCenter() const { return m_center != nullptr; }
    bool asked() const { return m_asked; }

    // Asks the desktop once whether a notification service is there, running or startable, and says
    // so in one line (kNoServiceLine) when it is not.
    void checkService();

    void authorizeIfNeeded() override;
    void post(const NotificationNote&) override;

    // The owner clicked a notification; true when it opens the history.
    std::function<void(bool opensHistory)> onOpen;

    // The user-info key that carries a note's opensHistory through the desktop and back.
    static constexpr const char* opensHistoryKey = "opensHistory";
    // The line said at start when the desktop shows no notifications.
    static constexpr const char* kNoServiceLine = "[notify] нет бандла — системные уведомления выключены";

private:
    kit::UserNotificationCenter* m_center;
    core::LogSink m_log;
    bool m_asked { false };
    bool m_checked { false };
    // Lets a click that arrives after the sink is gone find nothing to call.
    std::shared_ptr<SystemNotificationSink*> m_self;
};

} // namespace vidar
