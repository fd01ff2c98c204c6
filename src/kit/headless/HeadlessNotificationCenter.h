#pragma once

#include "core/MainQueue.h"
#include "kit/services/UserNotificationCenter.h"

#include <vector>

namespace kit {

// Notifications recorded in memory for tests: every request posted, the ones still shown (a newer
// request with the same identifier replaces an older one in place), the authorisation requests, and a
// click by identifier. Completions are posted onto the queue, as the desktop answers later. Main
// thread only.
class HeadlessNotificationCenter final : public UserNotificationCenter {
public:
    explicit HeadlessNotificationCenter(core::MainQueue& queue)
        : m_queue(queue)
    {
    }

    void requestAuthorization(NotificationAuthorizationOptions options,
        std::function<void(bool granted, std::optional<std::string> error)> completion) override;
    void add(const NotificationRequest& request,
        std::function<void(std::optional<std::string> error)> completion) override;
    void checkService(std::function<void(bool available)> completion) override;

    // How the next authorisation request is answered, and whether posting fails (with this text).
    void setGrants(bool grants) { m_grants = grants; }
    void setPostError(std::optional<std::string> error) { m_postError = std::move(error); }
    // How the service check is answered; how many times it was asked.
    void setServiceAvailable(bool available) { m_serviceAvailable = available; }
    int serviceChecks() const { return m_serviceChecks; }

    const std::vector<NotificationAuthorizationOptions>& authorizationRequests() const
    {
        return m_authorizations;
    }
    const std::vector<NotificationRequest>& posted() const { return m_posted; }
    const std::vector<NotificationRequest>& shown() const { return m_shown; }
    // The person clicks the shown notification with this identifier; false when none is shown.
    bool click(const std::string& identifier);

private:
    core::MainQueue& m_queue;
    bool m_grants { true };
    std::optional<std::string> m_postError;
    bool m_serviceAvailable { true };
    int m_serviceChecks { 0 };
    std::vector<NotificationAuthorizationOptions> m_authorizations;
    std::vector<NotificationRequest> m_posted;
    std::vector<NotificationRequest> m_shown;
};

} // namespace kit
