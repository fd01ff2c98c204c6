// The development triggers, run once as the live transport's last step, when every coordinator exists.
#include "live/DebugTriggers.h"
#include "live/FriendGraphCoordinator.h"
#include "live/InboxDispatcher.h"
#include "live/LiveLifeAdapter.h"
#include "live/LiveScene.h"
#include "live/OwnerSync.h"
#include "model/ShelfPeople.h"

namespace vidar {

void LiveLifeAdapter::runDebugTriggers()
{
    // An environment supplied by the dependencies replaces that of the process.
    const auto environment
        = m_dependencies.environment ? m_dependencies.environment() : BackendConfig::processEnvironment();
    const auto names = DebugTriggers::namesSet(environment);
    // Without triggers nothing is logged either.
    if (names.empty())
        return;
    std::string listed;
    for (const auto& name : names)
        listed += (listed.empty() ? "" : ", ") + name;
    // Against the real service a stray variable must not befriend, block or invite anyone.
    if (!DebugTriggers::allowedFor(m_config.apiBaseURL)) {
        // The names are listed on refusal too, so the developer sees which triggers had no effect.
        log("[live] отладочные триггеры не работают с этим сервером (не dev): " + listed);
        return;
    }
    log("[live] отладочные триггеры включены: " + listed);
    for (const auto& action : DebugTriggers::parse(environment)) {
        // Actions without a delay run inside this call. With delays of 0, 5 and 0 s, the first and
        // third run at once and the second follows five seconds later.
        if (action.delay <= 0) {
            performDebugTrigger(action);
            continue;
        }
        // A waiting trigger holds its own copy of the action and does not keep the adapter alive.
        core::MainQueue::main().asyncAfter(action.delay, [weak = weak_from_this(), action] {
            if (auto self = weak.lock())
                self->performDebugTrigger(action);
        });
    }
}

void LiveLifeAdapter::performDebugTrigger(const DebugTriggers::Action& action)
{
    using Kind = DebugTriggers::Action::Kind;
    // The first switch handles the friend actions and the away rehearsal, which do not need the
    // shelf here. The owner's own changes break out of it and reach the second switch only while
    // the scene exists.
    switch (action.kind) {
    case Kind::createInvite:
        if (m_friends)
            m_friends->createInvite();
        return;
    case Kind::acceptInvite:
        if (m_friends)
            m_friends->acceptInvite(action.argument);
        return;
    case Kind::sendRequest:
        if (m_friends)
            m_friends->sendRequest(action.argument);
        return;
    case Kind::acceptAllIncoming:
        if (m_friends)
            m_friends->debugAcceptAllIncoming();
        return;
    case Kind::unfriend:
        if (m_friends)
            m_friends->debugUnfriend(action.argument);
        return;
    case Kind::block:
        if (m_friends)
            m_friends->debugBlock(action.argument);
        return;
    case Kind::reprise:
        setOwnerAway(true);
        log("[reprise] (debug) away armed — шли события другу");
        core::MainQueue::main().asyncAfter(
            DebugTriggers::kRepriseReturn, [weak = weak_from_this(), log = m_log] {
                if (auto self = weak.lock()) {
                    self->m_pendingOwnerAway = false;
                    // Absence ends before the replay, so touches arriving from here on play live
                    // and do not collect in the digest that is about to be drained.
                    if (self->m_dispatcher && self->m_dispatcher->ownerAway())
                        self->m_dispatcher->setOwnerAway(false);
                    // Runs even if the absence had already ended by other means; an empty digest
                    // plays nothing.
                    if (self->m_dispatcher)
                        self->m_dispatcher->replayMissedDigest();
                }
                // Said also when the adapter is gone, so the developer knows the return came.
                log("[reprise] (debug) return fired");
            });
        return;
    case Kind::ownerStatus:
    case Kind::ownerDND:
    case Kind::ownerNowPrivacy:
    case Kind::ownerAppearance:
        break;
    }
    if (!m_scene.lock())
        return;
    switch (action.kind) {
    case Kind::ownerStatus:
        m_people->setOwnerStatus(action.argument);
        return;
    case Kind::ownerDND:
        // Only ever switches it on, so a repeated trigger does not toggle it back.
        m_people->setOwnerDND(true);
        return;
    case Kind::ownerNowPrivacy:
        m_people->setNowPrivacy(AppSettings::NowPrivacy::nobody);
        return;
    case Kind::ownerAppearance: {
        auto appearance = m_people->owner().appearance;
        // Steps to the next hair style, so the look changes visibly; the last index, hairCount -
        // 1, wraps to 0.
        appearance.hairIndex = (appearance.hairIndex + 1) % OwnerAppearance::hairCount;
        m_people->applyOwnerAppearance(appearance);
        // The shelf has the new look first, then the sync gets the same value, if there is one.
        if (m_ownerSync)
            m_ownerSync->appearanceChanged(appearance);
        return;
    }
    // The kinds handled by the first switch have already returned there.
    default:
        return;
    }
}

} // namespace vidar
