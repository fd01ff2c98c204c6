#include "live/FriendGraphCoordinator.h"

#include "live/BackendMapping.h"
#include "live/FriendGraphScene.h"
#include "live/IdentityMap.h"
#include "live/LiveScene.h"

#include <algorithm>
#include <type_traits>

// The coordinator's construction, the shelf binding and the inbound half: roster ingest and friends' heads.

namespace vidar {

namespace {

constexpr auto kFriendFallbackName = "друг";

template <typename Method, typename... Args>
std::function<void(Args...)> weakly(const std::shared_ptr<FriendGraphCoordinator>& coordinator, Method method,
    std::type_identity<void(Args...)>)
{
    return [weak = std::weak_ptr<FriendGraphCoordinator>(coordinator), method](Args... args) {
        if (auto self = weak.lock())
            ((*self).*method)(args...);
    };
}

} // namespace

std::shared_ptr<FriendGraphCoordinator> FriendGraphCoordinator::create(std::shared_ptr<ApiClient> api,
    std::shared_ptr<IdentityMap> identity, std::weak_ptr<FriendGraphScene> scene,
    std::shared_ptr<ShelfPeople> people, int64_t cardCount, std::function<void()> refreshRoster,
    core::LogSink log)
{
    return std::shared_ptr<FriendGraphCoordinator>(
        new FriendGraphCoordinator(std::move(api), std::move(identity), std::move(scene), std::move(people),
            cardCount, std::move(refreshRoster), std::move(log)));
}

FriendGraphCoordinator::FriendGraphCoordinator(std::shared_ptr<ApiClient> api,
    std::shared_ptr<IdentityMap> identity, std::weak_ptr<FriendGraphScene> scene,
    std::shared_ptr<ShelfPeople> people, int64_t cardCount, std::function<void()> refreshRoster,
    core::LogSink log)
    : m_api(std::move(api))
    , m_identity(std::move(identity))
    , m_scene(std::move(scene))
    , m_people(std::move(people))
    , m_cardCount(std::max<int64_t>(cardCount, 0))
    , m_refreshRoster(std::move(refreshRoster))
    , m_log(std::move(log))
{
}

void FriendGraphCoordinator::bindShelf(LiveScene& scene, const std::shared_ptr<FriendGraphCoordinator>& self)
{
    using C = FriendGraphCoordinator;
    using Handle = const std::string&;
    scene.onInviteCandidate = weakly(self, &C::sendRequest, std::type_identity<void(Handle)> {});
    scene.onCancelCandidate = weakly(self, &C::cancelRequest, std::type_identity<void(Handle)> {});
    scene.onQueryFriends = weakly(self, &C::search, std::type_identity<void(Handle)> {});
    scene.onAcceptFriendRequest = weakly(self, &C::acceptRequest, std::type_identity<void(int64_t)> {});
    scene.onDeclineFriendRequest = weakly(self, &C::declineRequest, std::type_identity<void(int64_t)> {});
    // The shelf reports the index at the moment the owner acts; the coordinator turns it into the
    // friend's id right there.
    scene.onUnfriend = weakly(self, &C::unfriend, std::type_identity<void(int64_t)> {});
    scene.onBlock = weakly(self, &C::block, std::type_identity<void(int64_t)> {});
    scene.onSetFriendOnShelf = weakly(self, &C::setCircle, std::type_identity<void(int64_t, bool)> {});
    scene.onOutsideAppearanceNeeded
        = weakly(self, &C::fetchOutsideAppearance, std::type_identity<void(const core::Uuid&)> {});
}

std::string FriendGraphCoordinator::displayName(const WireFriendCard& card)
{
    return displayName(card.handle, card.displayName);
}

std::string FriendGraphCoordinator::displayName(
    const std::optional<std::string>& handle, const std::optional<std::string>& name)
{
    if (name && !name->empty())
        return *name;
    if (handle && !handle->empty())
        return *handle;
    return kFriendFallbackName;
}

int64_t FriendGraphCoordinator::presetStep(const core::Uuid& id)
{
    // 31-bit arithmetic with wrap-around, over the bytes of the upper-case text, so that every copy of the
    // program draws the same stranger with the same head.
    uint32_t h = 0;
    for (const unsigned char byte : core::uppercaseString(id))
        h = (h * 31u + byte) & 0x7fffffffu;
    return static_cast<int64_t>(h % 24u);
}

void FriendGraphCoordinator::ingest(const WireRoster& roster)
{
    auto scene = m_scene.lock();
    if (!scene)
        return;
    m_uuidOfHandle.clear();
    m_handleOfUUID.clear();
    std::vector<FriendProfile> profiles(static_cast<size_t>(m_cardCount), FriendProfile { .handle = "" });

    // A slot that now shows someone else, or nobody, goes back to the default head before anything new is
    // asked for it.
    for (int64_t slot = 0; slot < m_cardCount; ++slot) {
        auto applied = m_appliedAppearance.find(slot);
        if (applied == m_appliedAppearance.end())
            continue;
        if (m_identity->uuid(slot) == applied->second.uuid)
            continue;
        m_appliedAppearance.erase(applied);
        m_people->clearFriendAppearance(slot);
    }

    std::vector<ShelfPeople::AddedFriendInput> listInputs;
    std::vector<core::Uuid> listUUIDs;
    for (const auto& card : roster.items) {
        const auto id = core::parseUuid(card.friendId);
        if (!id)
            continue;
        const std::string handle = card.handle.value_or("");
        if (!handle.empty())
            m_uuidOfHandle.insert_or_assign(handle, *id);
        m_handleOfUUID.insert_or_assign(*id, handle);
        if (!card.inCircle) {
            listInputs.push_back(ShelfPeople::AddedFriendInput {
                .name = displayName(card),
                .handle = handle,
                .tagline = card.tagline,
                .tags = card.tags,
                .presetStep = presetStep(*id),
                .nowText = "",
                .alive = true,
                .userId = *id,
                .isBot = card.bot.value_or(false),
            });
            listUUIDs.push_back(*id);
            continue;
        }
        // A circle member beyond the shelf's slots is neither on the shelf nor in the list.
        const auto slot = m_identity->slot(*id);
        if (!slot || *slot >= m_cardCount)
            continue;
        profiles[static_cast<size_t>(*slot)]
            = FriendProfile { .handle = handle, .tagline = card.tagline, .tags = card.tags };
        ensureAppearance(*id, card.appearanceVersion);
    }

    m_people->setFriendProfiles(profiles);
    m_listOrder = std::move(listUUIDs);
    const auto fresh = m_people->setListFriends(listInputs);
    if (!listInputs.empty()) {
        std::string handles;
        for (size_t i = 0; i < listInputs.size(); ++i)
            handles += (i ? " " : "") + listInputs[i].handle;
        m_log("[live] друзья вне полки: " + handles);
    }
    // The first load of the list is what the owner already had; only later arrivals are news.
    if (m_hydratedOnce) {
        for (const auto& handle : fresh)
            scene->announceListFriend(handle);
    }
    m_hydratedOnce = true;
}

void FriendGraphCoordinator::ensureAppearance(const core::Uuid& id, int64_t version)
{
    const auto slot = m_identity->slot(id);
    if (!slot || *slot >= m_cardCount)
        return;
    if (auto applied = m_appliedAppearance.find(*slot);
        applied != m_appliedAppearance.end() && applied->second == AppliedAppearance { id, version })
        return;
    if (m_appearanceInFlight.contains(id))
        return;
    m_appearanceInFlight.insert(id);
    runSlotAppearance(shared_from_this(), id, version).detach();
}

core::Task<void> FriendGraphCoordinator::runSlotAppearance(Self self, core::Uuid id, int64_t version)
{
    auto result = co_await self->m_api->getFriendAppearance(core::lowercaseString(id));
    if (result) {
        self->m_loggedAppearanceErr = false;
        // The friend may have moved, or left the shelf, while the request was out: the head goes to the
        // slot the friend holds now, never to whoever took the old one.
        const auto slot = self->m_identity->slot(id);
        if (slot && *slot < self->m_cardCount) {
            self->m_appliedAppearance.insert_or_assign(*slot, AppliedAppearance { id, version });
            self->m_people->setFriendAppearance(BackendMapping::ownerAppearance(*result), *slot);
        }
    } else if (!self->m_loggedAppearanceErr) {
        self->m_log("[live] GET /friends/…/appearance: " + result.error().description());
        self->m_loggedAppearanceErr = true;
    }
    self->m_appearanceInFlight.erase(id);
}

void FriendGraphCoordinator::fetchOutsideAppearance(const core::Uuid& id)
{
    if (m_appearanceInFlight.contains(id))
        return;
    m_appearanceInFlight.insert(id);
    runOutsideAppearance(shared_from_this(), id).detach();
}

core::Task<void> FriendGraphCoordinator::runOutsideAppearance(Self self, core::Uuid id)
{
    auto result = co_await self->m_api->getFriendAppearance(core::lowercaseString(id));
    // A failure is silent: the shelf asks again when it needs the head again.
    if (result)
        self->m_people->setListFriendAppearance(id, BackendMapping::ownerAppearance(*result));
    self->m_appearanceInFlight.erase(id);
}

void FriendGraphCoordinator::reloadRoster()
{
    if (m_refreshRoster)
        m_refreshRoster();
}

std::optional<std::string> FriendGraphCoordinator::handleOf(const core::Uuid& id) const
{
    auto found = m_handleOfUUID.find(id);
    if (found == m_handleOfUUID.end())
        return std::nullopt;
    return found->second;
}

} // namespace vidar
