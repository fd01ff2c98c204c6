/*
 * Launches the whole application delegate on the recording platform and checks what reaches the
 * shelf, the tray, the log, the state folder and, in live mode, a loopback server. A test usually
 * stores a profile or picks environment variables, launches, acts through the scene, the tray or
 * an opened link, and then reads the effects back. Nothing moves by itself: display link callbacks
 * drive the frame clock, the test's time runs delayed work, and answers posted to the main queue
 * land when it is drained or waited on. A test that launches again keeps the same platform, so its
 * recorded calls, log lines and date carry over unless it resets them.
 */
#include "AppDelegateFixture.h"

namespace app_delegate_test {

// The whole sequence is compared, not just its members, so an added, dropped or reordered platform
// request fails here. Reading the date, taking the log sinks and setting the animation rate leave
// no line in the record, which is why they do not appear in the list.
TEST_F(AppDelegateTest, TheMockLaunchRunsInOrder)
{
    // The snapshot directory makes the launch watch signals. The two "signals()" lines below
    // belong to this setting, and so do the snapshot and reply demo sources checked further down.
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
            "makeOnboardingPanel()",
        }));
    // No profile yet: the first launch opens the first-run window, centred on the screen and holding
    // the keyboard, at its welcome; the shelf waits off the screen.
    ASSERT_TRUE(delegate->onboardingPanel());
    EXPECT_TRUE(delegate->onboardingPanel()->isVisible());
    ASSERT_TRUE(platform.onboardingDesktop);
    // Centred on the 1920 by 1080 screen: (1920 - 560) / 2 = 680 across and (1080 - 700) / 2 = 190
    // up.
    EXPECT_EQ(platform.onboardingDesktop->frame(), (kit::Rect { 680, 190, 560, 700 }));
    EXPECT_EQ(platform.onboardingDesktop->level(), kit::WindowLevel::modalPanel);
    EXPECT_TRUE(platform.onboardingDesktop->isKey());
    EXPECT_EQ(delegate->onboardingPanel()->onboarding()->step(), 0);
    EXPECT_FALSE(platform.panel->panel().isVisible());
    // The profile line has to be the very first one logged: the look is settled before the
    // simulation announces its seed. The seed of 7 in the other line comes from the fixture's
    // environment.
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
    EXPECT_FALSE(delegate->scene()->slots().front().name.empty());

    // The status item shows the program's symbol, and its menu quits.
    ASSERT_TRUE(platform.statusItem);
    EXPECT_EQ(platform.statusItem->symbolName(), "person.2");
    // The platform only records the request to terminate, so the delegate is still alive after
    // this choice and is taken down by the fixture.
    EXPECT_TRUE(platform.statusItem->choose({ "Выйти из Vidar" }));
    EXPECT_TRUE(platform.calls.contains("terminate()"));
}

TEST_F(AppDelegateTest, TheLiveLaunchShowsTheEmptyShelfOnlyWhenTheLiveSideIsReady)
{
    // The session file is written before the launch, so this run restores it and needs no sign-in
    // window. The time scale is passed on purpose: it would produce a "[mock]" line in mock mode,
    // and the check below shows that none appears.
    launchLive(true, { { "VIDAR_TIMESCALE", "60" } });

    const auto& calls = platform.calls.lines();
    EXPECT_TRUE(platform.calls.contains("makeDisplayLink(visible: false)"));
    // No snapshot signals, no first run of its own, and the time scale is not read.
    EXPECT_EQ(platform.calls.count("signals()"), 0u);
    EXPECT_FALSE(delegate->onboardingPanel());
    EXPECT_FALSE(
        std::ranges::any_of(platform.logLines, [](const auto& line) { return line.starts_with("[mock]"); }));
    // The mock launch asks for the first-run window right after this last "screens()". Here
    // nothing follows it.
    EXPECT_EQ(calls.back(), "screens()");
    EXPECT_FALSE(delegate->mockLife());
    ASSERT_TRUE(delegate->liveLife());
    // The main queue has not run since the launch returned, so no server answer can have landed
    // yet. These checks therefore see the waiting state on each run: no cards, a hidden window and
    // a live side that is not ready.
    EXPECT_EQ(delegate->scene()->presentSlots(), std::set<int64_t> {});
    EXPECT_FALSE(platform.panel->panel().isVisible());
    EXPECT_FALSE(delegate->liveReady());

    // The restored session's profile comes from the server, and the live side says it is ready.
    ASSERT_TRUE(waitUntil([&] { return delegate->liveReady(); }));
    EXPECT_TRUE(platform.panel->panel().isVisible());
    EXPECT_TRUE(logged("[live] сессия восстановлена из стора: accountId=" + owner));
    EXPECT_TRUE(delegate->liveLife()->transportStarted());
    // The shelf view's own actions reach the live side from now on: a search goes to the server, and a
    // profile change is saved and sent after its debounce.
    delegate->scene()->onQueryFriends("ми");
    ASSERT_TRUE(waitUntil([&] { return !server->requests("GET", "/v1/users/search").empty(); }));
    auto changed = delegate->scene()->ownerProfileData();
    changed.tagline = "пишу отчёт";
    delegate->scene()->onOwnerProfileChanged(changed);
    // Read from the file by a separate store before the test's time moves. The local save happens
    // inside the callback, and only the request to the server waits for the 0.4 seconds advanced
    // next.
    EXPECT_EQ(vidar::UserProfileStore(dir / "state" / "profile.json").data().tagline, "пишу отчёт");
    time.queue.advance(0.4);
    ASSERT_TRUE(waitUntil([&] { return !server->requests("PATCH", "/v1/me").empty(); }));
    // Ready: the tray offers the sign-out.
    EXPECT_FALSE(delegate->statusController()->signOutItem().isHidden());
    EXPECT_TRUE(delegate->statusController()->onSignOut);
}

TEST_F(AppDelegateTest, TheFirstRunStartsOnAFirstMockLaunchOrWhenForced)
{
    // One row is one launch: what the environment adds, whether profile.json is there beforehand,
    // and whether the first-run window must be open when the launch returns.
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
        // An earlier row may have left a profile behind, and the rows without a profile file are
        // about its absence. The folder is emptied before the profile is stored, never after.
        std::filesystem::remove_all(dir / "state");
        if (c.profileStored)
            storeProfile(vidar::OwnerProfileData::default_());
        platform.calls.clear();
        launch(c.env);
        EXPECT_EQ(delegate->onboardingPanel() != nullptr, c.onboarding);
        // launch() creates the new delegate before its assignment lets go of the old one.
        // Resetting here keeps two delegates from sharing the platform and the state folder, and
        // keeps the old one from outliving the folder that the next row removes.
        delegate.reset();
    }
}

TEST_F(AppDelegateTest, AStoredCompactProfileOpensTheCompactWindowAtTheNormalLevel)
{
    // Both settings differ from what the other tests see after a plain launch, where the window is
    // full size. That way the compact size and the normal level below can only come from the
    // stored file.
    auto profile = vidar::OwnerProfileData::default_();
    profile.settings.compact = true;
    profile.settings.alwaysOnTop = false;
    storeProfile(profile);
    launch();

    // The 5 is the card count the delegate passes to makeShelfPanel, so the expected size is that
    // of the same shelf in its compact form.
    EXPECT_EQ(platform.panel->window().frame().size, vidar::ShelfGeometry::compactPanelSize(5));
    EXPECT_EQ(platform.panel->panel().level(), kit::WindowLevel::normal);
    EXPECT_EQ(delegate->scene()->frame(), platform.panel->contentView().bounds());
    EXPECT_TRUE(delegate->statusController()->compactOn);
    EXPECT_FALSE(delegate->onboardingPanel());
    // The look is the default one, but it came from the file: this is no first launch.
    EXPECT_EQ(platform.logLines.front(), "[profile] внешность: загружена с диска");
}

TEST_F(AppDelegateTest, TheShelfsOwnerCallbacksReachTheStoreTheWindowAndTheLog)
{
    launch();
    auto& scene = *delegate->scene();

    // The studio's line waits for the profile report that saves the look.
    const size_t before = platform.logLines.size();
    scene.onSaveAppearance(vidar::OwnerAppearance::default_());
    EXPECT_EQ(platform.logLines.size(), before);
    auto profile = vidar::OwnerProfileData::default_();
    profile.name = "Вика";
    scene.onOwnerProfileChanged(profile);
    EXPECT_EQ(platform.logLines.back(), "[studio] внешность сохранена");
    EXPECT_EQ(vidar::UserProfileStore(dir / "state" / "profile.json").data().name, "Вика");
    // A profile report of its own says nothing of the studio.
    scene.onOwnerProfileChanged(profile);
    // Three callbacks, one line. Saving the look logs nothing, the first profile report logs the
    // studio's line, and the second report finds nothing left to announce.
    EXPECT_EQ(platform.logLines.size(), before + 1);

    scene.onAlwaysOnTopChanged(false);
    EXPECT_EQ(platform.panel->panel().level(), kit::WindowLevel::normal);
    scene.onAlwaysOnTopChanged(true);
    EXPECT_EQ(platform.panel->panel().level(), kit::WindowLevel::floating);

    // An overlay 10 points below the shelf grows the window by 14 points downwards, and back.
    const auto plain = platform.panel->window().frame();
    scene.onOverlayExtent(vidar::ShelfSceneView::OverlayExtent { .bottom = -10, .top = 100 });
    EXPECT_EQ(platform.panel->window().frame().size.height, plain.size.height + 14);
    scene.onOverlayExtent(std::nullopt);
    // The whole frame is compared, not just the height, so the origin must return to where it was
    // as well.
    EXPECT_EQ(platform.panel->window().frame(), plain);

    scene.onCompactChanged(true);
    EXPECT_TRUE(delegate->statusController()->compactOn);
}

TEST_F(AppDelegateTest, TheStudioSaysTheLookWasSavedOnlyWhenItWas)
{
    // `blocked` decides whether the profile can be written at all, and with it which of the two
    // log lines is right. Each round starts from an empty state folder.
    struct Case {
        const char* name;
        bool blocked;
    };
    for (const auto& c : { Case { "saved", false }, Case { "profile.json is a folder", true } }) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "state");
        launch();
        auto& scene = *delegate->scene();
        const auto path = dir / "state" / "profile.json";
        // A non-empty folder in the place of profile.json makes the save fail without touching
        // permissions. It is put there after the launch, so the launch itself still finds no
        // profile, just as in the other round.
        if (c.blocked)
            std::filesystem::create_directories(path / "inside");
        const size_t before = platform.logLines.size();
        scene.openStudio(vidar::StudioMode::identity, false);
        auto look = scene.people()->owner().appearance;
        // The look has to differ from the one the owner already wears. Otherwise reading it back
        // from disk could not tell a saved look from the old one.
        look.hairStyle += 1;
        scene.panels().headStudio->onSave(look);
        // Only the lines logged since the studio was opened are compared, and their number counts
        // too. A failed save must give its error alone, with no success line beside it.
        const std::vector<std::string> lines(platform.logLines.begin() + before, platform.logLines.end());
        if (c.blocked) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_TRUE(lines[0].starts_with("[profile] не удалось сохранить " + path.string() + ": "))
                << lines[0];
        } else {
            EXPECT_EQ(lines, std::vector<std::string> { "[studio] внешность сохранена" });
            EXPECT_EQ(vidar::UserProfileStore(path).appearance(), look);
        }
        delegate.reset();
    }
}

TEST_F(AppDelegateTest, HoverSwitchesTheFrameProfileUnlessOneIsPinned)
{
    // The layers' animations keep the clock's pace all along.
    launch();
    auto& clock = *delegate->tickLoop();
    // The platform starts this value at -1, so 24 shows that the launch itself set the rate for
    // the ambient profile, before any hovering.
    EXPECT_EQ(platform.animationFrameRate, 24);
    ASSERT_TRUE(delegate->scene()->onHoverChange);
    delegate->scene()->onHoverChange(true);
    EXPECT_EQ(clock.profile(), vidar::TickLoop::Profile::onset);
    EXPECT_EQ(platform.animationFrameRate, 60);
    delegate->scene()->onHoverChange(false);
    EXPECT_EQ(clock.profile(), vidar::TickLoop::Profile::ambient);
    EXPECT_EQ(platform.animationFrameRate, 24);

    // Pinned from the menu: hovering leaves the clock alone.
    delegate->statusController()->pinnedProfile = vidar::TickLoop::Profile::frozen;
    // The pin and the clock's profile are set separately here, as the pin does not move the clock
    // in this test. With the pin in place the hover callback below must leave the profile alone,
    // and the rate stays at 12 instead of going to 60.
    clock.setProfile(vidar::TickLoop::Profile::frozen);
    delegate->scene()->onHoverChange(true);
    EXPECT_EQ(clock.profile(), vidar::TickLoop::Profile::frozen);
    EXPECT_EQ(platform.animationFrameRate, 12);
    // The compact clock stands still; the strip's animations are left every refresh.
    clock.setProfile(vidar::TickLoop::Profile::compact);
    EXPECT_EQ(platform.animationFrameRate, 0);
    delegate.reset();

    launch({ { "VIDAR_PROFILE", "ownerIdle" } });
    EXPECT_EQ(delegate->tickLoop()->profile(), vidar::TickLoop::Profile::ownerIdle);
    // A profile given in the environment works differently from one pinned in the menu: the shelf
    // gets no hover callback at all, so there is nothing that could ask about a pin.
    EXPECT_FALSE(delegate->scene()->onHoverChange);
    EXPECT_EQ(platform.animationFrameRate, 3);
}

TEST_F(AppDelegateTest, TheMenuAndTheShelfReachTheMockAndTheStatusItem)
{
    launch({ { "VIDAR_TIMESCALE", "60" } });
    EXPECT_TRUE(logged("[mock] timescale=60.0× (VIDAR_TIMESCALE)"));
    EXPECT_EQ(delegate->mockLife()->director().timescale(), 60);

    delegate->statusController()->onMockTimescale(120);
    EXPECT_EQ(delegate->mockLife()->director().timescale(), 120);

    // The tray keeps a key of its own for its check mark. A status change on the shelf has to be
    // copied there, and taking the status off has to clear the key instead of leaving the last one
    // checked.
    delegate->scene()->onOwnerNowStatusChanged(vidar::OwnerNowStatus(vidar::OwnerNowElement("gaming")));
    EXPECT_EQ(delegate->statusController()->currentActivityKey, "gaming");
    delegate->scene()->onOwnerNowStatusChanged(std::nullopt);
    EXPECT_EQ(delegate->statusController()->currentActivityKey, std::nullopt);

    // The first run is open already (no profile yet): a replay leaves it as it is.
    auto* open = delegate->onboardingPanel();
    ASSERT_TRUE(open);
    delegate->statusController()->onReplayOnboarding();
    // The same pointer means the window was left alone. A rebuilt window would lose whatever the
    // owner had already entered.
    EXPECT_EQ(delegate->onboardingPanel(), open);

    // A link handed over by a second launch reaches the delegate; the mock mode only keeps its code.
    ASSERT_TRUE(platform.openURL);
    platform.openURL("vidar://join/Ab3dEf");
    EXPECT_TRUE(logged("[invite] ссылка: vidar://join/***"));
    // The code stays pending because no profile was stored and the first-run window is still open.
    // With a profile stored, the same link ends up on the join card and the pending code is
    // cleared, as AMockLinkShowsTheJoinCardAndOnlyThePressJoins shows.
    EXPECT_EQ(delegate->pendingInviteCode(), "Ab3dEf");
}

TEST_F(AppDelegateTest, TheTimeScaleMenuChecksThePaceTheSimulationRunsAt)
{
    // One row is one launch. `timescale` is the value of VIDAR_TIMESCALE, and without a value the
    // variable is not set at all, so the simulation runs at its own pace.
    struct Case {
        const char* name;
        std::optional<std::string> timescale;
        // The item checked when the submenu opens; none when no item names the pace.
        std::optional<std::string> checked;
    };
    const Case cases[] = {
        { "the simulation's own pace", std::nullopt, "10×" },
        { "a minute a second", "60", "60× (минута в секунду)" },
        { "real time", "1", "1× (реальное время)" },
        { "a pace the menu does not offer", "2.5", std::nullopt },
    };
    // All three items are looked at for each pace, so a check mark left on a second item is caught
    // as well as a missing one.
    const std::string titles[] = { "1× (реальное время)", "10×", "60× (минута в секунду)" };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.reset();
        Environment extra;
        if (c.timescale)
            extra["VIDAR_TIMESCALE"] = *c.timescale;
        launch(extra);
        for (const auto& title : titles) {
            SCOPED_TRACE(title);
            auto item = platform.statusItem->open({ "Мок-жизнь", title });
            ASSERT_TRUE(item);
            // An empty `checked` equals none of the titles, so in the 2.5 row each of the three
            // items must be off. In the row with 60, the third is on and the other two are off.
            EXPECT_EQ(
                item->state(), title == c.checked ? kit::MenuItem::State::on : kit::MenuItem::State::off);
        }
    }
}

TEST_F(AppDelegateTest, TheMenusChoicesReachTheShelfAndTheMock)
{
    launch();
    auto& scene = *delegate->scene();
    auto& tray = *platform.statusItem;
    platform.calls.clear();

    EXPECT_TRUE(tray.choose({ "Статус", "Не беспокоить" }));
    EXPECT_TRUE(scene.people()->owner().dnd);
    // A status is put on the shelf first, so that taking it off from the menu has something to
    // remove. Without it the check after the choice would pass on an empty status.
    scene.applyOwnerNowStatus(vidar::OwnerNowStatus { vidar::OwnerNowElement("reading") });
    ASSERT_TRUE(scene.ownerNowStatus());
    EXPECT_TRUE(tray.choose({ "Статус", "Снять статус" }));
    EXPECT_FALSE(scene.ownerNowStatus());
    EXPECT_TRUE(tray.choose({ "Статус", "💼 Working" }));
    ASSERT_TRUE(scene.ownerNowStatus());
    EXPECT_EQ((*scene.ownerNowStatus())[vidar::NowElementKind::activity]->key, "working");
    // The tray's quick activities follow the shelf's recent ones, the current one first.
    std::vector<std::string> recent;
    for (const auto& preset : scene.people()->recentActivities())
        recent.push_back(preset.key);
    EXPECT_EQ(delegate->statusController()->recentActivityKeys, recent);
    EXPECT_TRUE(tray.choose({ "Мок-жизнь", "1× (реальное время)" }));
    EXPECT_EQ(delegate->mockLife()->director().timescale(), 1);
    // The simulated friends' day has begun, so one of them is at the computer to send the invitation.
    platform.link->fire(1.0);
    platform.link->fire(1.5);
    // The simulation may have seated friends together on the card meanwhile; they do not invite.
    scene.endTogether();
    EXPECT_TRUE(tray.choose({ "Входящий together-инвайт (debug)" }));
    // The invitation waits for the owner's answer in the history.
    EXPECT_EQ(std::ranges::count_if(scene.history()->entries(),
                  [](const vidar::HistoryEntry& e) {
                      return e.kind.is<vidar::HistoryEntry::Kind::TogetherInvite>();
                  }),
        1);
    EXPECT_TRUE(tray.choose({ "Онбординг заново (debug)" }));
    EXPECT_TRUE(delegate->onboardingPanel());

    // Compact mode switches to the opposite of the owner's setting, and the check mark follows.
    auto& compact = delegate->statusController()->compactItem();
    EXPECT_EQ(compact.state(), kit::MenuItem::State::off);
    EXPECT_TRUE(tray.choose({ "Компактный режим" }));
    EXPECT_TRUE(scene.people()->owner().settings.compact);
    EXPECT_EQ(compact.state(), kit::MenuItem::State::on);
    EXPECT_TRUE(tray.choose({ "Компактный режим" }));
    EXPECT_FALSE(scene.people()->owner().settings.compact);
    EXPECT_EQ(compact.state(), kit::MenuItem::State::off);

    // A pinned profile holds against hovering until "Авто" is chosen.
    EXPECT_TRUE(tray.choose({ "Тик-луп (debug)", "Frozen · 12 fps" }));
    // Calling the hover callback directly stands for the pointer coming over the shelf. While
    // "Frozen" is chosen the profile must not change. After "Авто" the same call moves the clock
    // to the onset profile again.
    scene.onHoverChange(true);
    EXPECT_EQ(delegate->tickLoop()->profile(), vidar::TickLoop::Profile::frozen);
    EXPECT_TRUE(tray.choose({ "Тик-луп (debug)", "Авто (ambient ⇄ hover)" }));
    scene.onHoverChange(true);
    EXPECT_EQ(delegate->tickLoop()->profile(), vidar::TickLoop::Profile::onset);
}

TEST_F(AppDelegateTest, TheCompactSwitchResizesTheWindowOnTheFrameClock)
{
    launch();
    auto& window = platform.panel->window();
    // This is a copy, whereas `window` is a reference that follows the real one. The later
    // comparisons need the size from before the first switch.
    const kit::Rect full = window.frame();
    const kit::Size compact = vidar::ShelfGeometry::compactPanelSize(5);
    // The first callback gives the clock its starting time. The lambda below keeps `t` by
    // reference, so a second call goes on from where the first stopped and the timestamps never
    // run backwards.
    double t = 1.0;
    platform.link->fire(t);
    // Ticks at the ambient 24 frames a second for `seconds`; the sizes the window passed through.
    auto tick = [&](double seconds) {
        // A set keeps each width once, however many callbacks leave the window as it is. The link
        // fires 60 times a second while the clock ticks at 24, so repeats are expected, and
        // counting them as steps would make a jump look like a movement.
        std::set<double> widths;
        // The end is fixed on entry, while `t` grows by a sixtieth of a second each round. One
        // second therefore means about 60 callbacks.
        for (double end = t + seconds; t < end;) {
            t += 1.0 / 60;
            platform.link->fire(t);
            widths.insert(window.frame().width());
        }
        return widths;
    };

    ASSERT_TRUE(platform.statusItem->choose({ "Компактный режим" }));
    // The choice itself must not move the window. The size changes only as the frame clock ticks,
    // so before the first callback the frame is still the full one.
    EXPECT_EQ(window.frame(), full);
    const auto shrinking = tick(1);
    // The origin is that of the full window, so the shelf shrinks towards its own origin and does
    // not drift. One second of ticks has to be enough to reach the exact compact size.
    EXPECT_EQ(window.frame(), (kit::Rect { full.origin, compact }));
    // Several sizes between the two on the way.
    EXPECT_GT(std::ranges::count_if(
                  shrinking, [&](double width) { return width > compact.width && width < full.width(); }),
        3);
    EXPECT_EQ(delegate->scene()->frame(), platform.panel->contentView().bounds());

    ASSERT_TRUE(platform.statusItem->choose({ "Компактный режим" }));
    EXPECT_EQ(window.frame().size, compact);
    tick(1);
    EXPECT_EQ(window.frame(), full);
    EXPECT_EQ(delegate->scene()->frame(), platform.panel->contentView().bounds());
}

TEST_F(AppDelegateTest, TheStatusChecksAreRefreshedFromTheShelf)
{
    auto profile = vidar::OwnerProfileData::default_();
    profile.dnd = true;
    profile.nowStatus = vidar::OwnerNowStatus(vidar::OwnerNowElement("eating"));
    storeProfile(profile);
    launch();
    // A reference to the tray's controller: the test falsifies its marks through it further down
    // and then watches the delegate correct them.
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
    // The item asks for the opposite of what the tray believes. Refreshed to on, it turns the
    // setting off in one go. With the stale off mark it would ask for on, and the owner would stay
    // in do-not-disturb.
    EXPECT_TRUE(dnd->activate());
    EXPECT_FALSE(delegate->scene()->people()->owner().dnd);

    // And whenever the owner's profile changes on the shelf.
    delegate->scene()->setOwnerDND(true);
    // The tray's marks are spoiled by hand once more, after the shelf was put in do-not-disturb.
    // What the checks find below can then only have been written by the profile report.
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
    // With a profile stored there is no first-run window, so the snapshot is of the shelf.
    // WhileTheFirstRunIsUpASnapshotIsOfItsWindow covers the other case.
    storeProfile(vidar::OwnerProfileData::default_());
    launch({ { "VIDAR_SNAP", dir.path().string() } });
    // The result is how many watchers got the signal: 1 here, and 0 in the next test, where no
    // directory is set. The picture is written once the main queue runs, hence the drain that
    // follows.
    EXPECT_EQ(platform.signalEvents.send(SIGUSR1), 1);
    time.queue.drain();

    // The name is built from the platform's date in milliseconds. That date stands still unless a
    // test moves it, so the exact path can be worked out here in advance.
    const auto expected
        = (dir / ("shelf-" + std::to_string(static_cast<int64_t>(platform.date.unixTime() * 1000)) + ".png"))
              .string();
    ASSERT_FALSE(platform.logLines.empty());
    EXPECT_EQ(platform.logLines.back(), "[snap] " + expected);
    EXPECT_TRUE(std::filesystem::exists(expected));

    EXPECT_EQ(platform.signalEvents.send(SIGUSR2), 1);
    time.queue.drain();
    // Without VIDAR_DEMO the scene is a heart on the first card.
    const auto& entries = delegate->scene()->history()->entries();
    EXPECT_TRUE(std::ranges::any_of(entries, [](const vidar::HistoryEntry& entry) {
        return entry.friendIndex == 0 && entry.kind == vidar::HistoryEntry::Kind::reaction("❤️");
    }));
}

TEST_F(AppDelegateTest, WithoutASnapshotDirectoryNoSignalIsWatched)
{
    launch();
    EXPECT_FALSE(delegate->hasSnapSource());
    // Nobody is watching, so the headless signal reaches no handler. The fixture's other launches
    // rely on this too: they set no directory and take no snapshots.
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

    // A separate store reads the file itself, so the values must really be on disk and not just in
    // the delegate's memory.
    const auto stored = vidar::UserProfileStore(dir / "state" / "profile.json").data();
    EXPECT_TRUE(stored.dnd);
    EXPECT_TRUE(stored.settings.quietHours);
    ASSERT_TRUE(stored.nowStatus);
    EXPECT_EQ(stored.nowStatus->activity.key, "reading");
    ASSERT_TRUE(stored.nowStatus->availability);
    // Do-not-disturb does not replace the status. It joins it as the availability, beside the
    // activity "reading" that was set earlier, so both survive in one stored status.
    EXPECT_EQ(stored.nowStatus->availability->key, "do_not_disturb");
    delegate.reset();

    launch();
    EXPECT_TRUE(delegate->scene()->people()->owner().dnd);
    EXPECT_EQ(delegate->scene()->ownerNowStatus(), stored.nowStatus);
    // The restored status holds an activity and an availability, and the caption shows
    // do-not-disturb in place of the reading.
    EXPECT_EQ(delegate->scene()->studioCaption()->label()->text(), "Ты · не беспокоить");
}

TEST_F(AppDelegateTest, QuittingInTheMiddleOfARoomFinishesItsHistoryEntry)
{
    // A stored profile keeps the first-run window out of the way, so that the rooms are opened on
    // a shelf that is already in use.
    storeProfile(vidar::OwnerProfileData::default_());
    using Room = vidar::HistoryEntry::Kind::Room;
    // The rooms of history.json as the next start reads them.
    auto storedRooms = [&] {
        const auto stored = vidar::HistoryLog::create(
            dir / "state" / "history.json", platform.date, [this] { return platform.date; },
            core::LogSink {});
        std::vector<Room> rooms;
        for (const auto& entry : stored->entries()) {
            if (const auto* room = entry.kind.as<Room>())
                rooms.push_back(*room);
        }
        return rooms;
    };
    // Moves only the date that the platform reports. Neither the queue nor the frame clock
    // advances, so a room grows longer without any timer firing in between.
    auto later
        = [&](double seconds) { platform.date = vidar::Date { platform.date.sinceReferenceDate + seconds }; };

    // Alone in a room for 16 s: an empty room under a minute leaves no trace.
    launch();
    delegate->scene()->createRoom(vidar::TogetherActivity::work, "первая", {}, false);
    later(16);
    delegate->applicationWillTerminate();
    EXPECT_TRUE(storedRooms().empty());
    delegate.reset();

    // With a guest, the entry keeps who came and its whole minutes.
    launch();
    delegate->scene()->createRoom(vidar::TogetherActivity::work, "первая", { 1 }, false);
    // Being on the guest list given to createRoom and arriving are two steps. This call reports
    // the arrival, and with it the room counts as having had company.
    delegate->scene()->roomGuestJoined(1);
    later(70);
    delegate->applicationWillTerminate();
    auto rooms = storedRooms();
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].topic, "первая");
    EXPECT_EQ(rooms[0].members, (std::vector<int64_t> { 1 }));
    // 70 seconds hold one whole minute, and the remaining 10 are dropped.
    EXPECT_EQ(rooms[0].minutes, 1);
    delegate.reset();

    // Relaunched within two minutes, another room gets an entry of its own and leaves the first alone.
    later(20);
    launch();
    auto& scene = *delegate->scene();
    scene.createRoom(vidar::TogetherActivity::work, "вторая", {}, false);
    EXPECT_EQ(scene.togetherCaption()->label()->text(), "ты · вторая");
    later(10);
    scene.leaveTogether();
    delegate->applicationWillTerminate();
    rooms = storedRooms();
    // The second room lasted 10 seconds with nobody else in it, so like the 16 second one it
    // leaves no entry. What remains is the first room, still with its topic and its guest,
    // although the new room was opened 20 seconds after that one ended.
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].topic, "первая");
    EXPECT_EQ(rooms[0].members, (std::vector<int64_t> { 1 }));
}

TEST_F(AppDelegateTest, QuittingSavesTheHistoryAtOnceExceptInADemoRun)
{
    launch();
    // A launch alone does not create the file. When it exists two lines later, the termination
    // must have written it, without waiting for a delayed save.
    EXPECT_FALSE(std::filesystem::exists(dir / "state" / "history.json"));
    delegate->applicationWillTerminate();
    EXPECT_TRUE(std::filesystem::exists(dir / "state" / "history.json"));
    delegate.reset();

    // The first half has just written history.json into this folder. Without clearing it, the
    // check at the end would find the old file and say nothing about the demo run.
    std::filesystem::remove_all(dir / "state");
    launch({ { "VIDAR_DEMO", "" } });
    delegate->applicationWillTerminate();
    EXPECT_FALSE(std::filesystem::exists(dir / "state" / "history.json"));
}

} // namespace app_delegate_test

namespace app_delegate_test {

TEST_F(AppDelegateTest, AFriendsTouchWhileTheShelfIsHiddenBecomesANotificationThatOpensTheHistory)
{
    // Not a first launch: the shelf is on screen.
    storeProfile(vidar::OwnerProfileData::default_());
    launch();
    ASSERT_TRUE(delegate->notifications());
    auto scene = delegate->scene();
    // The shelf on screen: nothing is posted.
    scene->receiveReaction(1, "🔥");
    EXPECT_TRUE(platform.notificationService.posted().empty());

    // Taking the window off the screen is what makes the next reaction worth a notification. The
    // same kind of touch was ignored a moment ago while the shelf was visible.
    delegate->panel()->panel().orderOut();
    scene->receiveReaction(1, "❤️");
    ASSERT_EQ(platform.notificationService.posted().size(), 1u);
    EXPECT_EQ(platform.notificationService.posted().front().content.body, "❤️");
    // Permission to notify was asked for once, and this is counted only after the first post.
    EXPECT_EQ(platform.notificationService.authorizationRequests().size(), 1u);

    // A friend request's note opens the history; the shelf comes back to the front first.
    vidar::HistoryEntry request { .kind = vidar::HistoryEntry::Kind::friendRequest("sam") };
    request.id = core::randomUuid();
    request.name = "Сэм";
    // The entry goes straight to the relay and is not put into the shelf's history. That keeps the
    // test on the note and on what a click on it does.
    delegate->notifications()->entryAdded(request);
    // The note is found by the entry's id written in upper case, so the click must use the same
    // spelling. What the click leads to runs on the main queue, which is drained next.
    ASSERT_TRUE(platform.notificationService.click(core::uppercaseString(request.id)));
    time.queue.drain();
    EXPECT_TRUE(delegate->panel()->panel().isVisible());
    EXPECT_TRUE(scene->panels().historyPanel->isShown());
}

TEST_F(AppDelegateTest, WithoutANotificationServiceTheShelfReportsNoKnocks)
{
    // This has to be set before the launch, since that is when the delegate asks for the centre
    // and decides whether to build the relay and the knock callback.
    platform.hasNotifications = false;
    launch();
    EXPECT_FALSE(delegate->notifications());
    EXPECT_FALSE(delegate->scene()->onKnock);
    EXPECT_TRUE(logged("[notify] нет бандла — системные уведомления выключены"));
}

TEST_F(AppDelegateTest, TheStartSaysOnceWhetherTheDesktopShowsNotifications)
{
    // `hasCenter` decides whether the platform hands out a notification centre, `serviceAvailable`
    // what that centre answers when asked, and `lines` how often the log may say that
    // notifications are off.
    struct Case {
        const char* name;
        bool hasCenter;
        bool serviceAvailable;
        size_t lines;
    };
    const Case cases[] = {
        { "no session bus", false, false, 1 },
        { "a bus without a notification service", true, false, 1 },
        { "a bus with a notification service", true, true, 0 },
    };
    const std::string line = "[notify] нет бандла — системные уведомления выключены";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.reset();
        // The lines of the previous launch would be counted again, since the platform outlives the
        // delegate.
        platform.logLines.clear();
        platform.hasNotifications = c.hasCenter;
        platform.notificationService.setServiceAvailable(c.serviceAvailable);
        launch();
        // The availability answer may arrive through the main queue, so the line can be counted
        // only after it has run.
        time.queue.drain();
        EXPECT_EQ(std::ranges::count(platform.logLines, line), static_cast<std::ptrdiff_t>(c.lines));
        // The shelf's moments still reach the relay whenever there is a centre: a service may be
        // started later.
        EXPECT_EQ(delegate->notifications() != nullptr, c.hasCenter);
    }
    // Three launches but two checks: the first row has no centre that could be asked, and each of
    // the other two asks once.
    EXPECT_EQ(platform.notificationService.serviceChecks(), 2);
}

TEST_F(AppDelegateTest, TheOwnerAwayMirrorCollectsTheMockMomentsAndReplaysThemOnReturn)
{
    launch();
    ASSERT_TRUE(delegate->ownerMirror());
    auto mock = delegate->mockLife();
    ASSERT_TRUE(mock);

    // The idle time is read when the clock ticks, so setting it changes nothing yet. The first
    // callback starts the clock, and the second brings the tick that notices the owner is away.
    platform.activity.idle = 1300;
    platform.link->fire(1.0);
    platform.link->fire(2.5);
    EXPECT_TRUE(delegate->ownerMirror()->ownerAway());
    EXPECT_TRUE(mock->collectingForReprise);
    EXPECT_TRUE(delegate->scene()->ownerAwayFromMachine());

    // Friends come back to their computers while the owner is away: their returns are collected.
    mock->director().setTimescale(600);
    for (int i = 0; i < 2000 && mock->missedMoments().empty(); ++i)
        mock->advance(0.5);
    ASSERT_FALSE(mock->missedMoments().empty());
    // At most three moments are replayed. With five collected, three are owed, and with two
    // collected, both are. The number has to be taken now, because the return empties the list.
    const size_t owed = std::min<size_t>(3, mock->missedMoments().size());
    // Stops the simulated day. Otherwise new visits could add waves of their own during the four
    // seconds below, and the count would no longer match what is owed.
    mock->director().setTimescale(0);

    platform.activity.idle = 5;
    platform.link->fire(4.0);
    EXPECT_FALSE(mock->collectingForReprise);
    EXPECT_FALSE(delegate->scene()->ownerAwayFromMachine());
    // The list is emptied at once, including moments beyond the three, while the replay itself is
    // still to come in the following seconds.
    EXPECT_TRUE(mock->missedMoments().empty());
    EXPECT_TRUE(logged("[реприза] доигрываем " + std::to_string(owed) + " момент(а)"));
    time.advance(4);
    const auto waves = std::ranges::count_if(delegate->scene()->history()->entries(),
        [](const auto& e) { return e.kind == vidar::HistoryEntry::Kind::reaction("👋"); });
    EXPECT_EQ(static_cast<size_t>(waves), owed);
}

} // namespace app_delegate_test

namespace app_delegate_test {

TEST_F(AppDelegateTest, LinksBeforeTheLiveSideIsReadyWaitAndTheSecondWins)
{
    launchLive(true);
    ASSERT_TRUE(platform.openURL);
    platform.openURL("vidar://join/Ab3dEf");
    platform.openURL("https://vidar.app/join/Zz9xYw");
    platform.openURL("vidar://join/nope");
    // Three links but two lines: the last one carries no valid code, so it is not logged and does
    // not push out the code kept before it. Of the two valid ones the later wins.
    EXPECT_EQ(
        std::ranges::count_if(platform.logLines, [](const auto& l) { return l.starts_with("[invite]"); }), 2);
    EXPECT_TRUE(logged("[invite] ссылка: https://vidar.app/join/***"));
    EXPECT_EQ(delegate->pendingInviteCode(), "Zz9xYw");

    // The live side's ready flushes the kept code.
    ASSERT_TRUE(waitUntil([&] { return delegate->liveReady(); }));
    EXPECT_EQ(delegate->pendingInviteCode(), std::nullopt);
}

TEST_F(AppDelegateTest, AMockLinkShowsTheJoinCardAndOnlyThePressJoins)
{
    storeProfile(vidar::OwnerProfileData::default_());
    launch();
    ASSERT_FALSE(delegate->onboardingPanel());
    auto& scene = *delegate->scene();
    ASSERT_TRUE(platform.openURL);

    // Links that carry no code show nothing.
    platform.openURL("https://evilvidar.app/join/Ab3dEf");
    // The first link has a host that merely ends like the accepted one, so a match on the ending
    // would let it in. The second differs from the good code below in its last character alone, a
    // 0 instead of an f, and is refused as a code.
    platform.openURL("vidar://join/Ab3dE0");
    time.queue.drain();
    EXPECT_FALSE(scene.panels().inviteJoin->isShown());

    platform.openURL("vidar://join/Ab3dEf");
    EXPECT_TRUE(logged("[invite] ссылка: vidar://join/***"));
    time.queue.drain();
    EXPECT_EQ(delegate->pendingInviteCode(), std::nullopt);
    ASSERT_TRUE(scene.panels().inviteJoin->isShown());
    EXPECT_EQ(scene.panels().inviteJoin->title()->text(), "Юки зовёт тебя к себе на стол");
    EXPECT_EQ(scene.panels().inviteJoin->hint()->text(), "полка занята — ты попадёшь в список друзей");
    ASSERT_TRUE(delegate->mockLife()->invitePreview());

    // Nobody joins without the owner's press.
    const auto isYuki
        = [](const vidar::ShelfSceneView::AddedFriend& f) { return f.profile.handle == "@yuki"; };
    // Ten seconds pass with the card on screen, enough for any join started by mistake to show up,
    // as the real one below is through in a second and a half.
    time.advance(10);
    EXPECT_FALSE(std::ranges::any_of(scene.addedFriends(), isYuki));
    EXPECT_TRUE(scene.panels().inviteJoin->isShown());

    scene.panels().inviteJoin->onJoin();
    time.advance(1.5);
    EXPECT_FALSE(scene.panels().inviteJoin->isShown());
    EXPECT_EQ(std::ranges::count_if(scene.addedFriends(), isYuki), 1);
    EXPECT_TRUE(logged("[friend] Юки по приглашению — теперь в списке"));
    // The code is never written to the log.
    EXPECT_FALSE(std::ranges::any_of(
        platform.logLines, [](const std::string& line) { return line.find("Ab3dEf") != std::string::npos; }));

    // A code typed into the invite panel takes the same way; a second join adds nobody twice.
    scene.openInvitePanel();
    scene.panels().invitePanel->onJoin("Zz9xYw");
    time.queue.drain();
    EXPECT_FALSE(scene.panels().invitePanel->isShown());
    ASSERT_TRUE(scene.panels().inviteJoin->isShown());
    scene.panels().inviteJoin->onJoin();
    time.advance(1.5);
    // The second code is a different one but leads to the same friend. The count stays at 1, so
    // the friend is recognised and not added again, and the card still closes as after a normal
    // join.
    EXPECT_EQ(std::ranges::count_if(scene.addedFriends(), isYuki), 1);
    EXPECT_FALSE(scene.panels().inviteJoin->isShown());
    // Dismissed, the card tells the simulation nothing.
    platform.openURL("vidar://join/Ab3dEf");
    time.queue.drain();
    scene.panels().inviteJoin->onDismiss();
    EXPECT_FALSE(scene.panels().inviteJoin->isShown());
}

TEST_F(AppDelegateTest, AMockLinkDuringTheFirstRunWaitsForItsEnd)
{
    launch();
    // The raw pointer is good only while the window is open. The view is fetched from it before
    // the steps begin, and the end of the flow is read from the delegate instead.
    auto* panel = delegate->onboardingPanel();
    ASSERT_TRUE(panel);
    platform.openURL("vidar://join/Ab3dEf");
    time.queue.drain();
    // The queue has been drained, so the code is not merely waiting for its turn. The open first
    // run is what holds it back.
    EXPECT_EQ(delegate->pendingInviteCode(), "Ab3dEf");
    EXPECT_FALSE(delegate->scene()->panels().inviteJoin->isShown());

    // Through every step to the end.
    auto view = panel->onboarding();
    // The loop includes the last step, so there is one press more than there are steps to move
    // through. That final press, made on the last step, is what ends the flow.
    for (int step = 0; step <= vidar::OnboardingView::lastStep; ++step)
        view->goNext();
    time.queue.drain();
    EXPECT_FALSE(delegate->onboardingPanel());
    EXPECT_EQ(delegate->pendingInviteCode(), std::nullopt);
    EXPECT_TRUE(delegate->scene()->panels().inviteJoin->isShown());
}

TEST_F(AppDelegateTest, ACodeTypedInTheFirstRunIsAcknowledgedAndKeptUntilTheShelfIsRevealed)
{
    launch({ { "VIDAR_BACKEND", "live" }, { "VIDAR_ONBOARDING", "1" } });
    auto* panel = delegate->onboardingPanel();
    ASSERT_TRUE(panel);
    auto view = panel->onboarding();
    // Signed in live: the flow starts at the look, with no way back to the welcome.
    EXPECT_EQ(view->step(), 1);
    EXPECT_EQ(view->entryStep(), 1);

    // The notice lands in the hint line of the name and handle.
    view->goNext();
    view->goNext();
    // Five characters are not a code. Nothing is kept, and the hint line stays hidden instead of
    // acknowledging it. The six characters tried next are accepted.
    view->onJoinByCode("Ab3dE");
    EXPECT_EQ(delegate->pendingInviteCode(), std::nullopt);
    EXPECT_TRUE(view->hintLabel()->isHidden());
    view->onJoinByCode("Ab3dEf");
    EXPECT_FALSE(view->hintLabel()->isHidden());
    EXPECT_EQ(view->hintLabel()->text(), "Код принят — покажем приглашение после входа");
    EXPECT_EQ(delegate->pendingInviteCode(), "Ab3dEf");

    // A sign-in request while the flow is open leaves it as it is.
    delegate->startLogin();
    EXPECT_EQ(delegate->onboardingPanel(), panel);
    EXPECT_EQ(view->step(), 3);

    // goNext() runs until the delegate has no window left, so the test does not depend on how many
    // steps remain after the third.
    while (delegate->onboardingPanel())
        view->goNext();
    EXPECT_FALSE(delegate->onboardingPanel());
    EXPECT_TRUE(delegate->liveReady());
    EXPECT_EQ(delegate->pendingInviteCode(), std::nullopt);
    EXPECT_TRUE(platform.panel->panel().isVisible());
    time.queue.drain();
}

TEST_F(AppDelegateTest, FinishingTheFirstRunDressesTheOwnerAndShowsTheDemoCardOnlyWithNobodyInvited)
{
    // The first two inputs come from the result of the flow, `demoDismissed` from the profile
    // stored beforehand. The demo card may appear only when no bot is added, nobody is invited and
    // it was not dismissed earlier.
    struct Case {
        const char* name;
        bool addFriendBot;
        std::optional<std::string> inviteHandle;
        bool demoDismissed;
        bool demoShown;
    };
    const Case cases[] = {
        { "nobody invited", false, std::nullopt, false, true },
        { "an empty invite handle", false, "", false, true },
        { "the friend bot", true, std::nullopt, false, false },
        { "an invite handle", false, "@sam", false, false },
        { "the demo dismissed before", false, std::nullopt, true, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "state");
        auto stored = vidar::OwnerProfileData::default_();
        stored.settings.demoDismissed = c.demoDismissed;
        stored.tags = { "кофе", "музыка" };
        storeProfile(stored);
        platform.logLines.clear();
        // A profile is stored in each round, so the first run would not open by itself and has to
        // be forced.
        launch({ { "VIDAR_ONBOARDING", "1" } });
        auto& scene = *delegate->scene();
        EXPECT_FALSE(scene.people()->owner().onboarded);

        // The result is filled in by hand and given to the delegate directly, so the steps of the
        // window play no part here. Its tags are left unset, which is why the two stored ones must
        // be gone afterwards.
        vidar::OnboardingView::Result result;
        result.name = "Вика";
        result.handle = "@vika";
        result.addFriendBot = c.addFriendBot;
        result.inviteHandle = c.inviteHandle;
        result.startState = vidar::HeadPresets::startStates().front();
        result.appearance = vidar::HeadPresets::all()[3];
        delegate->finishOnboarding(result);

        EXPECT_TRUE(scene.people()->owner().onboarded);
        EXPECT_EQ(scene.people()->owner().appearance, result.appearance);
        // The tags are replaced by an empty list.
        EXPECT_EQ(scene.people()->owner().name, std::optional<std::string>("Вика"));
        EXPECT_EQ(scene.people()->owner().handle, std::optional<std::string>("@vika"));
        EXPECT_TRUE(scene.people()->owner().tags.empty());
        EXPECT_EQ(scene.demoShown(), c.demoShown);
        EXPECT_TRUE(scene.ownerNowStatus().has_value());
        EXPECT_TRUE(logged("[onboarding] завершён: name=Вика handle=@vika"));
        EXPECT_FALSE(delegate->onboardingPanel());
        EXPECT_TRUE(platform.panel->panel().isVisible());
        // The mock mode has no sign-out.
        EXPECT_TRUE(delegate->statusController()->signOutItem().isHidden());
        time.queue.drain();
        delegate.reset();
    }
}

TEST_F(AppDelegateTest, OwnWordsTypedInTheFirstRunAreTheActivitysTextOnTheShelfAndOnDisk)
{
    // `pick` is the title of the start state's button, `words` what is typed as the owner's own
    // text, `status` what must be on the shelf and on disk, and `caption` the line under the
    // owner's head.
    struct Case {
        const char* pick;
        const char* words;
        vidar::OwnerNowStatus status;
        const char* caption;
    };
    // Typed words become the text of the activity with a capital first letter, so "играю" turns
    // into "Играю". They keep the picked activity's key and symbol, or take "around" when nothing
    // is picked. Without words the caption falls back to the activity's own title.
    const Case cases[] = {
        { "🎮  Gaming", "играю в шахматы ♟️",
            vidar::OwnerNowStatus(vidar::OwnerNowElement("gaming", "Играю в шахматы ♟️")),
            "Ты · 🎮 Играю в шахматы ♟️" },
        { "", "на созвоне", vidar::OwnerNowStatus(vidar::OwnerNowElement("around", "На созвоне")),
            "Ты · 👀 На созвоне" },
        { "🎮  Gaming", "", vidar::OwnerNowStatus(vidar::OwnerNowElement("gaming")), "Ты · 🎮 Gaming" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        std::filesystem::remove_all(dir / "state");
        launch();
        ASSERT_TRUE(delegate->onboardingPanel());
        walkFirstRun(c.pick, c.words);
        time.queue.drain();
        ASSERT_FALSE(delegate->onboardingPanel());
        const auto& scene = *delegate->scene();
        EXPECT_EQ(scene.ownerNowStatus(), c.status);
        EXPECT_EQ(scene.studioCaption()->label()->text(), c.caption);
        EXPECT_EQ(vidar::UserProfileStore(dir / "state" / "profile.json").data().nowStatus, c.status);
        delegate.reset();
        // Work left in the queue by the delegate that just went away runs now, before the next
        // round removes the state folder and launches again.
        time.queue.drain();
    }
}

TEST_F(AppDelegateTest, TheLiveFirstRunSendsTheOwnWordsWithTheFirstStatus)
{
    // launchLive() reads this flag while it prepares the account, so it has to be set before the
    // call. The account then has a session but has not been through the first run, and the window
    // opens once the server has said so.
    ownerOnboarded = false;
    launchLive(true);
    ASSERT_TRUE(waitUntil([&] { return delegate->onboardingPanel() != nullptr; }));
    walkFirstRun("🎮  Gaming", "играю в шахматы ♟️");
    ASSERT_TRUE(waitUntil([&] { return !server->requests("PUT", "/v1/me/now").empty(); }));
    ASSERT_TRUE(waitUntil(
        [&] { return server->inState([&](test::BackendState& s) { return s.user(owner)->onboarded; }); }));
    // The server has the flag before the program has its answer: the test ends only once the live side
    // has gone on from it, so that no answer lands after the program is gone.
    ASSERT_TRUE(waitUntil([&] { return delegate->liveLife()->transportStarted(); }));
    // Takes a copy of the account inside the server's state access, so the checks below read a
    // fixed picture while the server's thread may go on working.
    const auto me = server->inState([&](test::BackendState& s) { return *s.user(owner); });
    ASSERT_TRUE(me.nowStatus);
    EXPECT_EQ((*me.nowStatus)["activity"]["key"], "gaming");
    EXPECT_EQ(
        (*me.nowStatus)["activity"].value("text", std::string()), "Играю в шахматы ♟️");
    EXPECT_EQ(delegate->scene()->ownerNowStatus(),
        vidar::OwnerNowStatus(vidar::OwnerNowElement("gaming", "Играю в шахматы ♟️")));
}

TEST_F(AppDelegateTest, NothingReachesTheDesktopUntilTheFirstRunHasEnded)
{
    launch();
    ASSERT_TRUE(delegate->onboardingPanel());
    ASSERT_TRUE(delegate->notifications());
    auto mock = delegate->mockLife();
    auto scene = delegate->scene();
    mock->director().setTimescale(600);
    // The simulated friends live on while the owner chooses a look: moments that would notify arrive.
    const auto notifying = [&] {
        return std::ranges::count_if(scene->history()->entries(),
            [](const vidar::HistoryEntry& e) { return vidar::NotificationRelay::note(e).has_value(); });
    };
    for (int i = 0; i < 40000 && notifying() < 3; ++i) {
        // The two advances go together: one moves the simulation by half a second, the other runs
        // the delayed work that its moments leave behind. The loop gives up after 40000 rounds,
        // and the assertion after it then fails.
        mock->advance(0.5);
        time.advance(0.5);
    }
    ASSERT_GE(notifying(), 3);
    ASSERT_FALSE(platform.panel->panel().isVisible());
    EXPECT_TRUE(platform.notificationService.posted().empty());
    EXPECT_TRUE(platform.notificationService.authorizationRequests().empty());

    // Once the first run is over, a moment while the shelf is away reaches the desktop.
    walkFirstRun("", "");
    time.queue.drain();
    // The end of the first run brings the shelf up, and a visible shelf posts nothing. It is
    // hidden again so that the next moment has a reason to reach the desktop.
    delegate->panel()->panel().orderOut();
    const auto before = notifying();
    for (int i = 0; i < 40000 && notifying() == before; ++i) {
        mock->advance(0.5);
        time.advance(0.5);
    }
    ASSERT_GT(notifying(), before);
    EXPECT_FALSE(platform.notificationService.posted().empty());
}

TEST_F(AppDelegateTest, TheOfflineInvitePanelSaysWhyNoLinkComes)
{
    storeProfile(vidar::OwnerProfileData::default_());
    launch();
    auto& scene = *delegate->scene();
    scene.openInvitePanel();
    ASSERT_TRUE(scene.panels().invitePanel->isShown());
    scene.panels().invitePanel->createButton()->onTap();
    time.queue.drain();
    // The explanation belongs to the part of the panel that makes links: its button stays in view
    // for another try, and the hint for joining by code is untouched.
    EXPECT_FALSE(scene.panels().invitePanel->scopeHint()->isHidden());
    EXPECT_EQ(scene.panels().invitePanel->scopeHint()->text(), "Ссылка появится после входа");
    EXPECT_FALSE(scene.panels().invitePanel->createButton()->isHidden());
    EXPECT_TRUE(scene.panels().invitePanel->joinHint()->isHidden());
}

TEST_F(AppDelegateTest, FinishingWithoutANameOrHandleOrStatusPrintsDashes)
{
    launch();
    // A result with nothing filled in still ends the first run. The log prints a dash for each
    // missing value, and without a start state the owner gets no status.
    delegate->finishOnboarding(vidar::OnboardingView::Result {});
    EXPECT_TRUE(logged("[onboarding] завершён: name=— handle=—"));
    EXPECT_FALSE(delegate->scene()->ownerNowStatus().has_value());
    time.queue.drain();
}

TEST_F(AppDelegateTest, WithoutASessionTheSignInWindowAsksAndShowsTheServersAnswer)
{
    // There is neither a stored session nor an email and password in the environment, so the live
    // side has no way to sign in by itself and must ask the owner.
    launchLive(false);
    // No session and no credentials: the live side asks for the sign-in window itself.
    ASSERT_TRUE(waitUntil([&] { return delegate->onboardingPanel() != nullptr; }));
    auto* panel = delegate->onboardingPanel();
    EXPECT_TRUE(logged("[live] нет сессии и env-кредов — показываю экран входа"));
    EXPECT_FALSE(platform.panel->panel().isVisible());
    EXPECT_TRUE(delegate->statusController()->signOutItem().isHidden());
    auto view = panel->onboarding();
    EXPECT_EQ(view->step(), 0);
    EXPECT_TRUE(view->button("Войти / Зарегистрироваться"));
    ASSERT_TRUE(view->authenticate);
    std::optional<vidar::OnboardingView::AuthOutcome> outcome;
    view->authenticate("owner@example.com", "wrong password", [&](auto answer) { outcome = answer; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    // The server's refusal is shown under the form.
    EXPECT_EQ(*outcome, vidar::OnboardingView::AuthOutcome::failed("Неверный email или пароль"));

    // The refusal is still in `outcome`. Left there, it would end the next wait at once, before
    // the answer to the right password has come.
    outcome.reset();
    view->authenticate("owner@example.com", "secret123", [&](auto answer) { outcome = answer; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, vidar::OnboardingView::AuthOutcome::done());
    EXPECT_TRUE(delegate->liveLife()->transportStarted());

    // An onboarded account found by the sign-in reveals the shelf.
    view->onExistingUser();
    EXPECT_FALSE(delegate->onboardingPanel());
    EXPECT_TRUE(platform.panel->panel().isVisible());
    time.queue.drain();
}

// The size of a PNG file in pixels.
std::pair<int, int> pngSize(const std::string& path)
{
    // For a file that cannot be read, cairo returns an error surface and not null, and its width
    // and height are 0. A missing snapshot then shows up as a size of 0 by 0 in the comparison,
    // and the surface is destroyed in the same way.
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    const std::pair size { cairo_image_surface_get_width(image), cairo_image_surface_get_height(image) };
    cairo_surface_destroy(image);
    return size;
}

TEST_F(AppDelegateTest, WhileTheFirstRunIsUpASnapshotIsOfItsWindow)
{
    launch({ { "VIDAR_SNAP", dir.path().string() } });
    ASSERT_TRUE(delegate->onboardingPanel());
    // Takes one snapshot and returns its path. The date moves on by a second first, because the
    // file is named after it and two snapshots at the same date would share a name. The path is
    // what follows the seven characters of "[snap] " in the last log line, and an empty string
    // when that line is something else.
    const auto snapped = [this] {
        platform.date = platform.date + 1;
        EXPECT_EQ(platform.signalEvents.send(SIGUSR1), 1);
        time.queue.drain();
        const std::string line = platform.logLines.back();
        return line.starts_with("[snap] ") ? line.substr(7) : std::string();
    };
    // The first-run window at the headless scale of 2.
    EXPECT_EQ(pngSize(snapped()), (std::pair { 1120, 1400 }));

    auto view = delegate->onboardingPanel()->onboarding();
    while (delegate->onboardingPanel())
        view->goNext();
    time.queue.drain();
    const auto shelf = platform.panel->window().frame().size;
    // The shelf's size is read from the window, not written out, so the expected picture follows
    // the shelf's layout at the same scale of 2.
    EXPECT_EQ(pngSize(snapped()),
        (std::pair { static_cast<int>(shelf.width * 2), static_cast<int>(shelf.height * 2) }));
}

TEST_F(AppDelegateTest, TheFirstRunHandsItsResultOnceAndTheMockInviteStepPromisesNoLink)
{
    launch();
    auto view = delegate->onboardingPanel()->onboarding();
    view->nameField()->setText("Вика");
    view->handleField()->setText("vika");
    while (view->step() < vidar::OnboardingView::lastStep)
        view->goNext();
    // No backend: the link comes after signing in, and the line stops promising one now.
    EXPECT_EQ(view->inviteLinkLabel()->text(), "ссылки пока нет");
    EXPECT_FALSE(view->inviteNote()->isHidden());
    EXPECT_EQ(view->inviteNote()->text(), "Ссылка появится после входа");

    auto done = view->button("Готово");
    ASSERT_TRUE(done);
    // Two presses of "Готово" before the window goes.
    view->goNext();
    view->goNext();
    time.queue.drain();
    EXPECT_FALSE(delegate->onboardingPanel());
    // Both presses happen before the queue is drained. A second result would finish the first run
    // again and log this line twice.
    EXPECT_EQ(std::ranges::count_if(platform.logLines,
                  [](const std::string& line) { return line.starts_with("[onboarding] завершён"); }),
        1);
    // The handle was typed without its "@" and comes out with one, in the log as well as in the
    // stored profile.
    EXPECT_TRUE(logged("[onboarding] завершён: name=Вика handle=@vika"));
    EXPECT_TRUE(platform.panel->panel().isVisible());
    EXPECT_EQ(delegate->scene()->people()->owner().name, std::optional<std::string>("Вика"));
    const auto stored = vidar::UserProfileStore(dir / "state" / "profile.json").data();
    EXPECT_EQ(stored.name, "Вика");
    EXPECT_EQ(stored.handle, "@vika");
    EXPECT_TRUE(stored.onboarded);
}

TEST_F(AppDelegateTest, RevealingTheShelfClosesTheSignInWindowAndForgetsThePassword)
{
    launchLive(false);
    ASSERT_TRUE(waitUntil([&] { return delegate->onboardingPanel() != nullptr; }));
    // The window is open already, since the live side asked for it. A second request must not hide
    // it or get in the way of the typing below.
    delegate->startLogin();
    EXPECT_TRUE(platform.onboardingDesktop->isVisible());
    auto view = delegate->onboardingPanel()->onboarding();
    view->passwordField()->setText("correct horse");
    view->onExistingUser();
    // Checked before the queue is drained: the window goes away and the password field is emptied
    // within the call itself, not at some later turn.
    EXPECT_FALSE(platform.onboardingDesktop->isVisible());
    EXPECT_EQ(view->passwordField()->text(), "");
    time.queue.drain();
    EXPECT_FALSE(delegate->onboardingPanel());
}

TEST_F(AppDelegateTest, SigningOutStopsTheStoresWipesTheAccountAndRelaunchesWithoutCredentials)
{
    // Gives the sign-out a profile file to wipe. Otherwise its absence at the end could simply
    // mean that none was ever written.
    storeProfile(vidar::OwnerProfileData::default_());
    launchLive(false, { { "VIDAR_EMAIL", "owner@example.com" }, { "VIDAR_PASSWORD", "secret123" } });
    ASSERT_TRUE(waitUntil([&] { return delegate->liveReady(); }));
    auto& status = *delegate->statusController();
    ASSERT_TRUE(status.onSignOut);
    // Signed in with the development credentials: the session is stored.
    ASSERT_TRUE(std::filesystem::exists(dir / "state" / "session.json"));

    // "Отмена" changes nothing.
    platform.alertPresenter.answerNext(1);
    status.onSignOut();
    EXPECT_FALSE(delegate->signingOut());
    EXPECT_FALSE(status.signOutItem().isHidden());
    ASSERT_EQ(platform.alertPresenter.shown().size(), 1u);
    EXPECT_EQ(platform.alertPresenter.shown().front().informativeText,
        "Приложение перезапустится и попросит войти заново.\n"
        "Полка, история и список друзей этого аккаунта будут стёрты с этого компьютера.");

    platform.alertPresenter.answerNext(0);
    status.onSignOut();
    EXPECT_TRUE(delegate->signingOut());
    EXPECT_TRUE(status.signOutItem().isHidden());
    EXPECT_FALSE(status.onSignOut);
    // A second request while it runs asks nothing.
    delegate->signOutOfAccount(*delegate->backendConfig());
    EXPECT_EQ(platform.alertPresenter.shown().size(), 2u);

    // Profile changes after the confirmation are not written.
    auto changed = delegate->scene()->ownerProfileData();
    changed.name = "После выхода";
    delegate->scene()->onOwnerProfileChanged(changed);
    ASSERT_TRUE(waitUntil([&] { return platform.relauncher.relaunches().size() == 1; }));
    // The server heard the revocation before the relaunch.
    EXPECT_EQ(server->requests("POST", "/v1/auth/logout").size(), 1u);
    EXPECT_TRUE(logged("[live] выход из аккаунта: токены стёрты, ревок отправлен"));

    for (const char* name :
        { "profile.json", "history.json", "identity.json", "inbox-cursor.json", "session.json" }) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(std::filesystem::exists(dir / "state" / name));
    }
    ASSERT_EQ(platform.relauncher.relaunches().size(), 1u);
    const auto& relaunched = platform.relauncher.relaunches().front();
    // Credentials passed on to the new run would sign it in again at once and undo the sign-out.
    // The choice of the live backend is kept, so the program comes back asking for a sign-in.
    EXPECT_EQ(relaunched.count("VIDAR_EMAIL"), 0u);
    EXPECT_EQ(relaunched.count("VIDAR_PASSWORD"), 0u);
    EXPECT_EQ(relaunched.at("VIDAR_BACKEND"), "live");
    EXPECT_EQ(platform.calls.lines().back(), "terminate()");

    // Quitting during the sign-out writes nothing.
    delegate->applicationWillTerminate();
    EXPECT_FALSE(std::filesystem::exists(dir / "state" / "history.json"));
}

TEST_F(AppDelegateTest, AFailedRelaunchSaysSoAndStillEndsTheRun)
{
    launchLive(true);
    ASSERT_TRUE(waitUntil([&] { return delegate->liveReady(); }));
    platform.relauncher.setError("[app] не удалось перезапустить: нет файла");
    platform.alertPresenter.answerNext(0);
    delegate->statusController()->onSignOut();
    // The first alert is the confirmation, the second the report of the failed relaunch. By then
    // the account's data has been erased, so the report can say that starting the program again is
    // all that remains.
    ASSERT_TRUE(waitUntil([&] { return platform.alertPresenter.shown().size() == 2; }));

    ASSERT_EQ(platform.alertPresenter.shown().size(), 2u);
    const auto& failure = platform.alertPresenter.shown().back();
    EXPECT_EQ(failure.messageText, "Не удалось перезапустить Vidar");
    EXPECT_EQ(failure.informativeText,
        "Из аккаунта вы вышли, данные стёрты — осталось запустить приложение заново.\n"
        "[app] не удалось перезапустить: нет файла");
    EXPECT_EQ(failure.buttons, (std::vector<std::string> { "Выйти из Vidar" }));
    // The sign-out counts as over even though the relaunch failed, and the run is still ended,
    // since there is no account left to go on with.
    EXPECT_FALSE(delegate->signingOut());
    EXPECT_EQ(platform.calls.lines().back(), "terminate()");
    // The history stopped writing for good at the confirmation.
    delegate->applicationWillTerminate();
    EXPECT_FALSE(std::filesystem::exists(dir / "state" / "history.json"));
}

TEST_F(AppDelegateTest, QuittingTheLiveApplicationWritesTheHistoryAtOnce)
{
    launchLive(true);
    ASSERT_TRUE(waitUntil([&] { return delegate->liveReady(); }));
    // Restoring the session and becoming ready write no history, so the file found after the
    // termination comes from the termination.
    EXPECT_FALSE(std::filesystem::exists(dir / "state" / "history.json"));
    delegate->applicationWillTerminate();
    EXPECT_TRUE(std::filesystem::exists(dir / "state" / "history.json"));
}

TEST_F(AppDelegateTest, TheMockModeOffersNoSignOut)
{
    launch();
    // Even a direct request to offer the sign-out has no effect here: the item stays hidden and
    // gets no callback, since the mock mode has no account to leave.
    delegate->setSignOutAvailable(true);
    EXPECT_TRUE(delegate->statusController()->signOutItem().isHidden());
    EXPECT_FALSE(delegate->statusController()->onSignOut);
}

} // namespace app_delegate_test

namespace app_delegate_test {

// The live first run's friends step asks the server for a link: it shows the link it gets, and a failure
// says so instead of promising one.
TEST_F(AppDelegateTest, TheLiveFirstRunsInviteStepShowsTheLinkOrItsFailure)
{
    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "refused" : "created");
        delegate.reset();
        std::filesystem::remove_all(dir / "state");
        launchLive(true);
        server->withState([&](test::BackendState& state) { state.user(owner)->onboarded = false; });
        // The refusal is lined up before the window opens, because reaching the friends step sends
        // the request without a press. It is meant for the next such request and answers it with a
        // 500.
        if (fails)
            server->failNext("POST", "/v1/invites", test::Fault::answer(test::HttpReply::error(500, "boom")));
        ASSERT_TRUE(waitUntil([&] { return delegate->onboardingPanel() != nullptr; }));
        auto view = delegate->onboardingPanel()->onboarding();
        while (view->step() < vidar::OnboardingView::lastStep)
            view->goNext();
        ASSERT_TRUE(waitUntil([&] { return !server->requests("POST", "/v1/invites").empty(); }));
        if (fails) {
            ASSERT_TRUE(waitUntil([&] { return !view->inviteNote()->isHidden(); }));
            EXPECT_EQ(view->inviteNote()->text(), "Не вышло создать ссылку — попробуй ещё раз");
            EXPECT_EQ(view->inviteLinkLabel()->text(), "ссылки пока нет");
        } else {
            ASSERT_TRUE(waitUntil([&] { return view->inviteLinkLabel()->text().starts_with("https://"); }));
            EXPECT_TRUE(view->inviteLinkLabel()->text().starts_with("https://vidar.test/join/"));
        }
        // Each round builds a new server, and the fixture's own cleanup sees only the last
        // delegate. The socket is therefore stopped here, before the next round lets go of this
        // delegate and replaces the server it talks to.
        if (delegate->liveLife() && delegate->liveLife()->ws())
            delegate->liveLife()->ws()->stop();
    }
}

} // namespace app_delegate_test
