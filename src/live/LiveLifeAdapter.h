#pragma once

#include "core/LogSink.h"
#include "core/MainQueue.h"
#include "core/Task.h"
#include "core/Uuid.h"
#include "model/Mood.h"
#include "model/OwnerNowStatus.h"
#include "model/OwnerPresenceSensor.h"
#include "net/ApiClient.h"
#include "net/BackendConfig.h"
#include "net/SessionManager.h"
#include "net/WebSocketClient.h"
#include "panels/OnboardingView.h"
#include "rig/Tickable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vidar {

namespace DebugTriggers {
struct Action;
}
class EventCursorStore;
class FriendGraphCoordinator;
class GraphReconciler;
class HttpTransport;
class IdentityMap;
class InboxDispatcher;
class Keyring;
class LiveScene;
class OutboundSender;
class OwnerSync;
class PresenceHeartbeat;
class RealtimeTransport;
class ShelfLiveScene;
class ShelfPeople;
class ShelfSceneView;
class TogetherCoordinator;
class UserProfileStore;

// The live mode's side of the shelf. From its creation it owns the REST client and the session: it restores
// or establishes the session, fetches the owner's profile and reports where the shell goes next (ready,
// onboarding or sign-in). Once the owner is signed in and onboarded it builds the live transport once: the
// slot map, the roster reconciler, the inbox cursor and dispatcher, the outbound sender, the together and
// friend-graph coordinators, the owner sync, the realtime channel and the heartbeat, and binds the shelf's
// callbacks to them. What it learns about people goes into the shelf's people, which the shelf follows; the
// shelf itself is told only the moments. At sign-out it silences all of it and revokes the session within a
// time limit.
//
// Held by the application for the life of the process, ticked weakly by the frame clock; holds the shelf
// weakly and shares the people with it. Main thread only; every network step is a task that resumes on the
// main queue.
class LiveLifeAdapter final : public Tickable, public std::enable_shared_from_this<LiveLifeAdapter> {
public:
    // What the adapter reaches the outside world through; every part left empty is the program's own.
    struct Dependencies {
        // The HTTP exchanges of the REST client; libcurl when none.
        std::shared_ptr<HttpTransport> http {};
        // The realtime channel's connections; Boost.Beast when none.
        std::shared_ptr<RealtimeTransport> realtime {};
        // Where the session is kept without a state directory; the desktop keyring when none.
        std::shared_ptr<Keyring> keyring {};
        // The device name sent at sign-in; the system's host name when none.
        std::optional<std::string> hostName {};
        // The owner's idleness and front application for the heartbeat; none reads as always active.
        std::optional<OwnerPresenceSensor> sensor {};
        // The "[live]" lines; standard output when none.
        core::LogSink log {};
        // The environment the development triggers read; the process's own when none.
        std::function<BackendConfig::Environment()> environment {};
    };

    // Where a sign-in leads: an onboarded account (the transport started), an account still to be
    // onboarded, or an error with a text for the owner.
    struct LoginRoute {
        enum class Kind { ready, needsOnboarding, error };
        Kind kind;
        std::string text {};
        bool operator==(const LoginRoute&) const = default;
    };

    // The wait before the n-th retry (from 1) of a profile fetch that failed at launch.
    static constexpr double kProfileRetryFirst = 5;
    static constexpr double kProfileRetryMax = 120;
    static double profileRetryDelay(int failures);

    // The people the shelf follows and the shelf view behind the live side's interface; the profile store
    // must outlive the adapter. The session start runs on the main queue, after the caller has set the
    // callbacks.
    static std::shared_ptr<LiveLifeAdapter> create(std::shared_ptr<ShelfPeople> people,
        std::weak_ptr<ShelfSceneView> scene, UserProfileStore& profileStore, BackendConfig config,
        int64_t cardCount, Dependencies);
    // The same over any shelf (a test's recording one).
    static std::shared_ptr<LiveLifeAdapter> create(std::shared_ptr<ShelfPeople> people,
        std::weak_ptr<LiveScene> scene, UserProfileStore& profileStore, BackendConfig config,
        int64_t cardCount, Dependencies);
    ~LiveLifeAdapter() override;

    // The account is not onboarded; there is no session and no credentials; the live side is ready.
    std::function<void()> onNeedsOnboarding;
    std::function<void()> onNeedsLogin;
    std::function<void()> onReady;
    // A sign-in put another account in place of the one the running transport serves: the shell signs out
    // and relaunches, so that nothing of the first account mixes with the second.
    std::function<void()> onAccountSwitched;

    // Forwards the frame time to the heartbeat, the roster reconciler and the friend graph; nothing after
    // sign-out.
    void advance(double seconds) override;

    // Signs in with e-mail and password (registering a new e-mail) and fetches the profile.
    core::Task<LoginRoute> submitLogin(std::string email, std::string password);
    // The same for a caller without tasks: the route arrives through `done` on the main thread.
    void submitLogin(
        const std::string& email, const std::string& password, std::function<void(LoginRoute)> done);

    void setOwnerAway(bool away);
    void setOwnerMood(const std::optional<Mood>& mood);
    // At quit: the history and the inbox cursor are written at once.
    void flushDurable();

    // From here on the inbox cursor, the slot map, the history and the owner's profile write nothing (a
    // sign-out is about to remove their files).
    void stopPersisting();
    // Silences the live side for good and revokes the session: the channel stops, an active room is left,
    // nothing is written any more, the stored tokens are wiped, and the server's logout and the room's leave
    // are awaited for at most `timeoutSeconds`.
    core::Task<void> signOut(double timeoutSeconds);
    // The same for a caller without tasks; `done` runs on the main thread when it is over.
    void signOut(double timeoutSeconds, std::function<void()> done);

    // ---- Invitations and the first run's write-back (LiveLifeAdapter+Invitations.cpp) ----

    // A one-use invitation link for the invite panel; a failure is said in the panel.
    void createInviteLink();
    // Fetches who invites with `code` and shows the join card. A code that is no invitation code is refused
    // before anything is sent. When the preview cannot be fetched the join card still comes up, with the
    // error on it: joining then waits for the owner's press.
    void previewInvite(const std::string& code);
    // The join card's accept: joins with the previewed code; nothing without one.
    void acceptPendingInvite();
    // Joins with a code without a preview.
    void joinByInviteCode(const std::string& code);
    // The join card's text for a failed join, by the server's error code.
    static std::string joinErrorText(const VidarNetError&);
    // The code whose join card is shown, until its accept is pressed.
    const std::optional<std::string>& pendingInvite() const { return m_pendingInvite; }

    // An invitation created during the first run, with the owner's name for the message that shares it.
    struct OnboardingInvite {
        std::string url;
        std::string code;
        std::optional<std::string> ownerName;
    };
    // Creates a one-use invitation for the first run's friends step; `done` gets it on the main thread, or
    // none when it could not be created.
    void createInviteForOnboarding(std::function<void(std::optional<OnboardingInvite>)> done);
    // The first run is over and applied to the shelf: its choices are written to the server (handle,
    // appearance, name, start status, the onboarded flag, in that order, each failure logged and passed
    // over), then the transport starts and the chosen friend requests go out.
    void completeOnboarding(const OnboardingView::Result&);
    // The same as a task, which ends when the friend requests have been handed on.
    core::Task<void> writeOnboarding(OnboardingView::Result result);

    static constexpr const char* kCreateInviteFailed = "Не вышло создать ссылку — попробуй ещё раз";
    // The shelf's notice when the chosen handle could not be claimed; the handle follows it.
    static constexpr const char* kHandleClaimFailed = "Не вышло закрепить ";

    // The realtime channel's in-room frame: to the together coordinator, which shows it only for the room
    // the owner is in.
    void projectRoomEvent(const std::string& type, const WireInRoomEvent& event);
    // Builds and starts the live transport; only the first call does anything.
    void startLiveTransport();

    // Logged when the owner goes away and the dispatcher starts collecting.
    static constexpr const char* kOwnerAwayLine
        = "[reprise] владелец ушёл — соц-события в дайджест, без спектакля";

    // A sign-in error's text for the owner, by the server's error code.
    static std::string authErrorText(const ApiError&);

    const BackendConfig& config() const { return m_config; }
    int64_t cardCount() const { return m_cardCount; }
    const std::shared_ptr<ApiClient>& api() const { return m_api; }
    const std::shared_ptr<SessionManager>& session() const { return m_session; }
    const std::shared_ptr<WebSocketClient>& ws() const { return m_ws; }
    const std::shared_ptr<IdentityMap>& identity() const { return m_identity; }
    const std::shared_ptr<PresenceHeartbeat>& heartbeat() const { return m_heartbeat; }
    const std::shared_ptr<GraphReconciler>& graph() const { return m_graph; }
    const std::shared_ptr<EventCursorStore>& cursor() const { return m_cursor; }
    // Absent until the transport starts; the shell replays the away digest through it.
    const std::shared_ptr<InboxDispatcher>& dispatcher() const { return m_dispatcher; }
    const std::shared_ptr<OutboundSender>& outbound() const { return m_outbound; }
    const std::shared_ptr<TogetherCoordinator>& together() const { return m_together; }
    const std::shared_ptr<FriendGraphCoordinator>& friends() const { return m_friends; }
    const std::shared_ptr<OwnerSync>& ownerSync() const { return m_ownerSync; }
    const std::optional<core::Uuid>& ownerAccountId() const { return m_ownerAccountId; }
    const std::optional<Mood>& ownerMood() const { return m_ownerMood; }
    bool pendingOwnerAway() const { return m_pendingOwnerAway; }
    bool transportStarted() const { return m_transportStarted; }
    bool signedOut() const { return m_signedOut; }

private:
    LiveLifeAdapter(std::shared_ptr<ShelfPeople> people, std::weak_ptr<LiveScene> scene,
        std::shared_ptr<ShelfLiveScene> ownedScene, UserProfileStore& profileStore, BackendConfig config,
        int64_t cardCount, Dependencies dependencies);
    static std::shared_ptr<LiveLifeAdapter> make(std::shared_ptr<ShelfPeople> people,
        std::weak_ptr<LiveScene> scene, std::shared_ptr<ShelfLiveScene> ownedScene,
        UserProfileStore& profileStore, BackendConfig config, int64_t cardCount, Dependencies dependencies);

    static core::Task<void> bootstrap(std::shared_ptr<LiveLifeAdapter> self);
    static core::Task<void> hydrateProfile(std::shared_ptr<LiveLifeAdapter> self);
    static core::Task<void> retryProfile(std::weak_ptr<LiveLifeAdapter> weak);
    static core::Task<LoginRoute> login(
        std::shared_ptr<LiveLifeAdapter> self, std::string email, std::string password);
    void scheduleProfileRetry();
    void applyMeProfile(const WireProfileMe& me);
    void setOwnerAccountId(std::optional<core::Uuid>);
    bool persisting() const { return !m_signedOut && !m_persistenceStopped; }

    // The transport's parts (LiveLifeAdapter+Transport.cpp).
    void bindShelf(LiveScene&);
    void bindTogether(LiveScene&);
    WebSocketClient::Handlers makeHandlers();
    WebSocketClient::Providers makeProviders();

    void log(const std::string& line) const { m_log(line); }

    // Invitations (LiveLifeAdapter+Invitations.cpp).
    // True, with the refusal said, when `code` is no invitation code.
    bool refuseUnlessCode(const std::string& code);
    static core::Task<void> runCreateInviteLink(std::shared_ptr<LiveLifeAdapter> self);
    static core::Task<void> runPreview(std::shared_ptr<LiveLifeAdapter> self, std::string code);
    static core::Task<void> runAccept(std::shared_ptr<LiveLifeAdapter> self, std::string code);
    static core::Task<void> runCreateOnboardingInvite(
        std::shared_ptr<LiveLifeAdapter> self, std::function<void(std::optional<OnboardingInvite>)> done);
    static core::Task<void> claimHandle(std::shared_ptr<LiveLifeAdapter> self, std::string handle);

    // The development triggers (LiveLifeAdapter+DebugTriggers.cpp), run once as the transport's last step.
    // The steps of starting the live transport (LiveLifeAdapter+Transport.cpp).
    void openInbox();
    void bindCoordinators(LiveScene& scene);
    void openRealtime();
    void runDebugTriggers();
    void performDebugTrigger(const DebugTriggers::Action&);

    // What the live side learns about people goes here; the shelf follows it.
    std::shared_ptr<ShelfPeople> m_people;
    std::weak_ptr<LiveScene> m_scene;
    // The shelf view's stand-in for the live side when the adapter was made over the shelf view itself.
    std::shared_ptr<ShelfLiveScene> m_ownedScene;
    UserProfileStore& m_profileStore;
    BackendConfig m_config;
    int64_t m_cardCount;
    Dependencies m_dependencies;
    core::LogSink m_log;
    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<SessionManager> m_session;
    std::shared_ptr<WebSocketClient> m_ws;
    std::shared_ptr<IdentityMap> m_identity;
    std::shared_ptr<PresenceHeartbeat> m_heartbeat;
    std::shared_ptr<GraphReconciler> m_graph;
    std::shared_ptr<EventCursorStore> m_cursor;
    std::shared_ptr<InboxDispatcher> m_dispatcher;
    std::shared_ptr<OutboundSender> m_outbound;
    std::shared_ptr<TogetherCoordinator> m_together;
    std::shared_ptr<FriendGraphCoordinator> m_friends;
    std::shared_ptr<OwnerSync> m_ownerSync;
    std::optional<Mood> m_ownerMood;
    std::optional<OwnerNowStatus> m_lastServerNowStatus;
    std::optional<std::string> m_lastServerHandle;
    std::optional<std::string> m_pendingInvite;
    bool m_transportStarted { false };
    bool m_pendingOwnerAway { false };
    std::optional<core::Uuid> m_ownerAccountId;
    bool m_signedOut { false };
    bool m_persistenceStopped { false };
    // The profile fetch that failed at launch, tried again with a growing wait while the shelf shows.
    int m_profileFailures { 0 };
    std::shared_ptr<core::WorkItem> m_profileRetry;
};

} // namespace vidar
