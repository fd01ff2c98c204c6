#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace kit {

// A value the program attaches to a notification and gets back when it is clicked.
using NotificationUserInfoValue = std::variant<bool, int64_t, double, std::string>;

// What a notification shows and carries. Title and body are plain text: whoever shows them never
// reads them as markup.
struct NotificationContent {
    std::string title;
    std::string body;
    // Groups one conversation's notifications where the desktop groups them.
    std::string threadIdentifier;
    // Play the desktop's sound for a new message.
    bool sound { false };
    std::map<std::string, NotificationUserInfoValue> userInfo;

    bool operator==(const NotificationContent&) const = default;
};

// One notification to show now. A request with the identifier of one still shown replaces it.
struct NotificationRequest {
    std::string identifier;
    NotificationContent content;

    bool operator==(const NotificationRequest&) const = default;
};

// The person clicked a notification the program posted in this run.
struct NotificationResponse {
    NotificationRequest request;

    bool operator==(const NotificationResponse&) const = default;
};

// What notifications may do once authorised.
struct NotificationAuthorizationOptions {
    bool alert { true };
    bool sound { true };
    bool badge { false };

    bool operator==(const NotificationAuthorizationOptions&) const = default;
};

// The desktop's notifications for this program. Completions and onResponse come on the main
// thread, never inside the call that started them. Main thread only.
class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;

    // Asks once for permission; `completion` gets whether it was granted, or an error text.
    virtual void requestAuthorization(NotificationAuthorizationOptions options,
        std::function<void(bool granted, std::optional<std::string> error)> completion)
        = 0;
    // Shows the notification; `completion` gets an error text when it could not be shown.
    virtual void add(
        const NotificationRequest& request, std::function<void(std::optional<std::string> error)> completion)
        = 0;
    // Asks whether the desktop has something that shows notifications, running now or started on
    // demand; `completion` gets the answer.
    virtual void checkService(std::function<void(bool available)> completion) = 0;

    std::function<void(const NotificationResponse&)> onResponse;
};

} // namespace kit
