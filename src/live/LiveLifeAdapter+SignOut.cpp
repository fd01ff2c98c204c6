// Sign-out: the live side falls silent, writes nothing more, wipes the stored tokens and revokes the session
// without letting a slow server hold up the relaunch.
#include "live/IdentityMap.h"
#include "live/LiveLifeAdapter.h"
#include "live/LiveScene.h"
#include "live/TogetherCoordinator.h"
#include "model/HistoryLog.h"
#include "net/EventCursorStore.h"

namespace vidar {

namespace {

// Ends when every request it was given has been answered, or when the time limit has passed, whichever
// comes first. Requests still open then are left to finish on their own: the process is about to end.
class BoundedWait final : public std::enable_shared_from_this<BoundedWait> {
public:
    explicit BoundedWait(int pending)
        : m_pending(pending)
    {
    }

    core::Task<void> run(std::vector<core::Task<void>> requests, double limit)
    {
        auto self = shared_from_this();
        for (auto& request : requests)
            std::move(request).detach([self] { self->oneDone(); });
        auto start = [self, limit](core::Completion<void> done) {
            self->m_done = done;
            if (self->m_pending <= 0) {
                done();
                return;
            }
            self->m_timer = core::MainQueue::main().asyncAfter(limit, [done] { done(); });
        };
        co_await core::awaitCallback<void>(std::move(start));
        if (m_timer)
            m_timer->cancel();
    }

private:
    void oneDone()
    {
        if (--m_pending == 0 && m_done)
            (*m_done)();
    }

    int m_pending;
    std::optional<core::Completion<void>> m_done;
    std::shared_ptr<core::WorkItem> m_timer;
};

// The leave goes first and is answered before the logout starts: the logout revokes the session, and a
// leave that reached the server after it would be refused, leaving the owner sitting in the room for the
// friends and for the next sign-in.
core::Task<void> leaveThenLogout(std::shared_ptr<ApiClient> api, std::optional<std::string> roomId)
{
    if (roomId) {
        auto left = co_await api->leaveRoom(std::move(*roomId));
        (void)left;
    }
    auto result = co_await api->logout();
    (void)result;
}

} // namespace

void LiveLifeAdapter::stopPersisting()
{
    m_persistenceStopped = true;
    if (m_profileRetry)
        m_profileRetry->cancel();
    if (m_cursor)
        m_cursor->stopPersisting();
    if (m_identity)
        m_identity->setPersistenceOff(true);
    if (auto scene = m_scene.lock())
        scene->history()->stopPersisting();
}

core::Task<void> LiveLifeAdapter::signOut(double timeoutSeconds)
{
    auto self = shared_from_this();
    m_signedOut = true;
    if (m_ws) {
        m_ws->stop();
        m_ws = nullptr;
    }
    // The owner leaves the room here at once; the server hears it within the same limit as the logout, and
    // before it, so that the friends do not see the owner sitting in it after the relaunch.
    std::optional<std::string> leaving;
    if (m_together && m_together->activeRoom()) {
        leaving = m_together->activeRoom()->roomId;
        m_together->setActiveRoom(std::nullopt);
    }
    stopPersisting();
    m_session->forgetLocally();

    std::vector<core::Task<void>> requests;
    requests.push_back(leaveThenLogout(m_api, std::move(leaving)));
    auto wait = std::make_shared<BoundedWait>(static_cast<int>(requests.size()));
    co_await wait->run(std::move(requests), std::max(0.0, timeoutSeconds));
    log("[live] выход из аккаунта: токены стёрты, ревок отправлен");
}

void LiveLifeAdapter::signOut(double timeoutSeconds, std::function<void()> done)
{
    signOut(timeoutSeconds).detach([done = std::move(done)] {
        if (done)
            done();
    });
}

} // namespace vidar
