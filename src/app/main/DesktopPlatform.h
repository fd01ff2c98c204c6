#pragma once

#include "app/AppPlatform.h"
#include "kit/gtk/FileUserDefaults.h"
#include "kit/gtk/FreedesktopNotificationCenter.h"
#include "kit/gtk/GtkAlertPresenter.h"
#include "kit/gtk/X11DesktopActivity.h"
#include "kit/gtk/X11GlobalEventMonitor.h"

#include <filesystem>
#include <memory>

namespace kit {
class ApplicationInstance;
class GlibMainQueue;
class GtkDesktop;
class UnixSignalEvents;
} // namespace kit

namespace vidar {

// The application's platform on the desktop: GTK windows on X11, the tray's status item, GLib's
// signals and main loop, the defaults file. Lives for the whole run, beside the desktop and the queue
// it is given.
class DesktopPlatform final : public AppPlatform {
public:
    // `instance` may be none (no session bus); the platform keeps it until a relaunch gives it up.
    DesktopPlatform(kit::GtkDesktop& desktop, kit::GlibMainQueue& queue, kit::UnixSignalEvents& signals,
        std::unique_ptr<kit::ApplicationInstance> instance);
    ~DesktopPlatform() override;

    void setOpenURLHandler(std::function<void(const std::string& url)>) override;
    void becomeAccessory() override;
    LaunchEnvironment::Environment environment() override;
    Date now() override { return systemDate(); }
    std::unique_ptr<ShelfPanel> makeShelfPanel(int64_t cardCount) override;
    std::unique_ptr<OnboardingPanel> makeOnboardingPanel() override;
    kit::UserDefaults& defaults() override { return m_defaults; }
    kit::ScreenService& screens() override;
    std::unique_ptr<kit::DisplayLink> makeDisplayLink(ShelfPanel&) override;
    void setAnimationFrameRate(double fps) override;
    kit::GlobalEventMonitor* globalEventMonitor() override { return m_globalMonitor.get(); }
    std::unique_ptr<kit::StatusItem> makeStatusItem() override;
    kit::SignalEvents& signals() override;
    kit::UserNotificationCenter* notificationCenter() override;
    kit::DesktopActivity* desktopActivity() override { return m_activity.get(); }
    kit::AlertPresenter& alerts() override { return m_alerts; }
    std::expected<void, std::string> relaunch(const LaunchEnvironment::Environment& environment) override;
    void terminate() override;
    core::LogSink log() override { return core::LogSink::standardOutput(); }
    core::LogSink errors() override { return core::LogSink::standardError(); }
    void later(std::string) override { }

private:
    kit::GtkDesktop& m_desktop;
    kit::GlibMainQueue& m_queue;
    kit::UnixSignalEvents& m_signals;
    std::unique_ptr<kit::ApplicationInstance> m_instance;
    kit::GtkAlertPresenter m_alerts;
    kit::FileUserDefaults m_defaults;
    std::unique_ptr<kit::X11GlobalEventMonitor> m_globalMonitor;
    std::unique_ptr<kit::X11DesktopActivity> m_activity;
    // Made on first use: asking the session bus for the service is the delegate's step, not start-up's.
    std::unique_ptr<kit::FreedesktopNotificationCenter> m_notifications;
    bool m_notificationsTried { false };
    // The tray icon's pictures, drawn for this run and removed with it.
    std::filesystem::path m_iconDirectory;
};

} // namespace vidar
