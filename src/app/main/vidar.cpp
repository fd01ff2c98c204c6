// vidar: the shelf of friends in mock mode on the X display. Quits on SIGTERM or SIGINT.
#include "app/ShelfWindowSizing.h"
#include "kit/Window.h"
#include "kit/gtk/FileUserDefaults.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/TimerDisplayLink.h"
#include "kit/gtk/UnixSignalEvents.h"
#include "mock/MockLifeAdapter.h"
#include "model/HistoryLog.h"
#include "rig/TickLoop.h"
#include "shelf/ScreenPlacement.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfSceneView.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>

int main()
{
    using namespace vidar;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    kit::GlibMainQueue queue;
    core::MainQueue::setMain(&queue);
    auto opened = kit::GtkDesktop::open();
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }
    auto& desktop = **opened;
    desktop.installAsCurrent();

    constexpr int64_t cardCount = 5;
    auto shelf = ShelfPanel::create(
        cardCount,
        [&desktop](const kit::Rect& frame) { return std::make_unique<kit::GtkPanel>(desktop, frame); },
        &desktop.screens());
    auto history = HistoryLog::create(std::nullopt, systemDate());
    auto scene = ShelfSceneView::create(cardCount, history, OwnerAppearance::default_(), std::nullopt,
        std::nullopt, {}, std::nullopt, std::nullopt, false, AppSettings {}, true, std::nullopt);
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

    uint64_t seed = std::random_device {}();
    if (const char* text = std::getenv("VIDAR_SEED"))
        seed = std::strtoull(text, nullptr, 10);
    auto adapter = MockLifeAdapter::create(scene, seed);
    clock->add(adapter);

    kit::UnixSignalEvents signals(queue);
    auto term = signals.watch(SIGTERM, [&queue] { queue.quit(); });
    auto interrupt = signals.watch(SIGINT, [&queue] { queue.quit(); });
    queue.run();
    history->saveNow();
    return 0;
}
