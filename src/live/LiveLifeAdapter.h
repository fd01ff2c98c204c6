#pragma once

#include "model/Mood.h"
#include "net/BackendConfig.h"
#include "rig/Tickable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vidar {

class ShelfSceneView;
class UserProfileStore;

// The live mode's side of the shelf: the session, the roster and every exchange with the backend.
// For now it talks to no backend: its start reports the live side ready with nobody on the shelf, and
// every operation does nothing. Held by the application, ticked weakly by the frame clock; main thread
// only.
class LiveLifeAdapter final : public Tickable, public std::enable_shared_from_this<LiveLifeAdapter> {
public:
    // Holds the shelf view weakly; the profile store must outlive the adapter. Its start runs on the
    // main queue, after the caller has set the callbacks.
    static std::shared_ptr<LiveLifeAdapter> create(std::weak_ptr<ShelfSceneView> scene,
        UserProfileStore& profileStore, BackendConfig config, int64_t cardCount);

    // The account is not onboarded; there is no session and no credentials; the live side is ready.
    std::function<void()> onNeedsOnboarding;
    std::function<void()> onNeedsLogin;
    std::function<void()> onReady;

    void advance(double) override { }

    void acceptPendingInvite() { }
    void createInviteLink() { }
    void previewInvite(const std::string&) { }
    void setOwnerAway(bool) { }
    void setOwnerMood(const std::optional<Mood>&) { }
    // Writes the shelf's history at once.
    void flushDurable();
    // Tears the session down within `timeoutSeconds`, then calls `done`.
    void signOut(double timeoutSeconds, std::function<void()> done);

    const BackendConfig& config() const { return m_config; }
    int64_t cardCount() const { return m_cardCount; }

private:
    LiveLifeAdapter(std::weak_ptr<ShelfSceneView> scene, UserProfileStore& profileStore, BackendConfig config,
        int64_t cardCount);
    void start();

    std::weak_ptr<ShelfSceneView> m_scene;
    UserProfileStore& m_profileStore;
    BackendConfig m_config;
    int64_t m_cardCount;
};

} // namespace vidar
