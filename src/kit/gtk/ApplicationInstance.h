#pragma once

#include "kit/gtk/Handles.h"
#include "kit/services/OpenURLEvents.h"

#include <expected>
#include <memory>
#include <string>
#include <vector>

struct _GApplication;
struct _GFile;

namespace kit {

// The program's one instance on the desktop session, through GApplication on the session bus. The
// first launch registers under the application identifier and stays; a later launch finds it there,
// hands it the URLs it was given (the desktop starts the program with a link as its only argument)
// and is told to exit. The running instance gets them through onOpenURL, on the main thread, one call
// per URL, exactly as the desktop passed them; URLs given to the first launch itself arrive the same
// way, once the main loop runs. Main thread only.
class ApplicationInstance final : public OpenURLEvents {
public:
    enum class Role {
        // This process is the program's instance: keep running.
        primary,
        // Another process is: the URLs went to it, exit now.
        handedOver,
    };
    struct Registration {
        Role role;
        // The instance when primary; none when handed over.
        std::unique_ptr<ApplicationInstance> instance;
    };

    // Without a session bus the process is the instance (there is nobody to hand URLs to). An error
    // text when the identifier is not valid ("org.vidar.Vidar") or the bus refuses it.
    [[nodiscard]] static std::expected<Registration, std::string> registerInstance(
        const std::string& applicationIdentifier, const std::vector<std::string>& urls);
    // Gives the identifier up on the bus, so that a relaunched instance takes it.
    ~ApplicationInstance() override;

    // Whether the instance holds its identifier on a session bus; without one nothing can find it, so
    // a later launch runs as an instance of its own.
    bool isOnSessionBus() const;
    ApplicationInstance(const ApplicationInstance&) = delete;
    ApplicationInstance& operator=(const ApplicationInstance&) = delete;

private:
    explicit ApplicationInstance(GObjectHandle<_GApplication> application);
    static void onOpen(_GApplication*, _GFile** files, int count, const char* hint, void* self);

    GObjectHandle<_GApplication> m_application;
    SignalConnection m_open;
    std::shared_ptr<bool> m_alive { std::make_shared<bool>(true) };
};

} // namespace kit
