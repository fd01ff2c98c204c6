// vidar: the shelf of friends on the X display, one instance per user. A link given as the argument
// goes to the instance already running; quits from the tray's menu, on SIGTERM or on SIGINT, saving the
// owner's history first.
#include "DesktopPlatform.h"
#include "SingleInstance.h"
#include "app/AppDelegate.h"
#include "app/InvitationLinks.h"
#include "core/LogSink.h"
#include "core/MainQueue.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/UnixSignalEvents.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace vidar;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    kit::GlibMainQueue queue;
    core::MainQueue::setMain(&queue);
    // Watched before anything is built: a quit asked for during the launch is kept until the run
    // starts, and the run then ends at once and still writes the history.
    kit::UnixSignalEvents signals(queue);
    auto term = signals.watch(SIGTERM, [&queue] { queue.quit(); });
    auto interrupt = signals.watch(SIGINT, [&queue] { queue.quit(); });

    // The desktop opens the program with a link as its only argument. One that is not UTF-8 cannot
    // travel on the session bus to the running instance: it is dropped here, with a line.
    const auto urls = InvitationLinks::readableLinks(
        std::vector<std::string>(argv + std::min(argc, 1), argv + argc), core::LogSink::standardOutput());
    auto single = claimSingleInstance(urls, core::LogSink::standardError());
    if (single.handedOver)
        return 0;

    auto opened = kit::GtkDesktop::open();
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }
    auto& desktop = **opened;
    desktop.installAsCurrent();

    DesktopPlatform platform(desktop, queue, signals, std::move(single.instance));
    auto delegate = AppDelegate::create(platform);
    delegate->applicationDidFinishLaunching();
    queue.run();
    delegate->applicationWillTerminate();
    return 0;
}
