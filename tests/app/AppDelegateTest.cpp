#include "app/AppDelegate.h"

#include "app/AppPlatform.h"
#include "app/NotificationRelay.h"
#include "app/OwnerMirrorAdapter.h"
#include "app/OwnerStorage.h"
#include "app/StatusItemController.h"
#include "cards/CaptionView.h"
#include "core/CallRecord.h"
#include "kit/CurrentInput.h"
#include "kit/Label.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessDisplayLink.h"
#include "kit/headless/HeadlessInputState.h"
#include "kit/headless/HeadlessNotificationCenter.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessScreens.h"
#include "kit/headless/HeadlessSignalEvents.h"
#include "kit/headless/HeadlessStatusItem.h"
#include "kit/headless/HeadlessUserDefaults.h"
#include "kit/services/DesktopActivity.h"
#include "kit/services/Menu.h"
#include "live/LiveLifeAdapter.h"
#include "mock/MockLifeAdapter.h"
#include "model/OwnerProfileData.h"
#include "model/UserProfileStore.h"
#include "panels/HistoryPanelView.h"
#include "rig/TickLoop.h"
#include "shelf/ShelfGeometry.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfSceneFixture.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>

namespace {

using vidar::AppDelegate;
using Environment = vidar::LaunchEnvironment::Environment;

const kit::Rect kScreen { 0, 0, 1920, 1080 };

// The owner's idle time as the test sets it.
class ScriptedActivity final : public kit::DesktopActivity {
public:
    double idleSeconds() const override { return idle; }
    std::optional<std::string> frontApplicationIdentifier() const override { return std::nullopt; }

    double idle { 0 };
};

// The desktop as headless parts: every request the delegate makes is one line of `calls`, and so is
// every call of a feature that arrives later.
class RecordingPlatform final : public vidar::AppPlatform {
public:
    explicit RecordingPlatform(core::MainQueue& queue)
        : signalEvents(queue)
        , notificationService(queue)
    {
    }

    void setOpenURLHandler(std::function<void(const std::string&)> handler) override
    {
        calls.add("setOpenURLHandler()");
        openURL = std::move(handler);
    }
    void becomeAccessory() override { calls.add("becomeAccessory()"); }
    Environment environment() override
    {
        calls.add("environment()");
        return env;
    }
    vidar::Date now() override { return date; }
    std::unique_ptr<vidar::ShelfPanel> makeShelfPanel(int64_t cardCount) override
    {
        calls.add("makeShelfPanel(" + std::to_string(cardCount) + ")");
        auto shelf = vidar::ShelfPanel::create(
            cardCount,
            [](const kit::Rect& frame) {
                auto panel = std::make_unique<kit::HeadlessPanel>(frame);
                panel->setScreen(kit::Screen {
                    .name = "A", .frame = kScreen, .visibleFrame = kScreen, .displayUUID = std::nullopt });
                return panel;
            },
            &screenService);
        panel = shelf.get();
        return shelf;
    }
    kit::UserDefaults& defaults() override
    {
        calls.add("defaults()");
        return userDefaults;
    }
    kit::ScreenService& screens() override
    {
        calls.add("screens()");
        return screenService;
    }
    std::unique_ptr<kit::DisplayLink> makeDisplayLink(vidar::ShelfPanel& shelf) override
    {
        calls.add(
            std::string("makeDisplayLink(visible: ") + (shelf.panel().isVisible() ? "true" : "false") + ")");
        auto made = std::make_unique<kit::HeadlessDisplayLink>();
        link = made.get();
        return made;
    }
    kit::GlobalEventMonitor* globalEventMonitor() override
    {
        calls.add("globalEventMonitor()");
        return nullptr;
    }
    std::unique_ptr<kit::StatusItem> makeStatusItem() override
    {
        calls.add("makeStatusItem()");
        auto made = std::make_unique<kit::HeadlessStatusItem>();
        statusItem = made.get();
        return made;
    }
    kit::SignalEvents& signals() override
    {
        calls.add("signals()");
        return signalEvents;
    }
    kit::UserNotificationCenter* notificationCenter() override
    {
        calls.add("notificationCenter()");
        return hasNotifications ? &notificationService : nullptr;
    }
    kit::DesktopActivity* desktopActivity() override
    {
        calls.add("desktopActivity()");
        return &activity;
    }
    void terminate() override { calls.add("terminate()"); }
    core::LogSink log() override
    {
        return [this](const std::string& line) { logLines.push_back(line); };
    }
    core::LogSink errors() override
    {
        return [this](const std::string& line) { errorLines.push_back(line); };
    }
    void later(std::string call) override { calls.add(std::move(call)); }

    core::CallRecord calls;
    Environment env;
    vidar::Date date { 800'000'000 };
    std::function<void(const std::string&)> openURL;
    kit::HeadlessScreens screenService { { kit::Screen {
        .name = "A", .frame = kScreen, .visibleFrame = kScreen, .displayUUID = std::nullopt } } };
    kit::HeadlessUserDefaults userDefaults;
    kit::HeadlessSignalEvents signalEvents;
    vidar::ShelfPanel* panel { nullptr };
    kit::HeadlessDisplayLink* link { nullptr };
    kit::HeadlessStatusItem* statusItem { nullptr };
    kit::HeadlessNotificationCenter notificationService;
    bool hasNotifications { true };
    ScriptedActivity activity;
    std::vector<std::string> logLines;
    std::vector<std::string> errorLines;
};

class AppDelegateTest : public test::ShelfSceneTest {
protected:
    AppDelegateTest() { kit::CurrentInput::setSource(&input); }
    ~AppDelegateTest() override
    {
        delegate.reset();
        kit::CurrentInput::setSource(nullptr);
    }

    // A launch with the state directory and a fixed seed, plus `extra`.
    void launch(Environment extra = {})
    {
        platform.env = { { "VIDAR_STATE_DIR", (dir / "state").string() }, { "VIDAR_SEED", "7" } };
        for (auto& [name, value] : extra)
            platform.env[name] = value;
        delegate = AppDelegate::create(platform);
        delegate->applicationDidFinishLaunching();
    }

    void storeProfile(const vidar::OwnerProfileData& profile)
    {
        std::filesystem::create_directories(dir / "state");
        std::ofstream(dir / "state" / "profile.json") << profile.toJson().dump();
    }

    bool logged(const std::string& line) const
    {
        return std::ranges::find(platform.logLines, line) != platform.logLines.end();
    }

    kit::HeadlessInputState input;
    test::TempDir dir { "vidar-delegate" };
    RecordingPlatform platform { time.queue };
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, TheMockLaunchRunsInOrder)
{
    launch({ { "VIDAR_SNAP", (dir / "snaps").string() } });

    EXPECT_EQ(platform.calls.lines(),
        (std::vector<std::string> {
            "setOpenURLHandler()",
            "becomeAccessory()",
            "environment()",
            "makeShelfPanel(5)",
            "notificationCenter()",
            "defaults()",
            "screens()",
            // The mock shelf is on screen before the frame clock exists.
            "makeDisplayLink(visible: true)",
            "globalEventMonitor()",
            "desktopActivity()",
            "makeStatusItem()",
            "signals()",
            "signals()",
            "screens()",
            // No profile yet: the first launch.
            "startOnboarding()",
        }));
    EXPECT_EQ(platform.logLines.front(), "[profile] внешность: дефолт (первый запуск)");
    EXPECT_TRUE(std::ranges::any_of(
        platform.logLines, [](const auto& line) { return line.starts_with("[mock] seed=7 "); }));
    ASSERT_TRUE(delegate->mockLife());
    EXPECT_FALSE(delegate->liveLife());
    EXPECT_TRUE(delegate->hasSnapSource());
    EXPECT_TRUE(delegate->hasReplyDemoSource());
    ASSERT_TRUE(delegate->backendConfig());
    EXPECT_EQ(delegate->backendConfig()->backend, vidar::Backend::mock);

    // The clock runs on the shelf window's link and advances the adapter: the first tick after the
    // clock's first callback fills the cards.
    ASSERT_TRUE(platform.link);
    EXPECT_EQ(delegate->tickLoop()->link(), platform.link);
    EXPECT_TRUE(platform.link->isRunning());
    platform.link->fire(1.0);
    platform.link->fire(1.5);
    EXPECT_FALSE(delegate->scene()->names().front().empty());

    // The status item shows the program's symbol, and its menu quits.
    ASSERT_TRUE(platform.statusItem);
    EXPECT_EQ(platform.statusItem->symbolName(), "person.2");
    EXPECT_TRUE(platform.statusItem->choose({ "Выйти из Vidar" }));
    EXPECT_TRUE(platform.calls.contains("terminate()"));
}

TEST_F(AppDelegateTest, TheLiveLaunchShowsTheEmptyShelfOnlyWhenTheLiveSideIsReady)
{
    launch({ { "VIDAR_BACKEND", "live" }, { "VIDAR_TIMESCALE", "60" } });

    const auto& calls = platform.calls.lines();
    EXPECT_TRUE(platform.calls.contains("makeDisplayLink(visible: false)"));
    // No snapshot signals, no first run of its own, and the time scale is not read.
    EXPECT_EQ(platform.calls.count("signals()"), 0u);
    EXPECT_FALSE(platform.calls.contains("startOnboarding()"));
    EXPECT_FALSE(
        std::ranges::any_of(platform.logLines, [](const auto& line) { return line.starts_with("[mock]"); }));
    EXPECT_EQ(calls.back(), "screens()");
    EXPECT_FALSE(delegate->mockLife());
    ASSERT_TRUE(delegate->liveLife());
    EXPECT_EQ(delegate->scene()->presentSlots(), std::set<int64_t> {});
    EXPECT_FALSE(platform.panel->panel().isVisible());
    EXPECT_FALSE(delegate->liveReady());

    time.queue.drain();
    EXPECT_TRUE(platform.panel->panel().isVisible());
    EXPECT_TRUE(delegate->liveReady());
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
        (std::vector<std::string> { "setSignOutAvailable(true)", "flushPendingInvite()" }));
}

TEST_F(AppDelegateTest, TheFirstRunStartsOnAFirstMockLaunchOrWhenForced)
{
    struct Case {
        const char* name;
        Environment env;
        bool profileStored;
        bool onboarding;
    };
    const Case cases[] = {
        { "mock, no profile file", {}, false, true },
        { "mock, profile stored", {}, true, false },
        { "demo run: no profile place to test", { { "VIDAR_DEMO", "" } }, false, false },
        { "live, no profile file", { { "VIDAR_BACKEND", "live" } }, false, false },
        { "live, forced", { { "VIDAR_BACKEND", "live" }, { "VIDAR_ONBOARDING", "1" } }, true, true },
        { "mock, forced", { { "VIDAR_ONBOARDING", "1" } }, true, true },
        { "a word is not forcing", { { "VIDAR_ONBOARDING", "true" } }, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "state");
        if (c.profileStored)
            storeProfile(vidar::OwnerProfileData::default_());
        platform.calls.clear();
        launch(c.env);
        EXPECT_EQ(platform.calls.count("startOnboarding()"), c.onboarding ? 1u : 0u);
        delegate.reset();
    }
}

TEST_F(AppDelegateTest, AStoredCompactProfileOpensTheCompactWindowAtTheNormalLevel)
{
    auto profile = vidar::OwnerProfileData::default_();
    profile.settings.compact = true;
    profile.settings.alwaysOnTop = false;
    storeProfile(profile);
    launch();

    EXPECT_EQ(platform.panel->window().frame().size, vidar::ShelfGeometry::compactPanelSize(5));
    EXPECT_EQ(platform.panel->panel().level(), kit::WindowLevel::normal);
    EXPECT_EQ(delegate->scene()->frame(), platform.panel->contentView().bounds());
    EXPECT_TRUE(delegate->statusController()->compactOn);
    EXPECT_FALSE(platform.calls.contains("startOnboarding()"));
    EXPECT_EQ(platform.logLines.front(), "[profile] внешность: дефолт (первый запуск)");
}

TEST_F(AppDelegateTest, TheShelfsOwnerCallbacksReachTheStoreTheWindowAndTheLog)
{
    launch();
    auto& scene = *delegate->scene();

    scene.onSaveAppearance(vidar::OwnerAppearance::default_());
    EXPECT_EQ(platform.logLines.back(), "[studio] внешность сохранена");

    auto profile = vidar::OwnerProfileData::default_();
    profile.name = "Вика";
    scene.onOwnerProfileChanged(profile);
    EXPECT_EQ(vidar::UserProfileStore(dir / "state" / "profile.json").data().name, "Вика");

    scene.onAlwaysOnTopChanged(false);
    EXPECT_EQ(platform.panel->panel().level(), kit::WindowLevel::normal);
    scene.onAlwaysOnTopChanged(true);
    EXPECT_EQ(platform.panel->panel().level(), kit::WindowLevel::floating);

    // An overlay 10 points below the shelf grows the window by 14 points downwards, and back.
    const auto plain = platform.panel->window().frame();
    scene.onOverlayExtent(vidar::ShelfSceneView::OverlayExtent { .bottom = -10, .top = 100 });
    EXPECT_EQ(platform.panel->window().frame().size.height, plain.size.height + 14);
    scene.onOverlayExtent(std::nullopt);
    EXPECT_EQ(platform.panel->window().frame(), plain);

    scene.onCompactChanged(true);
    EXPECT_TRUE(delegate->statusController()->compactOn);
}

TEST_F(AppDelegateTest, HoverSwitchesTheFrameProfileUnlessOneIsPinned)
{
    launch();
    auto& clock = *delegate->tickLoop();
    ASSERT_TRUE(delegate->scene()->onHoverChange);
    delegate->scene()->onHoverChange(true);
    EXPECT_EQ(clock.profile(), vidar::TickLoop::Profile::onset);
    delegate->scene()->onHoverChange(false);
    EXPECT_EQ(clock.profile(), vidar::TickLoop::Profile::ambient);

    // Pinned from the menu: hovering leaves the clock alone.
    delegate->statusController()->pinnedProfile = vidar::TickLoop::Profile::frozen;
    clock.setProfile(vidar::TickLoop::Profile::frozen);
    delegate->scene()->onHoverChange(true);
    EXPECT_EQ(clock.profile(), vidar::TickLoop::Profile::frozen);
    delegate.reset();

    launch({ { "VIDAR_PROFILE", "ownerIdle" } });
    EXPECT_EQ(delegate->tickLoop()->profile(), vidar::TickLoop::Profile::ownerIdle);
    EXPECT_FALSE(delegate->scene()->onHoverChange);
}

TEST_F(AppDelegateTest, TheMenuAndTheShelfReachTheMockAndTheStatusItem)
{
    launch({ { "VIDAR_TIMESCALE", "60" } });
    EXPECT_TRUE(logged("[mock] timescale=60.0× (VIDAR_TIMESCALE)"));
    EXPECT_EQ(delegate->mockLife()->director().timescale(), 60);

    delegate->statusController()->onMockTimescale(120);
    EXPECT_EQ(delegate->mockLife()->director().timescale(), 120);

    delegate->scene()->onOwnerNowStatusChanged(vidar::OwnerNowStatus(vidar::OwnerNowElement("gaming")));
    EXPECT_EQ(delegate->statusController()->currentActivityKey, "gaming");
    delegate->scene()->onOwnerNowStatusChanged(std::nullopt);
    EXPECT_EQ(delegate->statusController()->currentActivityKey, std::nullopt);

    delegate->statusController()->onReplayOnboarding();
    EXPECT_EQ(platform.calls.count("startOnboarding()"), 2u);

    // A link handed over by a second launch reaches the delegate.
    ASSERT_TRUE(platform.openURL);
    platform.openURL("vidar://join/Ab3dEf");
    EXPECT_TRUE(platform.calls.contains("handleGetURL(_:)"));
}

TEST_F(AppDelegateTest, TheMenusChoicesReachTheShelfAndTheMock)
{
    launch();
    auto& scene = *delegate->scene();
    auto& tray = *platform.statusItem;
    platform.calls.clear();

    EXPECT_TRUE(tray.choose({ "Статус", "Не беспокоить" }));
    EXPECT_TRUE(scene.ownerDND());
    scene.applyOwnerNowStatus(vidar::OwnerNowStatus { vidar::OwnerNowElement("reading") });
    ASSERT_TRUE(scene.ownerNowStatus());
    EXPECT_TRUE(tray.choose({ "Статус", "Снять статус" }));
    EXPECT_FALSE(scene.ownerNowStatus());
    EXPECT_TRUE(tray.choose({ "Статус", "💼 Working" }));
    EXPECT_TRUE(platform.calls.contains("setOwnerActivity(working)"));
    EXPECT_TRUE(tray.choose({ "Мок-жизнь", "1× (реальное время)" }));
    EXPECT_EQ(delegate->mockLife()->director().timescale(), 1);
    // The simulated friends' day has begun, so one of them is at the computer to send the invitation.
    platform.link->fire(1.0);
    platform.link->fire(1.5);
    EXPECT_TRUE(tray.choose({ "Входящий together-инвайт (debug)" }));
    EXPECT_EQ(scene.laterCalls().countPrefix("receiveTogetherInvite("), 1u);
    EXPECT_TRUE(tray.choose({ "Онбординг заново (debug)" }));
    EXPECT_TRUE(platform.calls.contains("startOnboarding()"));

    // Compact mode switches to the opposite of the owner's setting, and the check mark follows.
    auto& compact = delegate->statusController()->compactItem();
    EXPECT_EQ(compact.state(), kit::MenuItem::State::off);
    EXPECT_TRUE(tray.choose({ "Компактный режим" }));
    EXPECT_TRUE(scene.ownerSettings().compact);
    EXPECT_EQ(compact.state(), kit::MenuItem::State::on);
    EXPECT_TRUE(tray.choose({ "Компактный режим" }));
    EXPECT_FALSE(scene.ownerSettings().compact);
    EXPECT_EQ(compact.state(), kit::MenuItem::State::off);

    // A pinned profile holds against hovering until "Авто" is chosen.
    EXPECT_TRUE(tray.choose({ "Тик-луп (debug)", "Frozen · 12 fps" }));
    scene.onHoverChange(true);
    EXPECT_EQ(delegate->tickLoop()->profile(), vidar::TickLoop::Profile::frozen);
    EXPECT_TRUE(tray.choose({ "Тик-луп (debug)", "Авто (ambient ⇄ hover)" }));
    scene.onHoverChange(true);
    EXPECT_EQ(delegate->tickLoop()->profile(), vidar::TickLoop::Profile::onset);
}

TEST_F(AppDelegateTest, TheStatusChecksAreRefreshedFromTheShelf)
{
    auto profile = vidar::OwnerProfileData::default_();
    profile.dnd = true;
    profile.nowStatus = vidar::OwnerNowStatus(vidar::OwnerNowElement("eating"));
    storeProfile(profile);
    launch();
    auto& status = *delegate->statusController();
    EXPECT_TRUE(status.currentDND);
    EXPECT_EQ(status.currentActivityKey, "eating");

    // Stale marks are brought up to date before the menu shows, so one choice of "Не беспокоить"
    // turns it off.
    status.currentDND = false;
    status.currentActivityKey = "working";
    auto dnd = platform.statusItem->open({ "Статус", "Не беспокоить" });
    ASSERT_TRUE(dnd);
    EXPECT_EQ(dnd->state(), kit::MenuItem::State::on);
    EXPECT_EQ(platform.statusItem->open({ "Статус", "🍽 Eating" })->state(), kit::MenuItem::State::on);
    EXPECT_TRUE(dnd->activate());
    EXPECT_FALSE(delegate->scene()->ownerDND());

    // And whenever the owner's profile changes on the shelf.
    delegate->scene()->setOwnerDND(true);
    status.currentActivityKey.reset();
    status.currentDND = false;
    auto changed = delegate->scene()->ownerProfileData();
    changed.nowStatus = vidar::OwnerNowStatus(vidar::OwnerNowElement("gaming"));
    delegate->scene()->onOwnerProfileChanged(changed);
    EXPECT_EQ(status.currentActivityKey, "gaming");
    EXPECT_TRUE(status.currentDND);
}

TEST_F(AppDelegateTest, SIGUSR1WritesASnapshotOfTheShelfWindow)
{
    launch({ { "VIDAR_SNAP", dir.path().string() } });
    EXPECT_EQ(platform.signalEvents.send(SIGUSR1), 1);
    time.queue.drain();

    const auto expected
        = (dir / ("shelf-" + std::to_string(static_cast<int64_t>(platform.date.unixTime() * 1000)) + ".png"))
              .string();
    ASSERT_FALSE(platform.logLines.empty());
    EXPECT_EQ(platform.logLines.back(), "[snap] " + expected);
    EXPECT_TRUE(std::filesystem::exists(expected));

    EXPECT_EQ(platform.signalEvents.send(SIGUSR2), 1);
    time.queue.drain();
    EXPECT_TRUE(platform.calls.contains("demoScene()"));
}

TEST_F(AppDelegateTest, WithoutASnapshotDirectoryNoSignalIsWatched)
{
    launch();
    EXPECT_FALSE(delegate->hasSnapSource());
    EXPECT_EQ(platform.signalEvents.send(SIGUSR1), 0);
}

TEST_F(AppDelegateTest, OwnerEditsOnTheShelfAreOnDiskBeforeQuitAndSurviveARelaunch)
{
    launch();
    auto& scene = *delegate->scene();
    scene.applyOwnerNowStatus(vidar::OwnerNowStatus { vidar::OwnerNowElement("reading") });
    scene.setSetting(vidar::SettingsView::Toggle::quietHours, true);
    // The last change comes right before quitting, with no time for any delayed save.
    scene.setOwnerDND(true);
    delegate->applicationWillTerminate();

    const auto stored = vidar::UserProfileStore(dir / "state" / "profile.json").data();
    EXPECT_TRUE(stored.dnd);
    EXPECT_TRUE(stored.settings.quietHours);
    ASSERT_TRUE(stored.nowStatus);
    EXPECT_EQ(stored.nowStatus->activity.key, "reading");
    ASSERT_TRUE(stored.nowStatus->availability);
    EXPECT_EQ(stored.nowStatus->availability->key, "do_not_disturb");
    delegate.reset();

    launch();
    EXPECT_TRUE(delegate->scene()->ownerDND());
    EXPECT_EQ(delegate->scene()->ownerNowStatus(), stored.nowStatus);
    EXPECT_EQ(delegate->scene()->studioCaption()->label()->text(), "Ты · не беспокоить");
}

TEST_F(AppDelegateTest, QuittingSavesTheHistoryAtOnceExceptInADemoRun)
{
    launch();
    EXPECT_FALSE(std::filesystem::exists(dir / "state" / "history.json"));
    delegate->applicationWillTerminate();
    EXPECT_TRUE(std::filesystem::exists(dir / "state" / "history.json"));
    delegate.reset();

    std::filesystem::remove_all(dir / "state");
    launch({ { "VIDAR_DEMO", "" } });
    delegate->applicationWillTerminate();
    EXPECT_FALSE(std::filesystem::exists(dir / "state" / "history.json"));
}

} // namespace

namespace {

TEST_F(AppDelegateTest, AFriendsTouchWhileTheShelfIsHiddenBecomesANotificationThatOpensTheHistory)
{
    launch();
    ASSERT_TRUE(delegate->notifications());
    auto scene = delegate->scene();
    // The shelf on screen: nothing is posted.
    scene->receiveReaction(1, "🔥");
    EXPECT_TRUE(platform.notificationService.posted().empty());

    delegate->panel()->panel().orderOut();
    scene->receiveReaction(1, "❤️");
    ASSERT_EQ(platform.notificationService.posted().size(), 1u);
    EXPECT_EQ(platform.notificationService.posted().front().content.body, "❤️");
    EXPECT_EQ(platform.notificationService.authorizationRequests().size(), 1u);

    // A friend request's note opens the history; the shelf comes back to the front first.
    vidar::HistoryEntry request { .kind = vidar::HistoryEntry::Kind::friendRequest("sam") };
    request.id = core::randomUuid();
    request.name = "Сэм";
    delegate->notifications()->entryAdded(request);
    ASSERT_TRUE(platform.notificationService.click(core::uppercaseString(request.id)));
    time.queue.drain();
    EXPECT_TRUE(delegate->panel()->panel().isVisible());
    EXPECT_TRUE(scene->historyPanel->isShown());
}

TEST_F(AppDelegateTest, WithoutANotificationServiceTheShelfReportsNoKnocks)
{
    platform.hasNotifications = false;
    launch();
    EXPECT_FALSE(delegate->notifications());
    EXPECT_FALSE(delegate->scene()->onKnock);
    EXPECT_TRUE(logged("[notify] нет бандла — системные уведомления выключены"));
}

TEST_F(AppDelegateTest, TheOwnerAwayMirrorCollectsTheMockMomentsAndReplaysThemOnReturn)
{
    launch();
    ASSERT_TRUE(delegate->ownerMirror());
    auto mock = delegate->mockLife();
    ASSERT_TRUE(mock);

    platform.activity.idle = 1300;
    platform.link->fire(1.0);
    platform.link->fire(2.5);
    EXPECT_TRUE(delegate->ownerMirror()->ownerAway());
    EXPECT_TRUE(mock->collectingForReprise);
    EXPECT_TRUE(platform.calls.contains("setOwnerAway(true)"));

    // Friends come back to their computers while the owner is away: their returns are collected.
    mock->director().setTimescale(600);
    for (int i = 0; i < 2000 && mock->missedMoments().empty(); ++i)
        mock->advance(0.5);
    ASSERT_FALSE(mock->missedMoments().empty());
    const size_t owed = std::min<size_t>(3, mock->missedMoments().size());
    mock->director().setTimescale(0);

    platform.activity.idle = 5;
    platform.link->fire(4.0);
    EXPECT_FALSE(mock->collectingForReprise);
    EXPECT_TRUE(platform.calls.contains("setOwnerAway(false)"));
    EXPECT_TRUE(mock->missedMoments().empty());
    EXPECT_TRUE(logged("[реприза] доигрываем " + std::to_string(owed) + " момент(а)"));
    time.advance(4);
    const auto waves = std::ranges::count_if(delegate->scene()->history()->entries(),
        [](const auto& e) { return e.kind == vidar::HistoryEntry::Kind::reaction("👋"); });
    EXPECT_EQ(static_cast<size_t>(waves), owed);
}

} // namespace
