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
// and tells a click, with whether the clicked note opens the history. Without a session bus it has no
// centre and does nothing. On a bus without a notification service it says so once and still tries
// every note, so that a service started later is used; while none is known to be there it neither
// asks for permission nor logs the notes that fail. Any other failure is logged once until a note gets
// through again. Owned by the relay; the centre outlives it. Main thread only.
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

    // What the sink knows of the desktop's notification service.
    enum class Service {
        // Not asked yet, or no answer yet.
        unknown,
        // None at the start, and no note has been shown since.
        missing,
        // It answered the check or showed a note.
        present,
    };
    Service service() const { return m_state->service; }

private:
    struct State {
        Service service { Service::unknown };
        // A failed post has been logged since the last note that was shown.
        bool failureLogged { false };
    };

    kit::UserNotificationCenter* m_center;
    core::LogSink m_log;
    bool m_asked { false };
    bool m_checked { false };
    // Shared with the answers still on their way.
    std::shared_ptr<State> m_state { std::make_shared<State>() };
    // Lets a click that arrives after the sink is gone find nothing to call.
    std::shared_ptr<SystemNotificationSink*> m_self;
};

} // namespace vidar
