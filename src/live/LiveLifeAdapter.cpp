#include "live/LiveLifeAdapter.h"

#include "core/MainQueue.h"
#include "model/HistoryLog.h"
#include "shelf/ShelfSceneView.h"

namespace vidar {

std::shared_ptr<LiveLifeAdapter> LiveLifeAdapter::create(std::weak_ptr<ShelfSceneView> scene,
    UserProfileStore& profileStore, BackendConfig config, int64_t cardCount)
{
    std::shared_ptr<LiveLifeAdapter> adapter(
        new LiveLifeAdapter(std::move(scene), profileStore, std::move(config), cardCount));
    core::MainQueue::main().async([weak = std::weak_ptr(adapter)] {
        if (auto self = weak.lock())
            self->start();
    });
    return adapter;
}

LiveLifeAdapter::LiveLifeAdapter(std::weak_ptr<ShelfSceneView> scene, UserProfileStore& profileStore,
    BackendConfig config, int64_t cardCount)
    : m_scene(std::move(scene))
    , m_profileStore(profileStore)
    , m_config(std::move(config))
    , m_cardCount(cardCount)
{
}

void LiveLifeAdapter::start()
{
    // No backend is spoken to yet: the shelf is shown as it is, empty.
    if (onReady)
        onReady();
}

void LiveLifeAdapter::flushDurable()
{
    if (auto scene = m_scene.lock())
        scene->history()->saveNow();
}

void LiveLifeAdapter::submitLogin(
    const std::string&, const std::string&, std::function<void(LoginRoute)> done)
{
    core::MainQueue::main().async([done = std::move(done)] {
        if (done)
            done(LoginRoute { .kind = LoginRoute::Kind::error, .text = "нет соединения" });
    });
}

void LiveLifeAdapter::signOut(double, std::function<void()> done)
{
    if (done)
        done();
}

} // namespace vidar
