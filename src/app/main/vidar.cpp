// vidar: the shelf of friends in mock mode on the X display. Quits on SIGTERM or SIGINT, writing the
// owner's history first.
#include "app/LaunchEnvironment.h"
#include "app/OwnerStorage.h"
#include "app/ShelfWindowSizing.h"
#include "kit/Window.h"
#include "kit/gtk/FileUserDefaults.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/TimerDisplayLink.h"
#include "kit/gtk/UnixSignalEvents.h"
#include "mock/MockLifeAdapter.h"
#include "net/BackendConfig.h"
#include "rig/TickLoop.h"
#include "shelf/ScreenPlacement.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfSceneView.h"

#include <csignal>
#include <cstdio>

int main()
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
    auto opened = kit::GtkDesktop::open();
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }
    auto& desktop = **opened;
    desktop.installAsCurrent();

    // One snapshot of the environment serves every reader.
    const auto environment = BackendConfig::processEnvironment();
    const auto launch = LaunchEnvironment::read(environment);
    const int64_t cardCount = launch.cardCount;
    const auto config = BackendConfig::fromEnvironment(environment);
    auto shelf = ShelfPanel::create(
        cardCount,
        [&desktop](const kit::Rect& frame) { return std::make_unique<kit::GtkPanel>(desktop, frame); },
        &desktop.screens());
    OwnerStorage storage(StorageLocations::forLaunch(launch.demo, config), systemDate());
    std::printf("%s\n", storage.profileLine().c_str());
    const auto& profile = storage.profile();
    auto scene = ShelfSceneView::create(cardCount, storage.history(), profile.appearance, profile.name,
        profile.handle, profile.tags, profile.tagline, profile.status, profile.dnd, profile.settings,
        profile.onboarded, profile);
    scene->onSaveAppearance = [](const OwnerAppearance&) { std::printf("[studio] внешность сохранена\n"); };
    scene->onOwnerProfileChanged
        = [&storage](const OwnerProfileData& changed) { storage.ownerProfileChanged(changed); };
    shelf->contentView().addSubview(scene);
    scene->setFrame(shelf->contentView().bounds());
    ShelfWindowSizing sizing(*shelf, *scene);
    scene->onOverlayExtent = [&sizing](const auto& extent) { sizing.applyOverlayPanel(extent); };
    scene->onCompactChanged = [&sizing](bool compact) { sizing.applyCompactPanel(compact, true); };

    kit::FileUserDefaults defaults;
    ScreenPlacement placement(defaults, desktop.screens());
    placement.restore(*shelf);
    shelf->panel().orderFront();

    auto clock = std::make_shared<TickLoop>();
    clock->attach(std::make_unique<kit::TimerDisplayLink>());
    scene->registerIn(clock);
    // A pinned profile holds for the whole run; otherwise hovering the shelf quickens the clock.
    if (launch.pinnedProfile) {
        clock->setProfile(*launch.pinnedProfile);
    } else {
        scene->onHoverChange = [weak = std::weak_ptr(clock)](bool hovering) {
            if (auto clock = weak.lock())
                clock->setProfile(hovering ? TickLoop::Profile::onset : TickLoop::Profile::ambient);
        };
    }

    auto adapter = MockLifeAdapter::create(scene, launch.seedOrRandom());
    if (launch.timescale) {
        adapter->director().setTimescale(*launch.timescale);
        std::printf("%s\n", timescaleLine(*launch.timescale).c_str());
    }
    clock->add(adapter);

    queue.run();
    storage.flushAtQuit();
    return 0;
}
