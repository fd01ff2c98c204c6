/*
 * Builds the running application at launch and joins its parts with callbacks. The order of the
 * launch steps matters: the window and the profile store come first, then the scene, the frame
 * clock, the life adapter and the status menu, each using what was made before it. The backend
 * setting picks a mock or a live adapter, and later code chooses its path by which of the two
 * pointers is set. Changes on the shelf come back through the scene's callbacks, which save the
 * profile, resize the window and refresh the menu. At quit the same objects are flushed, unless a
 * sign-out is under way.
 */
#include "app/AppDelegate.h"

#include "app/AppPlatform.h"
#include "app/InvitationLinks.h"
#include "app/NotificationRelay.h"
#include "app/OwnerMirrorAdapter.h"
#include "app/OwnerStorage.h"
#include "app/ShelfWindowSizing.h"
#include "app/Snapshot.h"
#include "app/StatusItemController.h"
#include "app/SystemNotificationSink.h"
#include "core/MainQueue.h"
#include "kit/DisplayLink.h"
#include "kit/Window.h"
#include "kit/services/DesktopActivity.h"
#include "kit/services/Menu.h"
#include "kit/services/Panel.h"
#include "kit/services/Screens.h"
#include "kit/services/SignalEvents.h"
#include "kit/services/StatusItem.h"
#include "live/InboxDispatcher.h"
#include "live/LiveLifeAdapter.h"
#include "mock/MockLifeAdapter.h"
#include "panels/InvitePanelView.h"
#include "panels/OnboardingPanel.h"
#include "rig/TickLoop.h"
#include "shelf/ClickThroughController.h"
#include "shelf/ScreenPlacement.h"
#include "shelf/ShelfGeometry.h"
#include "shelf/ShelfPanel.h"

#include <csignal>
#include <utility>

namespace vidar {

// The object has to be owned by a shared_ptr, because weak_from_this() is empty otherwise and the
// callbacks that lock it would silently do nothing. It is still empty inside the constructor, so
// the wiring waits for applicationDidFinishLaunching.
std::shared_ptr<AppDelegate> AppDelegate::create(AppPlatform& platform)
{
    return std::shared_ptr<AppDelegate>(new AppDelegate(platform));
}

AppDelegate::AppDelegate(AppPlatform& platform)
    : m_platform(platform)
{
}

// Defined here, where the includes above make the owned types complete, as a unique_ptr needs when
// it destroys its object.
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Made before the URL handler is installed, since handleGetURL drops a link while
    // m_invitations is empty.
    makeInvitations();
    m_platform.setOpenURLHandler([weak](const std::string& url) {
        if (auto self = weak.lock())
            self->handleGetURL(url);
    });
    m_platform.becomeAccessory();

    const auto environment = m_platform.environment();
    const auto launch = LaunchEnvironment::read(environment, m_platform.errors());
    const int64_t cardCount = launch.cardCount;
    const auto config = BackendConfig::fromEnvironment(environment);
    m_panel = m_platform.makeShelfPanel(cardCount);

    // The first launch is told before the store reads the profile file; in a demo run there is no
    // place to test, so it never counts as one.
    m_profileStore = std::make_unique<OwnerStorage>(
        StorageLocations::forLaunch(launch.demo, config), m_platform.now(),
        [this] { return m_platform.now(); }, m_platform.log());
    const bool firstLaunch = m_profileStore->firstLaunch();
    // A copy, not a reference: the launch steps below all work from the profile as it was read,
    // even if the scene's callbacks report changes in the meantime.
    const OwnerProfileData profile = m_profileStore->profile();
    m_platform.log()(m_profileStore->profileLine());

    makeShelfScene(launch, profile);
    // Comes after makeShelfScene, which may have shrunk the window to its compact size, so the
    // saved position is restored to a window that already has its starting size.
    placeShelfWindow(profile.settings, config.backend);
    startFrameClock();
    m_clickThrough = ClickThroughController::create(
        m_panel->window().weak_from_this(), m_scene, m_platform.globalEventMonitor());
    // Made before the adapter, which is why its callbacks look for m_mockLife and m_liveLife when
    // they fire and not when they are wired.
    makeOwnerMirror();

    makeAdapter(launch, config, cardCount);
    // The window's own resizes step after everything the clock advances for the shelf and its life.
    m_tickLoop->add(m_sizing->animation());
    // Needs the placement, the clock and the adapter: the menu reads the mock's timescale while it
    // is being built.
    makeStatusItem();
    wireShelfInvites();
    refreshStatusFromShelf(profile.nowStatus);
    setStatusCompact(profile.settings.compact);
    wireStatusMenu();
    m_backendConfig = config;
    bindFrameProfile(launch);
    if (launch.snapDirectory)
        installSnapshotSignals(*launch.snapDirectory);
    observeScreensAndMoves();

    // A live run does not start the flow on its first launch by itself; it waits for the adapter's
    // onNeedsOnboarding or onNeedsLogin. A mock run starts it on the first launch and goes
    // straight to setLiveReady on the second. Where the flow does open in a mock run, revealShelf
    // makes that call at its end.
    if (launch.forcedOnboarding || (config.backend == Backend::mock && firstLaunch))
        startOnboarding();
    // The mock shelf is ready at once, unless the first run holds it until the flow is done.
    if (m_mockLife && !m_onboardingPanel)
        m_invitations->setLiveReady();
}

void AppDelegate::makeShelfScene(const LaunchEnvironment& launch, const OwnerProfileData& profile)
{
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    m_scene = ShelfSceneView::create(launch.cardCount,
        { .history = m_profileStore->history(),
            .owner = profile,
            .now = [this] { return m_platform.now(); },
            .heads = launch.heads });
    // Exists before the scene's callbacks are wired, because the compact and overlay handlers do
    // nothing without it.
    m_sizing = std::make_unique<ShelfWindowSizing>(*m_panel, *m_scene);
    wireShelfOwner();
    // Has to follow the creation of the scene: the relay hooks onKnock only if m_scene is already
    // there.
    installNotificationRelay();

    auto& content = m_panel->contentView();
    m_scene->setFrame(content.bounds());
    content.addSubview(m_scene);
    // The point arrives in the content view's coordinates and hitView gets it in the scene's own.
    // With the scene's origin at (10, 20), a point at (15, 50) is looked up at (5, 30).
    content.cardHitResolver = [weak](kit::Point point) -> kit::View* {
        auto self = weak.lock();
        if (!self || !self->m_scene)
            return nullptr;
        const auto origin = self->m_scene->frame().origin;
        return self->m_scene->hitView({ point.x - origin.x, point.y - origin.y });
    };
    // A compact start sets the size directly, with no animation, and keeps the window's origin.
    // The scene took its frame from the content before this resize, so it has to take it again.
    if (profile.settings.compact) {
        const auto frame = m_panel->window().frame();
        m_panel->window().setFrame({ frame.origin, ShelfGeometry::compactPanelSize(launch.cardCount) });
        m_scene->setFrame(content.bounds());
    }
}

void AppDelegate::placeShelfWindow(const AppSettings& settings, Backend backend)
{
    auto& defaults = m_platform.defaults();
    m_placement = std::make_unique<ScreenPlacement>(defaults, m_platform.screens());
    m_placement->restore(*m_panel);
    m_panel->panel().setLevel(settings.alwaysOnTop ? kit::WindowLevel::floating : kit::WindowLevel::normal);
    // Only the mock shelf is shown now. A live one stays off the screen until the adapter reports
    // onReady or revealShelf runs.
    if (backend == Backend::mock)
        orderShelfFront();
}

void AppDelegate::startFrameClock()
{
    // Created here and shared from then on: the mirror, the adapter, the status menu and the
    // onboarding window all take m_tickLoop, so this step has to run before any of them.
    m_tickLoop = std::make_shared<TickLoop>();
    m_tickLoop->attach(m_platform.makeDisplayLink(*m_panel));
    // A bubble's spring or a reaction's burst moves at the pace of the heads around it. Compact's
    // clock stands still (0), and the strip's animations then take every refresh.
    const auto paceAnimations = [&platform = m_platform](TickLoop::Profile profile) {
        platform.setAnimationFrameRate(profile.fps());
    };
    // Called once by hand for the profile the loop starts with; onProfileChange then takes care of
    // the later ones. The closure holds the platform and not the delegate, so it needs no lock.
    paceAnimations(m_tickLoop->profile());
    m_tickLoop->onProfileChange = paceAnimations;
    m_scene->registerIn(m_tickLoop);
}

void AppDelegate::wireStatusMenu()
{
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Flips the setting the scene holds at this moment instead of the menu's own mark. The
    // window's size and the mark follow in onCompactChanged, through applyCompactPanel.
    m_statusController->onToggleCompact = [weak] {
        auto self = weak.lock();
        if (self && self->m_scene)
            self->m_scene->setCompactMode(!self->m_scene->people()->owner().settings.compact);
    };
    // Goes through the usual entry point, so it does nothing while a window is already up, and in
    // a live run it opens at the identity step.
    m_statusController->onReplayOnboarding = [weak] {
        if (auto self = weak.lock())
            self->startOnboarding();
    };
    m_statusController->onIncomingTogether = [weak] {
        if (auto self = weak.lock(); self && self->m_mockLife)
            self->m_mockLife->sendIncomingTogetherInvite();
    };
}

void AppDelegate::wireShelfOwner()
{
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The studio reports the look first and the whole profile right after it; the look is saved with
    // the profile, so the studio's line waits for that save and appears only when it worked.
    m_scene->onSaveAppearance = [weak](const OwnerAppearance&) {
        if (auto self = weak.lock())
            self->m_appearanceSavePending = true;
    };
    // Once m_signingOut is set the profile is no longer written, so a late change cannot bring
    // back files that the sign-out is wiping. The menu is refreshed whether or not the save
    // worked.
    m_scene->onOwnerProfileChanged = [weak](const OwnerProfileData& profile) {
        auto self = weak.lock();
        if (!self)
            return;
        const bool saved = !self->m_signingOut && self->m_profileStore
            && self->m_profileStore->ownerProfileChanged(profile);
        // The exchange stands first so that the flag is cleared even when the save failed. With
        // the operands swapped, a failed save would leave it raised, and the next unrelated change
        // would log the line for a look that was saved at another time.
        if (std::exchange(self->m_appearanceSavePending, false) && saved)
            self->m_platform.log()("[studio] внешность сохранена");
        // A change made on the shelf (the studio, the composer) must not leave the menu's check marks
        // behind, or the next toggle would take two choices.
        self->refreshStatusFromShelf(profile.nowStatus);
    };
    m_scene->onAlwaysOnTopChanged = [weak](bool on) {
        if (auto self = weak.lock(); self && self->m_panel)
            self->m_panel->panel().setLevel(on ? kit::WindowLevel::floating : kit::WindowLevel::normal);
    };
    m_scene->onCompactChanged = [weak](bool on) {
        if (auto self = weak.lock())
            self->applyCompactPanel(on, true);
    };
    m_scene->onOverlayExtent = [weak](const std::optional<ShelfSceneView::OverlayExtent>& extent) {
        if (auto self = weak.lock())
            self->applyOverlayPanel(extent);
    };
}

// Sets either m_mockLife or m_liveLife, not both, and adds it to the clock. The rest of the
// delegate tells the two modes apart by testing these pointers.
void AppDelegate::makeAdapter(const LaunchEnvironment& launch, const BackendConfig& config, int64_t cardCount)
{
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    if (config.backend == Backend::mock) {
        auto mock = MockLifeAdapter::create(m_scene->people(), m_scene, launch.seedOrRandom(),
            MockLifeAdapter::Dependencies {
                .log = m_platform.log(),
                .diary = m_platform.log(),
                .now =
                    [weak] {
                        auto self = weak.lock();
                        // The clock has to return some date, so the system's stands in once the
                        // delegate is gone.
                        return self ? self->m_platform.now() : systemDate();
                    },
            });
        if (launch.timescale) {
            mock->director().setTimescale(*launch.timescale);
            m_platform.log()(timescaleLine(*launch.timescale));
        }
        m_tickLoop->add(mock);
        m_mockLife = mock;
        return;
    }
    // A live run starts with an empty set, so no slot is taken as present before the adapter has
    // anything to report.
    m_scene->setPresentSlots(std::set<int64_t> {});
    auto* activity = m_platform.desktopActivity();
    auto live = LiveLifeAdapter::create(m_scene->people(), m_scene, m_profileStore->profileStore(), config,
        cardCount,
        LiveLifeAdapter::Dependencies {
            .sensor = OwnerPresenceSensor([activity] { return activity ? activity->idleSeconds() : 0.0; },
                [activity] { return activity ? activity->frontApplicationIdentifier() : std::nullopt; }),
            .log = m_platform.log(),
            .environment = {},
        });
    // The callbacks are set before the adapter joins the clock, so its first step already finds
    // them in place.
    live->onNeedsOnboarding = [weak] {
        if (auto self = weak.lock())
            self->startOnboarding();
    };
    live->onNeedsLogin = [weak] {
        if (auto self = weak.lock()) {
            // Signing out is withdrawn while no account is signed in; onReady and revealShelf
            // offer it again.
            self->setSignOutAvailable(false);
            self->startLogin();
        }
    };
    // Does for an account that needs no window what revealShelf does after one: the shelf is
    // shown, and the live side is marked ready before the waiting invitation is flushed.
    live->onReady = [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->orderShelfFront();
        self->setSignOutAvailable(true);
        self->m_invitations->setLiveReady();
        self->flushPendingInvite();
    };
    // Enters the sign-out past its confirmation alert, so the teardown and relaunch start without
    // asking the owner.
    live->onAccountSwitched = [weak, config] {
        if (auto self = weak.lock())
            self->signOutConfirmed(config);
    };
    m_tickLoop->add(live);
    m_liveLife = live;
}

void AppDelegate::makeStatusItem()
{
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    m_statusController = std::make_unique<StatusItemController>(
        m_platform.makeStatusItem(), *m_panel, *m_placement, m_tickLoop, [weak] {
            if (auto self = weak.lock())
                self->m_platform.terminate();
        });
    // The menu checks the pace the simulation runs at now, which VIDAR_TIMESCALE may have set.
    if (m_mockLife)
        m_statusController->mockTimescale = m_mockLife->director().timescale();
    m_statusController->onMockTimescale = [weak](double timescale) {
        if (auto self = weak.lock(); self && self->m_mockLife)
            self->m_mockLife->director().setTimescale(timescale);
    };
    // A key chooses an activity. No key means the owner cleared it, and the whole now-status is
    // removed.
    m_statusController->onOwnerActivity = [weak](const std::optional<std::string>& key) {
        auto self = weak.lock();
        if (!self || !self->m_scene)
            return;
        if (key)
            self->m_scene->people()->setOwnerActivity(*key);
        else
            self->m_scene->applyOwnerNowStatus(std::nullopt);
    };
    m_statusController->onOwnerDND = [weak](bool on) {
        if (auto self = weak.lock(); self && self->m_scene)
            self->m_scene->setOwnerDND(on);
    };
    // Pulls the current state just before the menu is seen, which also covers changes that no
    // callback has reported.
    m_statusController->onMenuWillOpen = [weak] {
        if (auto self = weak.lock(); self && self->m_scene)
            self->refreshStatusFromShelf(self->m_scene->ownerProfileData().nowStatus);
    };
}

void AppDelegate::wireShelfInvites()
{
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    m_scene->onOwnerMoodChanged = [weak](const std::optional<Mood>& mood) {
        if (auto self = weak.lock(); self && self->m_liveLife)
            self->m_liveLife->setOwnerMood(mood);
    };
    // The adapter is looked up in the queued turn, not when the button is pressed, so the choice
    // between making a link and showing the notice rests on the state at that time.
    m_scene->onCreateInvite = [weak] {
        core::MainQueue::main().async([weak] {
            auto self = weak.lock();
            if (!self)
                return;
            if (self->m_liveLife)
                self->m_liveLife->createInviteLink();
            // Offline there is no account to make a link for: the panel says so instead of nothing.
            else if (self->m_scene)
                self->m_scene->panels().invitePanel->showCreateNotice(kLinkAfterSignIn);
        });
    };
    m_scene->onJoinByCode = [weak](const std::string& code) {
        core::MainQueue::main().async([weak, code] {
            if (auto self = weak.lock())
                self->previewInvite(code);
        });
    };
    // Unlike the two handlers above, this one acts at once, and with neither adapter set it does
    // nothing.
    m_scene->onAcceptInviteScreen = [weak] {
        auto self = weak.lock();
        if (self && self->m_liveLife)
            self->m_liveLife->acceptPendingInvite();
        else if (self && self->m_mockLife)
            self->m_mockLife->acceptPendingInvite();
    };
    m_scene->onOwnerNowStatusChanged = [weak](const std::optional<OwnerNowStatus>& status) {
        if (auto self = weak.lock())
            self->refreshStatusFromShelf(status);
    };
}

// Copies the shelf's state into the menu: the activity key, the do-not-disturb flag and the recent
// keys in the scene's order. An empty status clears the key. Calls made before makeStatusItem
// return early, so the launch makes one itself once the menu exists. The scene is used without a
// check and must exist by then.
void AppDelegate::refreshStatusFromShelf(const std::optional<OwnerNowStatus>& status)
{
    if (!m_statusController)
        return;
    m_statusController->currentActivityKey
        = status ? std::optional<std::string>(status->activity.key) : std::nullopt;
    m_statusController->currentDND = m_scene->people()->owner().dnd;
    std::vector<std::string> recent;
    for (const auto& preset : m_scene->people()->recentActivities())
        recent.push_back(preset.key);
    m_statusController->recentActivityKeys = std::move(recent);
}

void AppDelegate::bindFrameProfile(const LaunchEnvironment& launch)
{
    // A pinned profile holds for the whole run; otherwise hovering the shelf quickens the clock,
    // unless a profile was pinned from the menu.
    if (launch.pinnedProfile) {
        m_tickLoop->setProfile(*launch.pinnedProfile);
        return;
    }
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Not installed at all in a pinned run, so hovering cannot undo the pin. The menu's pin can
    // come and go, so it is tested on each hover change instead.
    m_scene->onHoverChange = [weak](bool hovering) {
        auto self = weak.lock();
        if (!self || !self->m_tickLoop
            || (self->m_statusController && self->m_statusController->pinnedProfile))
            return;
        self->m_tickLoop->setProfile(hovering ? TickLoop::Profile::onset : TickLoop::Profile::ambient);
    };
}

// The two watches stand apart: if the first cannot be set up, its error is reported and the second
// is still tried. SIGUSR1 writes a snapshot to the directory, and SIGUSR2 plays the demo scene.
void AppDelegate::installSnapshotSignals(const std::string& directory)
{
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    auto snap = m_platform.signals().watch(SIGUSR1, [weak, directory] {
        if (auto self = weak.lock())
            self->writeSnapshot(directory);
    });
    if (snap)
        m_snapSource = std::move(*snap);
    else
        m_platform.errors()("[snap] " + snap.error());
    auto demo = m_platform.signals().watch(SIGUSR2, [weak] {
        if (auto self = weak.lock())
            self->playDemoScene();
    });
    if (demo)
        m_replyDemoSource = std::move(*demo);
    else
        m_platform.errors()("[snap] " + demo.error());
}

// Runs after the saved position has been restored, so that move is not written back as if the
// owner had made it. Both handlers pass the overlay's current drop, so the placement can allow for
// the window's temporary growth, and then re-evaluate click-through, since the window may have
// moved under a resting pointer.
void AppDelegate::observeScreensAndMoves()
{
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    m_platform.screens().onScreensChanged = [weak] {
        auto self = weak.lock();
        if (!self || !self->m_panel)
            return;
        self->m_placement->validateAfterScreenChange(*self->m_panel, self->m_sizing->overlayGrowth().drop);
        self->m_clickThrough->evaluate();
    };
    m_panel->window().onMove = [weak] {
        auto self = weak.lock();
        if (!self || !self->m_panel)
            return;
        self->m_placement->save(*self->m_panel, self->m_sizing->overlayGrowth().drop);
        self->m_clickThrough->evaluate();
    };
}

void AppDelegate::orderShelfFront()
{
    if (m_panel)
        m_panel->panel().orderFront();
}

void AppDelegate::applicationWillTerminate()
{
    // The account's files are being wiped at this point, and a flush would write them again.
    if (m_signingOut)
        return;
    // The room record is finished before the flush, so that it can still be part of what gets
    // written. In a live run the adapter does the flushing, as it was given the profile store when
    // it was created; otherwise the delegate's own store does.
    if (m_scene)
        m_scene->finishRoomRecordAtQuit();
    if (m_liveLife)
        m_liveLife->flushDurable();
    else if (m_profileStore)
        m_profileStore->flushAtQuit();
}

// Changes only the menu's flag and check mark; the window's size is the business of
// applyCompactPanel.
void AppDelegate::setStatusCompact(bool compact)
{
    if (!m_statusController)
        return;
    m_statusController->compactOn = compact;
    m_statusController->compactItem().setState(
        compact ? kit::MenuItem::State::on : kit::MenuItem::State::off);
}

void AppDelegate::applyCompactPanel(bool compact, bool animated)
{
    setStatusCompact(compact);
    if (m_sizing)
        m_sizing->applyCompactPanel(compact, animated);
}

void AppDelegate::applyOverlayPanel(const std::optional<ShelfSceneView::OverlayExtent>& extent)
{
    if (m_sizing)
        m_sizing->applyOverlayPanel(extent);
}

void AppDelegate::installNotificationRelay()
{
    auto sink = std::make_unique<SystemNotificationSink>(m_platform.notificationCenter(), m_platform.log());
    // A session bus without a notification service is as good as none: the owner hears of it now, not
    // from the first notification that fails.
    sink->checkService();
    // Without a notification centre m_notifications stays empty and onKnock is not hooked, so
    // moments from the shelf are not passed to the desktop for the whole run.
    if (!sink->hasCenter())
        return;
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Set while the sink is still held here, because the next step moves it into the relay.
    sink->onOpen = [weak](bool opensHistory) {
        if (auto self = weak.lock())
            self->openFromNotification(opensHistory);
    };
    m_notifications = std::make_unique<NotificationRelay>(
        std::move(sink),
        [weak] {
            // While the first-run window is up the owner has not met the shelf yet: its friends'
            // moments wait in the history instead of reaching the desktop.
            auto self = weak.lock();
            return self && self->m_scene && !self->m_onboardingPanel
                && self->m_scene->people()->owner().settings.systemNotifications;
        },
        [weak] {
            auto self = weak.lock();
            return !self || self->shelfIsVisible();
        },
        [weak] {
            auto self = weak.lock();
            if (!self || !self->m_scene)
                return true;
            return self->m_scene->people()->owner().dnd
                || self->m_scene->people()->owner().settings.quietHours;
        });
    if (m_scene) {
        m_scene->onKnock = [weak](const HistoryEntry& entry) {
            auto self = weak.lock();
            if (self && self->m_notifications)
                self->m_notifications->entryAdded(entry);
        };
    }
}

// A compact shelf counts as not visible even when its window is on the screen, so the relay treats
// it like a hidden one.
bool AppDelegate::shelfIsVisible() const
{
    if (!m_panel)
        return false;
    const auto& panel = m_panel->panel();
    const bool compact = m_scene && m_scene->people()->owner().settings.compact;
    return panel.isVisible() && panel.isOnScreen() && !compact;
}

void AppDelegate::openFromNotification(bool opensHistory)
{
    if (!m_panel)
        return;
    // To the front without taking the focus from whatever the owner is typing in.
    m_panel->panel().orderFront();
    if (!opensHistory || !m_scene)
        return;
    // Compact mode is left first, so that the history opens on the full shelf. This changes the
    // owner's setting through the scene, just as the menu's toggle does.
    if (m_scene->people()->owner().settings.compact)
        m_scene->setCompactMode(false);
    m_scene->openHistory();
}

void AppDelegate::makeOwnerMirror()
{
    auto* activity = m_platform.desktopActivity();
    OwnerPresenceSensor sensor([activity] { return activity ? activity->idleSeconds() : 0.0; },
        [activity] { return activity ? activity->frontApplicationIdentifier() : std::nullopt; });
    m_ownerMirror = std::make_shared<OwnerMirrorAdapter>(m_scene, std::move(sensor),
        OwnerMirrorAdapter::Dependencies {
            .now = [this] { return m_platform.now(); }, .log = m_platform.log() });
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    // The adapter hears of the change before the scene does. The mock only raises a flag to
    // collect what happens, while the live one is told of the absence itself.
    m_ownerMirror->onOwnerAwayChange = [weak](bool away) {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->m_mockLife)
            self->m_mockLife->collectingForReprise = away;
        else if (self->m_liveLife)
            self->m_liveLife->setOwnerAway(away);
        if (self->m_scene)
            self->m_scene->setOwnerAway(away);
    };
    // Plays back what was missed while the owner was away. The live adapter may have no dispatcher
    // yet, and then there is nothing to replay.
    m_ownerMirror->onOwnerReturn = [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        if (self->m_mockLife)
            self->m_mockLife->replayMissed();
        else if (self->m_liveLife && self->m_liveLife->dispatcher())
            self->m_liveLife->dispatcher()->replayMissedDigest();
    };
    m_tickLoop->add(m_ownerMirror);
}

void AppDelegate::writeSnapshot(const std::string& directory)
{
    // The first-run window while it is up: the shelf is off the screen meanwhile.
    if (m_onboardingPanel && m_onboardingPanel->isVisible())
        vidar::writeSnapshot(
            m_onboardingPanel->window(), directory, m_platform.now(), m_platform.log(), m_platform.errors());
    else if (m_panel)
        vidar::writeSnapshot(
            m_panel->window(), directory, m_platform.now(), m_platform.log(), m_platform.errors());
}

} // namespace vidar
