// Signing out of the live account: the confirmation, the teardown and the relaunch.
#include "app/AppDelegate.h"
#include "app/AppPlatform.h"
#include "app/OwnerStorage.h"
#include "app/SignOut.h"
#include "app/StatusItemController.h"
#include "kit/services/AlertPresenter.h"
#include "kit/services/Menu.h"
#include "live/LiveLifeAdapter.h"

namespace vidar {

// Takes its own copy: the tray's action that calls it holds the configuration and is released below.
void AppDelegate::signOutOfAccount(BackendConfig config)
{
    if (m_signingOut)
        return;
    if (m_platform.alerts().runModal(SignOut::confirmation()) != size_t { 0 })
        return;
    // The alert ran a nested main loop: another request may have got through meanwhile.
    if (m_signingOut)
        return;
    signOutConfirmed(std::move(config));
}

void AppDelegate::signOutConfirmed(BackendConfig config)
{
    if (m_signingOut)
        return;
    m_signingOut = true;
    if (m_statusController) {
        m_statusController->onSignOut = nullptr;
        m_statusController->signOutItem().setHidden(true);
    }
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    SignOut::run(SignOut::Steps {
        .stopPersisting =
            [weak] {
                auto self = weak.lock();
                if (!self)
                    return;
                if (self->m_profileStore)
                    self->m_profileStore->stopPersisting();
                if (self->m_liveLife)
                    self->m_liveLife->stopPersisting();
            },
        .wipe = [config] { SignOut::wipeAccountFiles(config); },
        .signOutLive = m_liveLife
            ? std::function<void(std::function<void()>)>([weak](std::function<void()> done) {
                  auto self = weak.lock();
                  if (self && self->m_liveLife)
                      self->m_liveLife->signOut(4.0, std::move(done));
                  else
                      done();
              })
            : nullptr,
        .relaunch =
            [weak] {
                if (auto self = weak.lock())
                    self->relaunchApp();
            },
    });
}

void AppDelegate::relaunchApp()
{
    const auto started = m_platform.relaunch(SignOut::relaunchEnvironment(m_platform.environment()));
    if (!started) {
        m_signingOut = false;
        m_platform.errors()(started.error());
        m_platform.alerts().runModal(SignOut::relaunchFailure(started.error()));
    }
    m_platform.terminate();
}

} // namespace vidar
