#include "DesktopPlatform.h"

#include "app/UserDefaultsLocation.h"
#include "kit/gtk/AppIndicatorStatusItem.h"
#include "kit/gtk/ApplicationInstance.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/ProcessRelauncher.h"
#include "kit/gtk/TimerDisplayLink.h"
#include "kit/gtk/UnixSignalEvents.h"
#include "net/BackendConfig.h"
#include "panels/OnboardingPanel.h"
#include "shelf/ShelfPanel.h"

#include <cstdlib>
#include <unistd.h>

namespace vidar {

DesktopPlatform::DesktopPlatform(kit::GtkDesktop& desktop, kit::GlibMainQueue& queue,
    kit::UnixSignalEvents& signals, std::unique_ptr<kit::ApplicationInstance> instance)
    : m_desktop(desktop)
    , m_queue(queue)
    , m_signals(signals)
    , m_instance(std::move(instance))
    // The launch reads the configuration again and says what is wrong with it; here it only places the file.
    , m_defaults(userDefaultsLocation(
          BackendConfig::fromEnvironment(BackendConfig::processEnvironment(), core::LogSink {}),
          kit::FileUserDefaults::standardPath()))
    , m_iconDirectory(std::filesystem::temp_directory_path() / ("vidar-icons-" + std::to_string(::getpid())))
{
    if (const char* display = std::getenv("DISPLAY"))
        m_globalMonitor = std::make_unique<kit::X11GlobalEventMonitor>(display);
    if (desktop.xdisplay()) {
        m_activity = std::make_unique<kit::X11DesktopActivity>(desktop.xdisplay());
        // XWayland, for one, has no such counter: said once, since the owner then never goes away.
        if (!m_activity->measuresIdleTime())
            log()("[app] у X-сервера нет расширения MIT-SCREEN-SAVER: время простоя не измеряется, владелец "
                  "всегда на месте");
    }
}

DesktopPlatform::~DesktopPlatform()
{
    std::error_code error;
    std::filesystem::remove_all(m_iconDirectory, error);
}

void DesktopPlatform::setOpenURLHandler(std::function<void(const std::string& url)> handler)
{
    if (m_instance)
        m_instance->onOpenURL = std::move(handler);
}

kit::UserNotificationCenter* DesktopPlatform::notificationCenter()
{
    if (!m_notificationsTried) {
        m_notificationsTried = true;
        auto made = kit::FreedesktopNotificationCenter::create("Vidar", "org.vidar.Vidar");
        if (made)
            m_notifications = std::move(*made);
        else
            errors()(made.error());
    }
    return m_notifications.get();
}

void DesktopPlatform::becomeAccessory()
{
    // Nothing to switch: the shelf's panel stays off the task bar and the pager by itself, and the
    // program has no other window.
}

LaunchEnvironment::Environment DesktopPlatform::environment()
{
    return BackendConfig::processEnvironment();
}

std::unique_ptr<ShelfPanel> DesktopPlatform::makeShelfPanel(int64_t cardCount)
{
    return ShelfPanel::create(
        cardCount,
        [this](const kit::Rect& frame) { return std::make_unique<kit::GtkPanel>(m_desktop, frame); },
        &m_desktop.screens());
}

std::unique_ptr<OnboardingPanel> DesktopPlatform::makeOnboardingPanel()
{
    return std::make_unique<OnboardingPanel>(
        [this](const kit::Rect& frame) { return std::make_unique<kit::GtkPanel>(m_desktop, frame); },
        &m_desktop.screens());
}

kit::ScreenService& DesktopPlatform::screens()
{
    return m_desktop.screens();
}

std::unique_ptr<kit::DisplayLink> DesktopPlatform::makeDisplayLink(ShelfPanel&)
{
    // A timer rather than the window's frame clock: the simulation and the notifications go on while
    // the shelf is hidden.
    return m_desktop.makeDisplayLink();
}

void DesktopPlatform::setAnimationFrameRate(double fps)
{
    m_desktop.setAnimationFrameRate(fps);
}

std::unique_ptr<kit::StatusItem> DesktopPlatform::makeStatusItem()
{
    return std::make_unique<kit::AppIndicatorStatusItem>("vidar", m_iconDirectory);
}

kit::SignalEvents& DesktopPlatform::signals()
{
    return m_signals;
}

std::expected<void, std::string> DesktopPlatform::relaunch(const LaunchEnvironment::Environment& environment)
{
    // The new process must find no instance on the bus, or it would hand itself over to this one.
    m_instance.reset();
    kit::ProcessRelauncher relauncher;
    return relauncher.relaunch(environment);
}

void DesktopPlatform::terminate()
{
    m_queue.quit();
}

} // namespace vidar
