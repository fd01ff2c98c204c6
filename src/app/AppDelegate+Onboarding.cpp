// The application's invitation links, its first-run and sign-in window, and the shelf's reveal.
#include "app/AppDelegate.h"
#include "app/AppPlatform.h"
#include "app/InvitationLinks.h"
#include "app/OwnerStorage.h"
#include "app/StatusItemController.h"
#include "core/MainQueue.h"
#include "kit/ViewAnimationGroup.h"
#include "kit/Window.h"
#include "kit/services/Menu.h"
#include "kit/services/Panel.h"
#include "live/LiveLifeAdapter.h"
#include "mock/MockLifeAdapter.h"
#include "panels/OnboardingPanel.h"
#include "rig/TickLoop.h"
#include "shelf/ShelfPanel.h"

namespace vidar {

// Runs before either life adapter exists, so the callbacks look the adapters up when they are
// called instead of capturing one now. They hold the delegate weakly because it owns
// m_invitations: a strong reference stored in there would form a cycle and keep both alive.
void AppDelegate::makeInvitations()
{
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    m_invitations = std::make_unique<InvitationLinks>(InvitationLinks::Dependencies {
        .log = m_platform.log(),
        // The mock mode answers a link with a simulated inviter.
        .hasLive =
            [weak] {
                auto self = weak.lock();
                return self && (self->m_liveLife || self->m_mockLife);
            },
        .preview =
            [weak](const std::string& code) {
                // The code is copied into the closure, since the reference is good only for the
                // duration of the call. The delegate is locked again inside, because it may be
                // gone by the time the queue gets there.
                core::MainQueue::main().async([weak, code] {
                    if (auto self = weak.lock())
                        self->previewInvite(code);
                });
            },
    });
}

void AppDelegate::previewInvite(const std::string& code)
{
    // makeAdapter sets one of the two. While neither is set the code is dropped here, so a code
    // that has to wait belongs with m_invitations.
    if (m_liveLife)
        m_liveLife->previewInvite(code);
    else if (m_mockLife)
        m_mockLife->previewInvite(code);
}

bool AppDelegate::liveReady() const
{
    return m_invitations && m_invitations->liveReady();
}

std::optional<std::string> AppDelegate::pendingInviteCode() const
{
    return m_invitations ? m_invitations->pendingInviteCode() : std::nullopt;
}

void AppDelegate::handleGetURL(const std::string& url)
{
    if (m_invitations)
        m_invitations->handleURL(url);
}

void AppDelegate::applyInviteCode(const std::string& code)
{
    if (m_invitations)
        m_invitations->applyInviteCode(code);
}

void AppDelegate::flushPendingInvite()
{
    if (m_invitations)
        m_invitations->flushPendingInvite();
}

void AppDelegate::rememberInviteCode(const std::string& code)
{
    // A code that InvitationLinks turns down ends here, without a notice. With no window open an
    // accepted code is still remembered; only the notice is skipped.
    if (!m_invitations || !m_invitations->rememberInviteCode(code))
        return;
    // Told before a preview can start, so the notice stands whatever the live side answers.
    if (m_onboardingPanel)
        m_onboardingPanel->onboarding()->showInviteNotice("Код принят — покажем приглашение после входа");
}

// The live adapter is checked now and once more in the queued turn, as it may change in between.
// The answer goes to whichever window m_onboardingPanel holds when it arrives and is dropped if
// there is none by then.
void AppDelegate::createInviteDuringOnboarding()
{
    if (!m_liveLife) {
        // No link is coming, so the link line stops promising one.
        if (m_onboardingPanel)
            m_onboardingPanel->onboarding()->showInviteFailed(kLinkAfterSignIn);
        return;
    }
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    core::MainQueue::main().async([weak] {
        auto self = weak.lock();
        if (!self || !self->m_liveLife)
            return;
        self->m_liveLife->createInviteForOnboarding(
            [weak](const std::optional<LiveLifeAdapter::OnboardingInvite>& invite) {
                auto self = weak.lock();
                if (!self || !self->m_onboardingPanel)
                    return;
                if (invite)
                    self->m_onboardingPanel->onboarding()->showCreatedInvite(invite->url, invite->code);
                else
                    self->m_onboardingPanel->onboarding()->showInviteFailed(
                        LiveLifeAdapter::kCreateInviteFailed);
            });
    });
}

// Hides the shelf and returns a window that is wired but neither shown nor stored. The caller adds
// what its own flow needs and passes it to showOnboardingPanel; revealShelf later brings the shelf
// back.
std::unique_ptr<OnboardingPanel> AppDelegate::makeOnboardingPanel()
{
    if (m_panel)
        m_panel->panel().orderOut();
    auto panel = m_platform.makeOnboardingPanel();
    auto& view = *panel->onboarding();
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    view.onFinish = [weak](const OnboardingView::Result& result) {
        if (auto self = weak.lock())
            self->finishOnboarding(result);
    };
    view.onInviteByLink = [weak] {
        if (auto self = weak.lock())
            self->createInviteDuringOnboarding();
    };
    view.onJoinByCode = [weak](const std::string& code) {
        if (auto self = weak.lock())
            self->rememberInviteCode(code);
    };
    return panel;
}

void AppDelegate::showOnboardingPanel(std::unique_ptr<OnboardingPanel> panel)
{
    panel->centerOnScreen();
    panel->makeKeyAndOrderFront();
    // Storing the pointer marks the window as open: from here startOnboarding and startLogin
    // return at once, the notification relay holds back, and writeSnapshot picks this window while
    // it is visible.
    m_onboardingPanel = std::move(panel);
}

void AppDelegate::startOnboarding()
{
    // One window serves both flows. If startLogin has already opened it, a request for onboarding
    // is ignored here, and that window is told to go on through AuthOutcome::proceed().
    if (m_onboardingPanel)
        return;
    auto panel = makeOnboardingPanel();
    // Signed in already: the account only lacks its name and handle.
    if (m_liveLife)
        panel->onboarding()->showIdentityStep();
    panel->onboarding()->registerIn(m_tickLoop);
    showOnboardingPanel(std::move(panel));
}

void AppDelegate::startLogin()
{
    if (m_onboardingPanel)
        return;
    auto panel = makeOnboardingPanel();
    auto& view = *panel->onboarding();
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    view.onExistingUser = [weak] {
        if (auto self = weak.lock())
            self->revealShelf();
    };
    // The answer comes after this call has returned, so done is copied into the login callback. A
    // ready route gives done(), needsOnboarding gives proceed(), and error passes route.text on
    // for the window to show. With no live adapter the failure is reported at once, so the window
    // is not left waiting.
    view.authenticate = [weak](const std::string& email, const std::string& password,
                            std::function<void(OnboardingView::AuthOutcome)> done) {
        auto self = weak.lock();
        if (!self || !self->m_liveLife) {
            done(OnboardingView::AuthOutcome::failed("нет соединения"));
            return;
        }
        self->m_liveLife->submitLogin(email, password, [done](const LiveLifeAdapter::LoginRoute& route) {
            switch (route.kind) {
            case LiveLifeAdapter::LoginRoute::Kind::ready:
                done(OnboardingView::AuthOutcome::done());
                break;
            case LiveLifeAdapter::LoginRoute::Kind::needsOnboarding:
                done(OnboardingView::AuthOutcome::proceed());
                break;
            case LiveLifeAdapter::LoginRoute::Kind::error:
                done(OnboardingView::AuthOutcome::failed(route.text));
                break;
            }
        });
    };
    view.registerIn(m_tickLoop);
    view.showLoginStep();
    showOnboardingPanel(std::move(panel));
}

// Applies the answers to the scene, queues them for the live adapter and reveals the shelf. The
// reveal happens in this turn, so the shelf is back before completeOnboarding runs.
void AppDelegate::finishOnboarding(const OnboardingView::Result& result)
{
    if (!m_scene)
        return;
    // First, so that every profile report the changes below make carries it.
    m_scene->setOwnerOnboarded(true);
    m_scene->applyOwnerAppearance(result.appearance);
    m_scene->setOwnerIdentity(result.name, result.handle, {});
    // An empty handle counts as no invitation: with addFriendBot false and inviteHandle "" the
    // demo card is shown, unless the profile says it was dismissed earlier.
    const bool invitesSomeone = result.addFriendBot || (result.inviteHandle && !result.inviteHandle->empty());
    const bool demoDismissed = m_profileStore && m_profileStore->profile().settings.demoDismissed;
    if (!invitesSomeone && !demoDismissed)
        m_scene->setDemoCardShown(true);
    if (auto status = result.startNowStatus())
        m_scene->applyOwnerNowStatus(std::move(*status));
    m_platform.log()("[onboarding] завершён: name=" + result.name.value_or("—")
        + " handle=" + result.handle.value_or("—"));
    if (m_liveLife) {
        const std::weak_ptr<AppDelegate> weak = weak_from_this();
        core::MainQueue::main().async([weak, result] {
            if (auto self = weak.lock(); self && self->m_liveLife)
                self->m_liveLife->completeOnboarding(result);
        });
    }
    revealShelf();
}

void AppDelegate::setSignOutAvailable(bool available)
{
    // In a mock run the menu item is left untouched. m_backendConfig is stored late in the launch,
    // so a call made before that has no effect either.
    if (!m_backendConfig || m_backendConfig->backend != Backend::live || !m_statusController)
        return;
    if (available) {
        const std::weak_ptr<AppDelegate> weak = weak_from_this();
        m_statusController->onSignOut = [weak, config = *m_backendConfig] {
            if (auto self = weak.lock())
                self->signOutOfAccount(config);
        };
    } else {
        m_statusController->onSignOut = nullptr;
    }
    m_statusController->signOutItem().setHidden(!available);
}

// The common end of both window flows: finishOnboarding calls it, and so does an existing user's
// sign-in. Readiness is set before the flush, so that a waiting invitation finds the live side
// marked ready.
void AppDelegate::revealShelf()
{
    if (m_invitations)
        m_invitations->setLiveReady();
    flushPendingInvite();
    if (m_onboardingPanel) {
        m_onboardingPanel->orderOut();
        // Released in a later turn: the reveal may come from one of the window's own callbacks.
        core::MainQueue::main().async(
            [closed = std::shared_ptr<OnboardingPanel>(std::move(m_onboardingPanel))] {});
    }
    setSignOutAvailable(true);
    if (!m_panel)
        return;
    // The desktop's windows have no opacity of their own here: the shelf's content fades in instead.
    auto& content = m_panel->contentView();
    // Set before the window is ordered front, otherwise the shelf would show at full strength for
    // a moment and then start its fade.
    content.setAlpha(0);
    m_panel->panel().orderFront();
    kit::ViewAnimationGroup::run(0.4, [&content] { content.setAlpha(1); });
}

} // namespace vidar
