// The live adapter's invitations (create, preview, join) and the first run's write-back to the server.
#include "live/BackendMapping.h"
#include "live/FriendGraphCoordinator.h"
#include "live/GraphReconciler.h"
#include "live/LiveLifeAdapter.h"
#include "live/LiveScene.h"
#include "model/ShelfPeople.h"
#include "panels/InviteLinkText.h"

namespace vidar {

namespace {

// An invitation code lets anyone in: log lines show where it stood, never the code.
constexpr const char* kMaskedCode = "***";

constexpr const char* kNoSuchCode = "Такого кода нет — проверь символы";

constexpr int64_t kInviteUses = 1;
constexpr int64_t kInviteHours = 168;

// The join card's name for the inviter: the display name as given (also an empty one), else the handle,
// else a plain word.
std::string inviterName(const WireInviteInviter& inviter)
{
    if (inviter.displayName)
        return *inviter.displayName;
    if (inviter.handle)
        return "@" + *inviter.handle;
    return "Друг";
}

} // namespace

std::string LiveLifeAdapter::joinErrorText(const VidarNetError& error)
{
    const ApiError* api = error.apiError();
    const std::string code = api ? api->code : std::string();
    if (code == "expired")
        return "Ссылка истекла или уже использована";
    if (code == "invalid_code")
        return kNoSuchCode;
    if (code == "already_friends")
        return "Вы уже друзья";
    if (code == "cannot_friend_self")
        return "Это твоя же ссылка";
    if (code == "blocked")
        return "Войти по этой ссылке нельзя";
    return "Не вышло войти по коду";
}

// ---- The invite panel's link ----

void LiveLifeAdapter::createInviteLink()
{
    runCreateInviteLink(shared_from_this()).detach();
}

core::Task<void> LiveLifeAdapter::runCreateInviteLink(std::shared_ptr<LiveLifeAdapter> self)
{
    auto created = co_await self->m_api->createInvite(kInviteUses, kInviteHours);
    if (!created) {
        self->log("[live] POST /invites: " + created.error().description());
        if (auto scene = self->m_scene.lock())
            scene->showInviteJoinError(kCreateInviteFailed);
        co_return;
    }
    if (auto scene = self->m_scene.lock())
        scene->showCreatedInvite(created->url, created->code, created->scope);
    if (auto scene = self->m_scene.lock())
        scene->setWaitingForInvite(true, std::nullopt);
    self->log(std::string("[live] инвайт ") + kMaskedCode + " (scope " + created->scope + ")");
}

// ---- Preview and join ----

// Every way to a code ends in this check: nothing else is ever put into a request path.
bool LiveLifeAdapter::refuseUnlessCode(const std::string& code)
{
    if (InviteLinkText::isCode(code))
        return false;
    log("[live] код приглашения не похож на код — не отправляю");
    if (auto scene = m_scene.lock())
        scene->showInviteJoinError(kNoSuchCode);
    return true;
}

void LiveLifeAdapter::previewInvite(const std::string& code)
{
    if (refuseUnlessCode(code))
        return;
    runPreview(shared_from_this(), code).detach();
}

core::Task<void> LiveLifeAdapter::runPreview(std::shared_ptr<LiveLifeAdapter> self, std::string code)
{
    auto preview = co_await self->m_api->previewInvite(code);
    if (!preview) {
        self->log(std::string("[live] GET /invites/") + kMaskedCode + ": " + preview.error().description());
        // Joining is the owner's choice: the card comes up with what went wrong, and only its accept
        // joins with the code.
        self->m_pendingInvite = code;
        if (auto scene = self->m_scene.lock()) {
            scene->showInviteScreen("Друг", OwnerAppearance::default_(), "circle");
            scene->showInviteJoinError(joinErrorText(preview.error()));
        }
        co_return;
    }
    self->m_pendingInvite = code;
    const auto& inviter = preview->invitedBy;
    const OwnerAppearance appearance = inviter.appearance
        ? BackendMapping::ownerAppearance(*inviter.appearance)
        : OwnerAppearance::default_();
    if (auto scene = self->m_scene.lock())
        scene->showInviteScreen(inviterName(inviter), appearance, preview->scope);
}

void LiveLifeAdapter::acceptPendingInvite()
{
    if (!m_pendingInvite)
        return;
    // Cleared first: a second press while the join runs does nothing.
    std::string code = std::move(*m_pendingInvite);
    m_pendingInvite.reset();
    runAccept(shared_from_this(), std::move(code)).detach();
}

void LiveLifeAdapter::joinByInviteCode(const std::string& code)
{
    if (refuseUnlessCode(code))
        return;
    runAccept(shared_from_this(), code).detach();
}

core::Task<void> LiveLifeAdapter::runAccept(std::shared_ptr<LiveLifeAdapter> self, std::string code)
{
    auto accepted = co_await self->m_api->acceptInvite(code);
    if (!accepted) {
        if (auto scene = self->m_scene.lock())
            scene->showInviteJoinError(joinErrorText(accepted.error()));
        self->log(std::string("[live] POST /invites/") + kMaskedCode
            + "/accept: " + accepted.error().description());
        co_return;
    }
    const auto& card = accepted->friend_;
    const std::string name = card.displayName ? *card.displayName : card.handle.value_or("друг");
    self->log("[live] инвайт принят → " + name + ", inCircle=" + (card.inCircle ? "true" : "false"));
    if (auto scene = self->m_scene.lock())
        scene->closeInviteJoin();
    if (auto scene = self->m_scene.lock())
        scene->closeInvitePanel();
    // The new friend reaches the shelf with the roster.
    if (self->m_graph)
        self->m_graph->requestRosterRefresh();
}

// ---- The first run ----

void LiveLifeAdapter::createInviteForOnboarding(std::function<void(std::optional<OnboardingInvite>)> done)
{
    runCreateOnboardingInvite(shared_from_this(), std::move(done)).detach();
}

core::Task<void> LiveLifeAdapter::runCreateOnboardingInvite(
    std::shared_ptr<LiveLifeAdapter> self, std::function<void(std::optional<OnboardingInvite>)> done)
{
    auto created = co_await self->m_api->createInvite(kInviteUses, kInviteHours);
    if (!created) {
        self->log("[live] POST /invites (онбординг): " + created.error().description());
        // The friends step stops promising a link.
        if (done)
            done(std::nullopt);
        co_return;
    }
    auto scene = self->m_scene.lock();
    if (scene)
        scene->setWaitingForInvite(true, std::nullopt);
    if (done) {
        done(OnboardingInvite {
            .url = created->url,
            .code = created->code,
            .ownerName = scene ? self->m_people->owner().name : std::nullopt,
        });
    }
}

void LiveLifeAdapter::completeOnboarding(const OnboardingView::Result& result)
{
    writeOnboarding(result).detach();
}

core::Task<void> LiveLifeAdapter::claimHandle(std::shared_ptr<LiveLifeAdapter> self, std::string handle)
{
    const std::string normalized = ApiClient::normalizedHandle(handle);
    auto reserved = co_await self->m_api->reserveHandle(handle);
    std::optional<VidarNetError> failure;
    if (!reserved) {
        failure = reserved.error();
    } else {
        auto committed = co_await self->m_api->commitHandle(handle);
        if (committed) {
            // What the server now holds: the owner sync starts from it and sends nothing again.
            self->m_lastServerHandle = committed->handle;
            self->log("[live] @" + normalized + " закреплён");
            co_return;
        }
        failure = committed.error();
    }
    self->log("[live] клейм @" + normalized + " не удался: " + failure->description());
    // The shelf already wears the handle; the owner hears that the server does not have it.
    if (auto scene = self->m_scene.lock())
        scene->showNotice(std::string(kHandleClaimFailed) + "@" + normalized);
}

core::Task<void> LiveLifeAdapter::writeOnboarding(OnboardingView::Result result)
{
    auto self = shared_from_this();
    if (!self->m_session->hasSession()) {
        self->log("[live] онбординг завершён локально, но сессии нет — на сервер не пишу");
        co_return;
    }
    if (result.handle && !result.handle->empty())
        co_await claimHandle(self, *result.handle);

    WireAppearance look = BackendMapping::toWire(result.appearance);
    auto appearance = co_await self->m_api->putAppearance(std::move(look));
    if (!appearance)
        self->log("[live] PUT /me/appearance: " + appearance.error().description());

    if (result.name && !result.name->empty()) {
        // Named first: a temporary in the awaited call is destroyed twice by GCC 12.
        WireIdentityPatch patch {
            .name = *result.name,
            .tagline = std::nullopt,
            .status = std::nullopt,
            .tags = std::nullopt,
            .dnd = std::nullopt,
            .explicitNulls = false,
        };
        auto identity = co_await self->m_api->patchIdentity(std::move(patch));
        if (!identity)
            self->log("[live] PATCH /me: " + identity.error().description());
    }

    if (auto status = result.startNowStatus()) {
        WireNowStatus wire = BackendMapping::toWire(*status);
        auto now = co_await self->m_api->putNow(std::move(wire));
        if (!now)
            self->log("[live] PUT /me/now (стартовый статус): " + now.error().description());
    }

    auto onboarded = co_await self->m_api->markOnboarded();
    if (onboarded)
        self->log("[live] onboarded=true записан на сервер");
    else
        self->log("[live] POST /account/onboarded: " + onboarded.error().description());

    self->startLiveTransport();
    if (result.addFriendBot && self->m_friends)
        self->m_friends->sendRequest("@friend");
    if (result.inviteHandle && !result.inviteHandle->empty() && self->m_friends)
        self->m_friends->sendRequest(*result.inviteHandle);
}

} // namespace vidar
