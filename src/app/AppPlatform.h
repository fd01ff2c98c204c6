#pragma once

#include "app/LaunchEnvironment.h"
#include "core/LogSink.h"
#include "model/Date.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace kit {
class AlertPresenter;
class DesktopActivity;
class DisplayLink;
class GlobalEventMonitor;
class ScreenService;
class SignalEvents;
class StatusItem;
class UserDefaults;
class UserNotificationCenter;
} // namespace kit

namespace vidar {

class OnboardingPanel;
class ShelfPanel;

// What the application delegate asks of the desktop while it launches and runs: the environment, the
// windows, the tray, the signals and the clock. The program gives it the real desktop; tests give
// it headless parts and record the order of the requests. Main thread only.
class AppPlatform {
public:
    virtual ~AppPlatform() = default;

    // Links of the program's own scheme, handed over by the desktop or by a second launch.
    virtual void setOpenURLHandler(std::function<void(const std::string& url)>) = 0;
    // The program lives in the tray and on its shelf: no entry of its own in the task bar.
    virtual void becomeAccessory() = 0;
    // One snapshot of the process environment.
    virtual LaunchEnvironment::Environment environment() = 0;
    virtual Date now() = 0;

    virtual std::unique_ptr<ShelfPanel> makeShelfPanel(int64_t cardCount) = 0;
    // The first-run window, off the screen until the delegate shows it.
    virtual std::unique_ptr<OnboardingPanel> makeOnboardingPanel() = 0;
    virtual kit::UserDefaults& defaults() = 0;
    virtual kit::ScreenService& screens() = 0;
    // The display link of the shelf window's content view.
    virtual std::unique_ptr<kit::DisplayLink> makeDisplayLink(ShelfPanel&) = 0;
    // Layers' animations are brought forward about `fps` times a second (0: at every refresh): the
    // frame clock's rate, so that a moment's motion does not draw the shelf more often than the rest
    // of it moves, and lands in the same refreshes as the clock's steps.
    virtual void setAnimationFrameRate(double fps) = 0;
    // Pointer movements over other programs; none when the desktop cannot report them.
    virtual kit::GlobalEventMonitor* globalEventMonitor() = 0;
    virtual std::unique_ptr<kit::StatusItem> makeStatusItem() = 0;
    virtual kit::SignalEvents& signals() = 0;
    // The desktop's notifications; none when it has no notification service.
    virtual kit::UserNotificationCenter* notificationCenter() = 0;
    // The owner's idle time and the application in front; none when the desktop cannot tell.
    virtual kit::DesktopActivity* desktopActivity() = 0;

    // Modal questions to the owner; showing one brings the program to the front.
    virtual kit::AlertPresenter& alerts() = 0;
    // Starts this program afresh as a process of its own with exactly `environment`, after giving up
    // whatever would make the new process hand itself over to this one; an error text when it could
    // not be started. The caller ends the run right after.
    [[nodiscard]] virtual std::expected<void, std::string> relaunch(const LaunchEnvironment::Environment&)
        = 0;

    // Ends the run; the program then saves what it keeps.
    virtual void terminate() = 0;

    // The program's log lines (standard output).
    virtual core::LogSink log() = 0;
    // Error lines (standard error).
    virtual core::LogSink errors() = 0;
    // What the delegate was asked to do by features that arrive later (the owner's activity, the
    // owner-away state on the shelf), one call a line; the desktop drops them.
    virtual void later(std::string call) = 0;
};

} // namespace vidar
