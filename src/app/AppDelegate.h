#pragma once

#include "app/LaunchEnvironment.h"
#include "net/BackendConfig.h"
#include "panels/OnboardingView.h"
#include "shelf/ShelfSceneView.h"

#include <memory>
#include <optional>
#include <string>

namespace kit {
class SignalWatch;
}

namespace vidar {

class AppPlatform;
class ClickThroughController;
struct DemoStage;
class InvitationLinks;
class LiveLifeAdapter;
class MockLifeAdapter;
class NotificationRelay;
class OnboardingPanel;
class OwnerMirrorAdapter;
class OwnerStorage;
class ScreenPlacement;
class ShelfPanel;
class ShelfWindowSizing;
class StatusItemController;
class TickLoop;

// The spine of the program: when launching finishes it reads the environment, opens the owner's
// stores, builds the shelf window and the shelf view, the frame clock, the click-through controller,
// the tray's status item and the mock or live adapter, and wires them together. It owns all of them
// for the life of the process; every closure it hands out holds it weakly and does nothing once it is
// gone. Main thread only.
class AppDelegate final : public std::enable_shared_from_this<AppDelegate> {
public:
    // Why no invitation link can be made without an account: the first run's words, also in the
    // offline shelf's invite panel.
    static constexpr const char* kLinkAfterSignIn = "Ссылка появится после входа";

    // Every field starts empty; nothing else happens until the launch. `platform` must outlive it.
    static std::shared_ptr<AppDelegate> create(AppPlatform& platform);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch sequence; runs once.
    void applicationDidFinishLaunching();
    // The run ends: what the mode keeps is saved at once (nothing during a sign-out).
    void applicationWillTerminate();

    // The operations the wiring calls.
    void applyCompactPanel(bool compact, bool animated);
    void applyOverlayPanel(const std::optional<ShelfSceneView::OverlayExtent>& extent);
    void installNotificationRelay();

    // Invitation links and the first run.
    // A link opened from outside: its code is kept for the live shelf; anything else is ignored.
    void handleGetURL(const std::string& url);
    void applyInviteCode(const std::string& code);
    void flushPendingInvite();
    // Asks the live side, or the simulation, for the invitation of a code and its join card.
    void previewInvite(const std::string& code);
    // A code typed in the first-run window.
    void rememberInviteCode(const std::string& code);
    // The first-run window's request for an invitation link.
    void createInviteDuringOnboarding();
    // The first-run window from its first step (from the identity step when signed in live).
    void startOnboarding();
    // The first-run window at its sign-in form.
    void startLogin();
    // The end of the first run: the owner's choices go onto the shelf (and to the server), and the
    // shelf comes back.
    void finishOnboarding(const OnboardingView::Result& result);
    // The live sign-out entry of the tray; nothing in the mock mode.
    void setSignOutAvailable(bool available);
    // Closes the first-run window and fades the shelf in; the live side counts as ready from here on.
    void revealShelf();

    // Sign-out: asks the owner, stops every store, deletes the account's files, ends the live session,
    // deletes again and relaunches.
    void signOutOfAccount(BackendConfig config);
    // The teardown and relaunch without asking: the owner has confirmed, or signed in to another account
    // while the live transport served the first one.
    void signOutConfirmed(BackendConfig config);
    // Starts the program afresh and ends this run, on every path.
    void relaunchApp();

    // SIGUSR1 with a snapshot directory: a PNG of the first-run window while it is shown, else of the
    // shelf window, into `directory`.
    void writeSnapshot(const std::string& directory);
    // SIGUSR2 with a snapshot directory: stages the demo scene VIDAR_DEMO names (AppDelegate+DemoScenes).
    void playDemoScene();
    // Every card shows one availability, the owner replies fast.
    void demoAvailabilities();

    ShelfPanel* panel() const { return m_panel.get(); }
    const std::shared_ptr<ShelfSceneView>& scene() const { return m_scene; }
    const std::shared_ptr<TickLoop>& tickLoop() const { return m_tickLoop; }
    const std::shared_ptr<ClickThroughController>& clickThrough() const { return m_clickThrough; }
    StatusItemController* statusController() const { return m_statusController.get(); }
    const std::shared_ptr<MockLifeAdapter>& mockLife() const { return m_mockLife; }
    const std::shared_ptr<LiveLifeAdapter>& liveLife() const { return m_liveLife; }
    OwnerStorage* profileStore() const { return m_profileStore.get(); }
    bool hasSnapSource() const { return m_snapSource != nullptr; }
    bool hasReplyDemoSource() const { return m_replyDemoSource != nullptr; }
    NotificationRelay* notifications() const { return m_notifications.get(); }
    const std::shared_ptr<OwnerMirrorAdapter>& ownerMirror() const { return m_ownerMirror; }
    bool liveReady() const;
    std::optional<std::string> pendingInviteCode() const;
    OnboardingPanel* onboardingPanel() const { return m_onboardingPanel.get(); }
    bool signingOut() const { return m_signingOut; }
    const std::optional<BackendConfig>& backendConfig() const { return m_backendConfig; }

private:
    explicit AppDelegate(AppPlatform& platform);

    // The launch's steps: the shelf view in the window, the window where it was, the frame clock, and
    // the tray menu's commands.
    void makeShelfScene(const LaunchEnvironment& launch, const OwnerProfileData& profile);
    void placeShelfWindow(const AppSettings& settings, Backend backend);
    void startFrameClock();
    void wireStatusMenu();
    void wireShelfOwner();
    void makeAdapter(const LaunchEnvironment& launch, const BackendConfig& config, int64_t cardCount);
    void makeStatusItem();
    void wireShelfInvites();
    void bindFrameProfile(const LaunchEnvironment& launch);
    void installSnapshotSignals(const std::string& directory);
    void observeScreensAndMoves();
    void orderShelfFront();
    void refreshStatusFromShelf(const std::optional<OwnerNowStatus>& status);
    void setStatusCompact(bool compact);
    void makeOwnerMirror();
    void makeInvitations();
    // The first-run window with the callbacks both flows share.
    std::unique_ptr<OnboardingPanel> makeOnboardingPanel();
    void showOnboardingPanel(std::unique_ptr<OnboardingPanel> panel);
    bool shelfIsVisible() const;
    void openFromNotification(bool opensHistory);
    // What a demo scene works with now; its delayed steps get a fresh one when they run.
    DemoStage demoStage();

    AppPlatform& m_platform;

    std::unique_ptr<ShelfPanel> m_panel;
    std::shared_ptr<ShelfSceneView> m_scene;
    std::shared_ptr<TickLoop> m_tickLoop;
    std::shared_ptr<ClickThroughController> m_clickThrough;
    std::unique_ptr<ScreenPlacement> m_placement;
    std::unique_ptr<StatusItemController> m_statusController;
    std::shared_ptr<MockLifeAdapter> m_mockLife;
    std::shared_ptr<LiveLifeAdapter> m_liveLife;
    std::shared_ptr<OwnerMirrorAdapter> m_ownerMirror;
    std::unique_ptr<NotificationRelay> m_notifications;
    // The owner's profile store and the history log the shelf view is given.
    std::unique_ptr<OwnerStorage> m_profileStore;
    std::unique_ptr<kit::SignalWatch> m_snapSource;
    std::unique_ptr<kit::SignalWatch> m_replyDemoSource;
    // The window's size: compact, full, or grown for overlays.
    std::unique_ptr<ShelfWindowSizing> m_sizing;
    std::unique_ptr<OnboardingPanel> m_onboardingPanel;
    // The pending invitation code and whether the live side is ready.
    std::unique_ptr<InvitationLinks> m_invitations;
    bool m_signingOut { false };
    // The studio saved a look whose profile report is still to come.
    bool m_appearanceSavePending { false };
    std::optional<BackendConfig> m_backendConfig;
};

} // namespace vidar
