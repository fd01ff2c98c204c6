/*
 * Records every posted request in m_posted and, unless posting is set to fail, also keeps it in
 * m_shown, from which a click takes it out again. Completions go through m_queue with the answer
 * captured at the time of the call, so a caller hears nothing until the queue runs, and settings
 * changed in between do not alter an answer already queued.
 */
#include "kit/headless/HeadlessNotificationCenter.h"

#include <algorithm>

namespace kit {

void HeadlessNotificationCenter::requestAuthorization(NotificationAuthorizationOptions options,
    std::function<void(bool granted, std::optional<std::string> error)> completion)
{
    m_authorizations.push_back(options);
    m_queue.async([completion = std::move(completion), granted = m_grants] {
        if (completion)
            completion(granted, std::nullopt);
    });
}

void HeadlessNotificationCenter::add(
    const NotificationRequest& request, std::function<void(std::optional<std::string> error)> completion)
{
    m_posted.push_back(request);
    if (!m_postError) {
        auto it = std::find_if(m_shown.begin(), m_shown.end(),
            [&](const NotificationRequest& shown) { return shown.identifier == request.identifier; });
        if (it != m_shown.end())
            *it = request;
        else
            m_shown.push_back(request);
    }
    m_queue.async([completion = std::move(completion), error = m_postError] {
        if (completion)
            completion(error);
    });
}

void HeadlessNotificationCenter::checkService(std::function<void(bool available)> completion)
{
    ++m_serviceChecks;
    m_queue.async([completion = std::move(completion), available = m_serviceAvailable] {
        if (completion)
            completion(available);
    });
}

bool HeadlessNotificationCenter::click(const std::string& identifier)
{
    auto it = std::find_if(m_shown.begin(), m_shown.end(),
        [&](const NotificationRequest& shown) { return shown.identifier == identifier; });
    if (it == m_shown.end())
        return false;
    NotificationResponse response { *it };
    // Erased before onResponse runs: a listener that posts the same identifier again gets a new
    // entry at the end, and a second click on the old one returns false.
    m_shown.erase(it);
    if (onResponse)
        onResponse(response);
    return true;
}

} // namespace kit
