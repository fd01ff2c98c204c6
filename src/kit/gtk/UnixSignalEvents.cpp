/*
 * Turns a Unix signal into a handler call on a queue. watch() builds an object whose GLib source,
 * on the default main context, queues an item for the signal. The object owns the handler and the
 * item refers to it weakly.
 */
#include "kit/gtk/UnixSignalEvents.h"

#include "core/MainQueue.h"
#include "kit/gtk/Handles.h"

#include <glib.h>

#include <csignal>
#include <glib-unix.h>

namespace kit {

namespace {

class UnixSignalWatch final : public SignalWatch {
public:
    UnixSignalWatch(core::MainQueue& queue, int signalNumber, std::function<void()> handler)
        : m_queue(queue)
        , m_handler(std::make_shared<std::function<void()>>(std::move(handler)))
        , m_source(g_unix_signal_source_new(signalNumber))
    {
        g_source_set_callback(m_source.get(), &UnixSignalWatch::noted, this, nullptr);
        g_source_attach(m_source.get(), nullptr);
    }

private:
    static gboolean noted(gpointer self)
    {
        static_cast<UnixSignalWatch*>(self)->post();
        return G_SOURCE_CONTINUE;
    }

    void post()
    {
        // The item may still wait in the queue when the watch goes; then it does nothing.
        m_queue.async([weak = std::weak_ptr(m_handler)] {
            // The locked pointer keeps the function alive through the call, even if the handler
            // destroys its own watch.
            if (auto handler = weak.lock(); handler && *handler)
                (*handler)();
        });
    }

    core::MainQueue& m_queue;
    std::shared_ptr<std::function<void()>> m_handler;
    SourceHandle m_source;
};

} // namespace

std::expected<std::unique_ptr<SignalWatch>, std::string> UnixSignalEvents::watch(
    int signalNumber, std::function<void()> handler)
{
    // g_unix_signal_source_new() accepts just these signals and gives null for others, so SIGQUIT,
    // say, ends in an error before a watch exists.
    switch (signalNumber) {
    case SIGHUP:
    case SIGINT:
    case SIGTERM:
    case SIGUSR1:
    case SIGUSR2:
    case SIGWINCH:
        return std::make_unique<UnixSignalWatch>(m_queue, signalNumber, std::move(handler));
    default:
        return std::unexpected("[signal] сигнал " + std::to_string(signalNumber) + " не отслеживается");
    }
}

} // namespace kit
