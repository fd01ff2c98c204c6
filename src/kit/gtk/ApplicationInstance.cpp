/*
 * Decides whether this process stays as the program's instance or passes its URLs to one already
 * running. registerInstance() registers a GApplication and, when that turns out to be remote,
 * opens the URLs through it and returns no instance; otherwise it builds the instance, whose
 * constructor connects onOpen() to the "open" signal. URLs of later launches arrive through that
 * signal, URLs of this launch through a block on the main queue, and both end in onOpenURL.
 */
#include "kit/gtk/ApplicationInstance.h"

#include "core/MainQueue.h"

#include <gio/gio.h>

namespace kit {

std::expected<ApplicationInstance::Registration, std::string> ApplicationInstance::registerInstance(
    const std::string& applicationIdentifier, const std::vector<std::string>& urls)
{
    if (!g_application_id_is_valid(applicationIdentifier.c_str()))
        return std::unexpected("[app] неверный идентификатор приложения " + applicationIdentifier);
    // The flag declares that the program takes files to open, which g_application_open() and the
    // "open" signal rely on.
    GObjectHandle<GApplication> application(
        g_application_new(applicationIdentifier.c_str(), G_APPLICATION_HANDLES_OPEN));
    GlibError error;
    if (!g_application_register(application.get(), nullptr, error.out()))
        return std::unexpected("[app] не удалось зарегистрироваться на шине: " + error.message());

    if (g_application_get_is_remote(application.get())) {
        if (!urls.empty()) {
            // The handles own the GFile references; the raw array only lends them to the C call.
            std::vector<GObjectHandle<GFile>> files;
            std::vector<GFile*> raw;
            for (const auto& url : urls) {
                files.emplace_back(g_file_new_for_uri(url.c_str()));
                raw.push_back(files.back().get());
            }
            g_application_open(application.get(), raw.data(), static_cast<gint>(raw.size()), "");
        }
        // The hand-over is one message without an answer: it must have left before we exit.
        if (GDBusConnection* connection = g_application_get_dbus_connection(application.get()))
            g_dbus_connection_flush_sync(connection, nullptr, nullptr);
        return Registration { Role::handedOver, nullptr };
    }

    std::unique_ptr<ApplicationInstance> instance(new ApplicationInstance(std::move(application)));
    if (!urls.empty()) {
        // As if handed over by a later launch: once the loop runs and onOpenURL is set.
        core::MainQueue::main().async(
            [alive = std::weak_ptr(instance->m_alive), self = instance.get(), urls] {
                // The weak pointer expires with the instance, so the raw self is read only while
                // the instance still exists.
                if (alive.expired() || !self->onOpenURL)
                    return;
                auto handler = self->onOpenURL;
                for (const auto& url : urls)
                    handler(url);
            });
    }
    return Registration { Role::primary, std::move(instance) };
}

ApplicationInstance::ApplicationInstance(GObjectHandle<GApplication> application)
    : m_application(std::move(application))
{
    // m_open is declared after m_application, so it is destroyed first, while the application is
    // still held.
    m_open = SignalConnection(m_application.get(),
        g_signal_connect(m_application.get(), "open", G_CALLBACK(&ApplicationInstance::onOpen), this));
}

ApplicationInstance::~ApplicationInstance() = default;

bool ApplicationInstance::isOnSessionBus() const
{
    return g_application_get_dbus_connection(m_application.get()) != nullptr;
}

void ApplicationInstance::onOpen(GApplication*, GFile** files, int count, const char*, void* data)
{
    auto* self = static_cast<ApplicationInstance*>(data);
    if (!self->onOpenURL)
        return;
    std::vector<std::string> urls;
    for (int i = 0; i < count; ++i) {
        const GMemory<char> uri(g_file_get_uri(files[i]));
        if (uri)
            urls.emplace_back(uri.get());
    }
    // A handler that replaces onOpenURL while it runs does not destroy the copy being called.
    auto handler = self->onOpenURL;
    for (const auto& url : urls)
        handler(url);
}

} // namespace kit
