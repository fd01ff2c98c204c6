#pragma once

#include "model/Mood.h"
#include "net/BackendConfig.h"
#include "panels/OnboardingView.h"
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

    // Where a sign-in leads: an onboarded account (the transport started), an account still to be
    // onboarded, or an error with a text for the owner.
    struct LoginRoute {
        enum class Kind { ready, needsOnboarding, error };
        Kind kind;
        std::string text {};
        bool operator==(const LoginRoute&) const = default;
    };

    void acceptPendingInvite() { }
    void createInviteLink() { }
    void previewInvite(const std::string&) { }
    void setOwnerAway(bool) { }
    void setOwnerMood(const std::optional<Mood>&) { }
    // Signs in with e-mail and password; the route arrives through `done` on the main thread. No
    // backend is spoken to yet, so every attempt fails.
    void submitLogin(
        const std::string& email, const std::string& password, std::function<void(LoginRoute)> done);
    // Writes the first-run result to the server, then starts the transport; nothing to write to yet.
    void completeOnboarding(const OnboardingView::Result&) { }
    // A one-use invitation: link, code and scope text to `done`; none can be created yet.
    void createInviteForOnboarding(
        std::function<void(const std::string& url, const std::string& code, const std::string& scope)>)
    {
    }
    // From here on the inbox cursor and the slot map write nothing (a sign-out is about to remove their
    // files); neither exists yet.
    void stopPersisting() { }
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
