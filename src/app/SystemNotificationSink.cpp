#include "app/SystemNotificationSink.h"

#include "core/MainQueue.h"
#include "kit/services/UserNotificationCenter.h"

namespace vidar {

SystemNotificationSink::SystemNotificationSink(kit::UserNotificationCenter* center, core::LogSink log)
    : m_center(center)
    , m_log(std::move(log))
    , m_self(std::make_shared<SystemNotificationSink*>(this))
{
    if (!m_center)
        return;
    std::weak_ptr<SystemNotificationSink*> weak = m_self;
    m_center->onResponse = [weak](const kit::NotificationResponse& response) {
        const auto& info = response.request.content.userInfo;
        auto found = info.find(opensHistoryKey);
        // A missing key or a value of another kind does not open the history.
        const bool opensHistory = found != info.end() && std::holds_alternative<bool>(found->second)
            && std::get<bool>(found->second);
        core::MainQueue::main().async([weak, opensHistory] {
            auto self = weak.lock();
            if (self && (*self)->onOpen)
                (*self)->onOpen(opensHistory);
        });
    };
}

SystemNotificationSink::~SystemNotificationSink()
{
    if (m_center)
        m_center->onResponse = nullptr;
}

void SystemNotificationSink::checkService()
{
    if (m_checked)
        return;
    m_checked = true;
    if (!m_center) {
        m_log(kNoServiceLine);
        return;
    }
    m_center->checkService([log = m_log, state = std::weak_ptr(m_state)](bool available) {
        auto known = state.lock();
        // A note shown before the answer came already told.
        if (known && known->service == Service::present)
            return;
        if (known)
            known->service = available ? Service::present : Service::missing;
        if (!available)
            log(kNoServiceLine);
    });
}

void SystemNotificationSink::authorizeIfNeeded()
{
    // Nobody to grant it: asking now would only report a permission nothing can use. The first note
    // after a service has appeared asks.
    if (!m_center || m_asked || m_state->service == Service::missing)
        return;
    m_asked = true;
    m_center->requestAuthorization(
        kit::NotificationAuthorizationOptions { .alert = true, .sound = true, .badge = false },
        [log = m_log](bool granted, std::optional<std::string> error) {
            if (error)
                log("[notify] разрешение: " + *error);
            else
                log(std::string("[notify] разрешение: ") + (granted ? "дано" : "отказано"));
        });
}

void SystemNotificationSink::post(const NotificationNote& note)
{
    if (!m_center)
        return;
    kit::NotificationRequest request {
        .identifier = note.id,
        .content = kit::NotificationContent {
            .title = note.title,
            .body = note.body,
            .threadIdentifier = note.thread,
            .sound = note.sound,
            .userInfo = { { opensHistoryKey, note.opensHistory } },
        },
    };
    m_center->add(request, [log = m_log, state = std::weak_ptr(m_state)](std::optional<std::string> error) {
        auto known = state.lock();
        if (!error) {
            if (known) {
                known->service = Service::present;
                known->failureLogged = false;
            }
            return;
        }
        // The start already said there is no service; while that stays so, each moment's failure
        // would only repeat it. Any other failure is said once until a note gets through again.
        if (known && (known->service == Service::missing || known->failureLogged))
            return;
        if (known)
            known->failureLogged = true;
        log("[notify] отправка: " + *error);
    });
}

} // namespace vidar
