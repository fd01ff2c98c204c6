#include "live/LiveLifeAdapter.h"

#include "live/BackendMapping.h"
#include "live/FriendGraphCoordinator.h"
#include "live/GraphReconciler.h"
#include "live/IdentityMap.h"
#include "live/InboxDispatcher.h"
#include "live/LiveScene.h"
#include "live/OwnerSync.h"
#include "live/PresenceHeartbeat.h"
#include "live/ShelfLiveScene.h"
#include "live/TogetherCoordinator.h"
#include "model/HistoryLog.h"
#include "model/ShelfPeople.h"
#include "model/UserProfileStore.h"
#include "net/EventCursorStore.h"
#include "net/TokenStore.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace vidar {

namespace {

std::optional<std::string> systemHostName()
{
    char name[256] {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return std::nullopt;
    return std::string(name);
}

} // namespace

double LiveLifeAdapter::profileRetryDelay(int failures)
{
    const int n = std::clamp(failures, 1, 16);
    return std::min(kProfileRetryFirst * std::ldexp(1.0, n - 1), kProfileRetryMax);
}

std::shared_ptr<LiveLifeAdapter> LiveLifeAdapter::create(std::shared_ptr<ShelfPeople> people,
    std::weak_ptr<ShelfSceneView> scene, UserProfileStore& profileStore, BackendConfig config,
    int64_t cardCount, Dependencies dependencies)
{
    auto owned = ShelfLiveScene::create(std::move(scene));
    std::weak_ptr<LiveScene> weak = owned;
    return make(std::move(people), std::move(weak), std::move(owned), profileStore, std::move(config),
        cardCount, std::move(dependencies));
}

std::shared_ptr<LiveLifeAdapter> LiveLifeAdapter::create(std::shared_ptr<ShelfPeople> people,
    std::weak_ptr<LiveScene> scene, UserProfileStore& profileStore, BackendConfig config, int64_t cardCount,
    Dependencies dependencies)
{
    return make(std::move(people), std::move(scene), nullptr, profileStore, std::move(config), cardCount,
        std::move(dependencies));
}

std::shared_ptr<LiveLifeAdapter> LiveLifeAdapter::make(std::shared_ptr<ShelfPeople> people,
    std::weak_ptr<LiveScene> scene, std::shared_ptr<ShelfLiveScene> ownedScene,
    UserProfileStore& profileStore, BackendConfig config, int64_t cardCount, Dependencies dependencies)
{
    std::shared_ptr<LiveLifeAdapter> adapter(new LiveLifeAdapter(std::move(people), std::move(scene),
        std::move(ownedScene), profileStore, std::move(config), cardCount, std::move(dependencies)));
    // A later turn of the main queue, so that the creator's callbacks are in place when it reports.
    core::MainQueue::main().async([weak = std::weak_ptr(adapter)] {
        if (auto self = weak.lock())
            bootstrap(self).detach();
    });
    return adapter;
}

LiveLifeAdapter::LiveLifeAdapter(std::shared_ptr<ShelfPeople> people, std::weak_ptr<LiveScene> scene,
    std::shared_ptr<ShelfLiveScene> ownedScene, UserProfileStore& profileStore, BackendConfig config,
    int64_t cardCount, Dependencies dependencies)
    : m_people(std::move(people))
    , m_scene(std::move(scene))
    , m_ownedScene(std::move(ownedScene))
    , m_profileStore(profileStore)
    , m_config(std::move(config))
    , m_cardCount(cardCount)
    , m_dependencies(std::move(dependencies))
    , m_log(m_dependencies.log ? m_dependencies.log : core::LogSink::standardOutput())
{
    m_api = ApiClient::create(m_config.apiBaseURL, m_dependencies.http);

    std::unique_ptr<TokenStore> store;
    if (auto file = m_config.stateFileURL("session.json"))
        store = std::make_unique<FileTokenStore>(*file, m_log);
    else if (m_dependencies.keyring)
        store = std::make_unique<KeychainTokenStore>(std::string(KeychainTokenStore::kService),
            std::string(KeychainTokenStore::kAccount), m_dependencies.keyring, m_log);
    else
        store = std::make_unique<KeychainTokenStore>(std::string(KeychainTokenStore::kService),
            std::string(KeychainTokenStore::kAccount), makeSystemKeyring(), m_log);

    std::optional<SessionManager::Credentials> credentials;
    if (m_config.devEmail && m_config.devPassword)
        credentials
            = SessionManager::Credentials { .email = *m_config.devEmail, .password = *m_config.devPassword };

    // The backend knows the platforms of the original clients only; the device name tells this one apart.
    WireDeviceInfo device { .platform = "macos",
        .name = m_dependencies.hostName ? m_dependencies.hostName : systemHostName() };
    m_session = SessionManager::create(m_api, std::move(store), std::move(credentials), std::move(device));

    // The base URL may carry credentials of its own; they never reach a log.
    log("[live] backend=" + m_config.apiBaseURL.redacted());
}

LiveLifeAdapter::~LiveLifeAdapter()
{
    if (m_profileRetry)
        m_profileRetry->cancel();
}

core::Task<void> LiveLifeAdapter::bootstrap(std::shared_ptr<LiveLifeAdapter> self)
{
    self->m_session->attach(*self->m_api);

    // The canary only tells the log whether the backend is reachable; the start goes on either way.
    auto health = co_await self->m_api->health();
    if (health)
        self->log(std::string("[live] canary ok — status=") + health->status
            + " db=" + (health->db ? "true" : "false"));
    else
        self->log("[live] canary FAIL — " + self->m_config.apiBaseURL.redacted() + ": "
            + health.error().description());

    const bool restored = self->m_session->hasSession();
    auto account = co_await self->m_session->ensureSession();
    if (self->m_signedOut)
        co_return;
    if (!account) {
        const auto& error = account.error();
        if (std::holds_alternative<SessionManager::SessionError>(error)) {
            if (self->onNeedsLogin) {
                self->log("[live] нет сессии и env-кредов — показываю экран входа");
                self->onNeedsLogin();
            } else {
                self->log("[live] нет сессии/кредов и нет UI входа — показываю полку");
                if (self->onReady)
                    self->onReady();
            }
        } else {
            self->log("[live] вход не удался: " + std::get<VidarNetError>(error).description());
            if (self->onReady)
                self->onReady();
        }
        co_return;
    }
    self->setOwnerAccountId(core::parseUuid(*account));
    self->log(std::string("[live] сессия ") + (restored ? "восстановлена из стора" : "поднята входом")
        + ": accountId=" + *account);
    co_await hydrateProfile(self);
}

core::Task<void> LiveLifeAdapter::hydrateProfile(std::shared_ptr<LiveLifeAdapter> self)
{
    auto me = co_await self->m_api->getMe();
    if (self->m_signedOut)
        co_return;
    if (!me) {
        self->log("[live] GET /me: " + me.error().description());
        if (self->onReady)
            self->onReady();
        // The shelf shows meanwhile; the profile is asked for again until it comes.
        self->scheduleProfileRetry();
        co_return;
    }
    self->applyMeProfile(*me);
    if (me->onboarded) {
        self->startLiveTransport();
        if (self->onReady)
            self->onReady();
    } else if (self->onNeedsOnboarding) {
        self->onNeedsOnboarding();
    }
}

void LiveLifeAdapter::scheduleProfileRetry()
{
    ++m_profileFailures;
    if (m_profileRetry)
        m_profileRetry->cancel();
    m_profileRetry = core::MainQueue::main().asyncAfter(
        profileRetryDelay(m_profileFailures), [weak = weak_from_this()] { retryProfile(weak).detach(); });
}

core::Task<void> LiveLifeAdapter::retryProfile(std::weak_ptr<LiveLifeAdapter> weak)
{
    auto self = weak.lock();
    // A sign-in meanwhile has fetched the profile and started the transport itself.
    if (!self || self->m_signedOut || self->m_transportStarted)
        co_return;
    auto me = co_await self->m_api->getMe();
    if (self->m_signedOut || self->m_transportStarted)
        co_return;
    if (!me) {
        // Said once when the fetch first failed; the retries stay quiet until one succeeds.
        self->scheduleProfileRetry();
        co_return;
    }
    self->m_profileFailures = 0;
    self->log("[live] профиль получен после повтора");
    self->applyMeProfile(*me);
    if (me->onboarded)
        self->startLiveTransport();
    else if (self->onNeedsOnboarding)
        self->onNeedsOnboarding();
}

void LiveLifeAdapter::applyMeProfile(const WireProfileMe& me)
{
    m_lastServerNowStatus
        = me.nowStatus ? std::optional(BackendMapping::ownerNowStatus(*me.nowStatus)) : std::nullopt;
    m_lastServerHandle = me.handle;
    const auto merged = BackendMapping::ownerProfile(me, m_profileStore.data());
    m_people->applyOwnerProfile(merged);
    m_people->setUnlocks(std::set<std::string>(me.unlocks.begin(), me.unlocks.end()));
    // After a sign-out has begun the profile file is about to go: nothing may bring it back.
    if (persisting())
        m_profileStore.saveProfile(merged);
    if (!me.nowStatus && merged.nowStatus && m_ownerSync)
        m_ownerSync->profileChanged(merged);
    setOwnerAccountId(core::parseUuid(me.accountId));
    log("[live] me: accountId=" + me.accountId + " handle=" + me.handle.value_or("—")
        + " onboarded=" + (me.onboarded ? "true" : "false"));
}

void LiveLifeAdapter::setOwnerAccountId(std::optional<core::Uuid> id)
{
    m_ownerAccountId = std::move(id);
    if (m_together)
        m_together->setOwnerId(m_ownerAccountId);
}

core::Task<LiveLifeAdapter::LoginRoute> LiveLifeAdapter::submitLogin(std::string email, std::string password)
{
    return login(shared_from_this(), std::move(email), std::move(password));
}

void LiveLifeAdapter::submitLogin(
    const std::string& email, const std::string& password, std::function<void(LoginRoute)> done)
{
    submitLogin(email, password).detach([done = std::move(done)](LoginRoute route) {
        if (done)
            done(std::move(route));
    });
}

core::Task<LiveLifeAdapter::LoginRoute> LiveLifeAdapter::login(
    std::shared_ptr<LiveLifeAdapter> self, std::string email, std::string password)
{
    auto account = co_await self->m_session->authenticate(std::move(email), std::move(password));
    if (!account) {
        if (const auto* api = account.error().apiError())
            co_return LoginRoute { .kind = LoginRoute::Kind::error, .text = authErrorText(*api) };
        co_return LoginRoute { .kind = LoginRoute::Kind::error, .text = "Нет связи с сервером" };
    }
    self->log("[live] вход выполнен");
    const auto accountId = core::parseUuid(*account);
    if (self->m_transportStarted && self->m_ownerAccountId && accountId != self->m_ownerAccountId) {
        // The running transport's cursor, slot map and coordinators belong to the first account.
        self->log("[live] вход под другим аккаунтом — выход и перезапуск");
        if (self->onAccountSwitched)
            self->onAccountSwitched();
        co_return LoginRoute { .kind = LoginRoute::Kind::ready };
    }
    auto me = co_await self->m_api->getMe();
    if (!me) {
        self->log("[live] GET /me после входа: " + me.error().description());
        self->startLiveTransport();
        co_return LoginRoute { .kind = LoginRoute::Kind::ready };
    }
    self->applyMeProfile(*me);
    if (!me->onboarded)
        co_return LoginRoute { .kind = LoginRoute::Kind::needsOnboarding };
    self->startLiveTransport();
    co_return LoginRoute { .kind = LoginRoute::Kind::ready };
}

std::string LiveLifeAdapter::authErrorText(const ApiError& error)
{
    const auto& code = error.code;
    if (code == "invalid_credentials")
        return "Неверный email или пароль";
    if (code == "validation_failed" || code == "invalid_body" || code == "invalid_handle")
        return "Проверь email и пароль (пароль от 8 символов)";
    if (code == "rate_limited")
        return "Слишком много попыток — подожди минуту";
    return "Не удалось войти (" + code + ")";
}

void LiveLifeAdapter::setOwnerAway(bool away)
{
    m_pendingOwnerAway = away;
    if (m_dispatcher && m_dispatcher->ownerAway() != away) {
        m_dispatcher->setOwnerAway(away);
        if (away)
            log(kOwnerAwayLine);
    }
}

void LiveLifeAdapter::setOwnerMood(const std::optional<Mood>& mood)
{
    m_ownerMood = mood;
    if (m_heartbeat)
        m_heartbeat->setOwnerMood(mood);
}

void LiveLifeAdapter::flushDurable()
{
    if (auto scene = m_scene.lock())
        scene->history()->saveNow();
    if (m_cursor)
        m_cursor->flush();
}

void LiveLifeAdapter::advance(double seconds)
{
    if (m_signedOut)
        return;
    if (m_heartbeat)
        m_heartbeat->advance(seconds);
    if (m_graph)
        m_graph->advance(seconds);
    if (m_friends)
        m_friends->advance(seconds);
}

} // namespace vidar
