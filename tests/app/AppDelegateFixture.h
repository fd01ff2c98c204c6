#pragma once

#include "app/AppDelegate.h"
#include "app/AppPlatform.h"
#include "app/NotificationRelay.h"
#include "app/OwnerMirrorAdapter.h"
#include "app/OwnerStorage.h"
#include "app/StatusItemController.h"
#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/PingStripView.h"
#include "core/CallRecord.h"
#include "kit/CurrentInput.h"
#include "kit/Label.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessAlertPresenter.h"
#include "kit/headless/HeadlessDisplayLink.h"
#include "kit/headless/HeadlessInputState.h"
#include "kit/headless/HeadlessNotificationCenter.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessRelauncher.h"
#include "kit/headless/HeadlessScreens.h"
#include "kit/headless/HeadlessSignalEvents.h"
#include "kit/headless/HeadlessStatusItem.h"
#include "kit/headless/HeadlessUserDefaults.h"
#include "kit/services/DesktopActivity.h"
#include "kit/services/Menu.h"
#include "live/LiveLifeAdapter.h"
#include "mock/MockLifeAdapter.h"
#include "model/HeadPresets.h"
#include "model/HistoryLog.h"
#include "model/OwnerProfileData.h"
#include "model/UserProfileStore.h"
#include "net/TokenStore.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/InviteJoinView.h"
#include "panels/InvitePanelView.h"
#include "panels/OnboardingButton.h"
#include "panels/OnboardingPanel.h"
#include "rig/HeadStudioView.h"
#include "rig/TickLoop.h"
#include "shelf/ShelfGeometry.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfSceneFixture.h"
#include "support/TestOutput.h"
#include "support/backend/LoopbackServer.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fstream>

// The application delegate on a recording platform, and the fixture that launches it: shared by the
// delegate tests and the demo-scene tests.
namespace app_delegate_test {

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
    std::unique_ptr<vidar::OnboardingPanel> makeOnboardingPanel() override
    {
        calls.add("makeOnboardingPanel()");
        return std::make_unique<vidar::OnboardingPanel>(
            [this](const kit::Rect& frame) {
                auto made = std::make_unique<kit::HeadlessPanel>(frame);
                onboardingDesktop = made.get();
                return made;
            },
            &screenService);
    }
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
    void setAnimationFrameRate(double fps) override { animationFrameRate = fps; }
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
    kit::AlertPresenter& alerts() override
    {
        calls.add("alerts()");
        return alertPresenter;
    }
    std::expected<void, std::string> relaunch(const Environment& environment) override
    {
        calls.add("relaunch()");
        return relauncher.relaunch(environment);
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
    // The first-run window's panel, once one has been made.
    kit::HeadlessPanel* onboardingDesktop { nullptr };
    kit::HeadlessDisplayLink* link { nullptr };
    // The rate layers' animations were last asked to run at; -1 before any was set.
    double animationFrameRate { -1 };
    kit::HeadlessStatusItem* statusItem { nullptr };
    kit::HeadlessNotificationCenter notificationService;
    bool hasNotifications { true };
    ScriptedActivity activity;
    kit::HeadlessAlertPresenter alertPresenter;
    kit::HeadlessRelauncher relauncher;
    std::vector<std::string> logLines;
    std::vector<std::string> errorLines;
};

class AppDelegateTest : public test::ShelfSceneTest {
protected:
    AppDelegateTest() { kit::CurrentInput::setSource(&input); }
    ~AppDelegateTest() override
    {
        if (delegate && delegate->liveLife()) {
            if (delegate->liveLife()->ws())
                delegate->liveLife()->ws()->stop();
            // A request still in flight holds the live side and resumes on whatever queue is the main one
            // when its answer comes: it must land here, while this test's sinks and the delegate's stores
            // live, not in the next test.
            waitUntil([&] { return delegate->liveLife().use_count() == 1; });
        }
        delegate.reset();
        time.queue.drain();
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
        // Owner-only, as the program makes its state folder.
        std::filesystem::create_directories(dir / "state");
        std::filesystem::permissions(dir / "state", std::filesystem::perms::owner_all);
        std::ofstream(dir / "state" / "profile.json") << profile.toJson().dump();
    }

    bool logged(const std::string& line) const
    {
        return std::ranges::find(platform.logLines, line) != platform.logLines.end();
    }

    // A live launch against the loopback backend, whose one account is onboarded; with `signedIn` the
    // previous run left its session behind.
    void launchLive(bool signedIn, Environment extra = {})
    {
        server = std::make_unique<test::LoopbackServer>();
        owner = server->addAccount("owner@example.com", "secret123");
        if (!ownerOnboarded)
            server->withState([&](test::BackendState& s) { s.user(owner)->onboarded = false; });
        if (signedIn) {
            const auto tokens = server->signIn(owner);
            std::filesystem::create_directories(dir / "state");
            std::filesystem::permissions(dir / "state", std::filesystem::perms::owner_all);
            std::ofstream(dir / "state" / "session.json")
                << vidar::StoredSession { .accessToken = tokens.accessToken,
                       .refreshToken = tokens.refreshToken,
                       .accountId = tokens.accountId,
                       .deviceId = tokens.deviceId }
                       .toJSON();
        }
        extra["VIDAR_BACKEND"] = "live";
        extra["VIDAR_API_BASE"] = server->baseURL();
        launch(std::move(extra));
    }

    // Runs the main queue until `done` holds, also while an answer is still on the server's or the
    // transport's thread.
    bool waitUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (time.queue.runUntil(done, 0.01))
                return true;
        }
        return done();
    }

    // Walks the open first-run window to its end with a name and handle, the start state titled `pick`
    // (none: nothing picked) and `words` typed under "или своими словами".
    void walkFirstRun(const std::string& pick, const std::string& words)
    {
        auto view = delegate->onboardingPanel()->onboarding();
        view->nameField()->setText("Вика");
        view->handleField()->setText("vika");
        while (view->step() < 4)
            view->goNext();
        if (!pick.empty()) {
            auto button = view->button(pick);
            ASSERT_TRUE(button) << pick;
            button->onTap();
        }
        view->customStatusField()->setText(words);
        while (delegate->onboardingPanel())
            view->goNext();
    }

    // Whether the live account has been through the first run.
    bool ownerOnboarded { true };
    kit::HeadlessInputState input;
    test::TempDir dir { "vidar-delegate" };
    std::unique_ptr<test::LoopbackServer> server;
    std::string owner;
    RecordingPlatform platform { time.queue };
    std::shared_ptr<AppDelegate> delegate;
};

} // namespace app_delegate_test
