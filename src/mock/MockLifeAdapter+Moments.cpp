/*
 * Picks, at random and within a minimum gap, what simulated friends do, and passes it to the
 * shelf. emitSocialMoment tries in turn a moment inside the owner's room, a knock from a friend
 * without a card, a knock on the owner's closed door and a new friends' pair, and falls back to a
 * gesture, bubble or reaction. The random source, the director's snapshots and the time of the
 * last moment are shared adapter state. Missed moments are replayed separately on the main queue,
 * and the two invitation senders work outside the gap.
 */
#include "core/MainQueue.h"
#include "mock/MockLifeAdapter.h"
#include "model/PhraseLibrary.h"
#include "model/ReactionCatalog.h"

#include <algorithm>

// What the simulated friends do on their own: touches, pairs, knocks and invitations, and the reprise
// of the moments the owner missed while away.

namespace vidar {

namespace {

// At the default time scale of 10 a moment comes at most every 40 s; never more often than every 20 s.
constexpr double kMomentGapAtScaleOne = 400;
// Takes over above a time scale of 20: at 40 the division gives 10 s, which is raised to 20 s.
constexpr double kMinimumMomentGap = 20;
// Chances of one moment.
constexpr double kRoomMomentChance = 0.5;
constexpr double kOutsideKnockChance = 0.12;
constexpr double kRoomKnockBelow = 0.18;
// This and the next two bounds cut one draw from 0 to 1. When a pair may start, that gives 20%
// pairs, 35% gestures, 23% bubbles and 22% reactions; when none may, gestures take everything
// below 0.55.
constexpr double kTogetherBelow = 0.2;
constexpr double kGestureBelow = 0.55;
constexpr double kBubbleBelow = 0.78;
constexpr double kOpenDoorChance = 0.5;
// A friends' pair started by the simulation ends on its own after this long.
constexpr double kPairHold = 24;
// The reprise plays the most recent few moments, one every 1.2 s.
constexpr size_t kRepriseLength = 3;
constexpr double kRepriseStep = 1.2;

// Night and away friends start no moments of their own.
bool nearTheComputer(const FriendSnapshot& snapshot)
{
    return snapshot.activity == FriendSnapshot::Activity::active
        || snapshot.activity == FriendSnapshot::Activity::idle;
}

} // namespace

std::string MockLifeAdapter::togetherPhrase(TogetherActivity activity)
{
    switch (activity) {
    case TogetherActivity::idle:
        return "бездельничают";
    case TogetherActivity::study:
        return "учатся";
    case TogetherActivity::work:
        return "работают";
    case TogetherActivity::coffee:
        return "пьют кофе";
    case TogetherActivity::lofi:
        return "слушают lo-fi";
    case TogetherActivity::coffeeBreak:
        return "на Coffee Break";
    }
    // Reached only by a value outside the listed cases, which then gets an empty phrase.
    return {};
}

const std::vector<std::string>& MockLifeAdapter::momentReactions()
{
    static const std::vector<std::string> reactions { "❤️", "🔥", "😂" };
    return reactions;
}

// A snapshot's position doubles as the friend's slot, which is what pairedFriends is compared
// with. Friends already in a pair are left out, so they cannot be put into a second one.
std::vector<int64_t> MockLifeAdapter::momentCandidates(const ShelfSceneView& scene) const
{
    const auto paired = scene.pairedFriends();
    const auto& snapshots = m_director.snapshots();
    std::vector<int64_t> candidates;
    for (size_t i = 0; i < snapshots.size(); ++i) {
        const auto index = static_cast<int64_t>(i);
        if (nearTheComputer(snapshots[i]) && !paired.contains(index))
            candidates.push_back(index);
    }
    return candidates;
}

void MockLifeAdapter::emitSocialMoment()
{
    auto scene = m_scene.lock();
    if (!scene || collectingForReprise)
        return;
    const double now = core::MainQueue::main().now();
    // A stopped simulation has an endless gap.
    const double timescale = m_director.timescale();
    // Must come before the gap is computed, since it divides by the time scale.
    if (timescale <= 0)
        return;
    const double gap = std::max(kMomentGapAtScaleOne / timescale, kMinimumMomentGap);
    if (now - m_lastSocialAt < gap)
        return;

    // Companions are taken from the room itself, so a room moment can happen even when no friend
    // passes the candidate filter.
    const auto companions = scene->roomCompanions();
    if (!companions.empty() && m_random->chance(kRoomMomentChance)) {
        m_lastSocialAt = now;
        emitRoomMoment();
        return;
    }

    // With nobody to make a moment the turn is not spent: the next refresh tries again.
    const auto candidates = momentCandidates(*scene);
    if (candidates.empty())
        return;
    // The turn is spent from here on, whichever of the moments below comes out.
    m_lastSocialAt = now;

    // The chance is drawn only when the list holds friends beyond the cards. If the chosen one has
    // no user identifier, the knock returns false and an ordinary moment follows in the same turn.
    if (m_people->friendCount() > m_people->cardCount() && m_random->chance(kOutsideKnockChance)
        && outsideCircleKnock(*scene))
        return;

    // Drawn once and compared in every branch below, so a value that fits a branch whose other
    // conditions fail falls through. With the owner together, r = 0.1 and no closed-door knock
    // possible, the result is a gesture.
    const double r = m_random->unit();
    const bool together = scene->isOwnerTogether();

    if (together && m_people->ownerRoom() && !m_people->ownerRoom()->openDoor && r < kRoomKnockBelow) {
        std::vector<int64_t> pool;
        for (int64_t index : candidates) {
            // Someone already sitting in the room has no reason to knock on its door.
            if (std::ranges::find(companions, index) == companions.end())
                pool.push_back(index);
        }
        if (!pool.empty()) {
            const int64_t who = pool[m_random->index(pool.size())];
            scene->receiveRoomKnock(who, m_people->ownerRoom()->topic);
            m_log("[комната] " + friendName(who) + " стучится в закрытую дверь");
            return;
        }
    }

    if (candidates.size() >= 2 && r < kTogetherBelow && !together) {
        auto shuffled = candidates;
        // A Fisher-Yates shuffle, after which the first two entries are two different friends. The
        // check for at least two candidates keeps both reads in range.
        for (size_t i = shuffled.size() - 1; i > 0; --i)
            std::swap(shuffled[i], shuffled[m_random->index(i + 1)]);
        const int64_t a = shuffled[0];
        const int64_t b = shuffled[1];
        const auto activities = TogetherActivity::allCases();
        const TogetherActivity activity = activities[m_random->index(activities.size())];
        const bool openDoor = m_random->chance(kOpenDoorChance);
        scene->startRoom(
            { a, b }, activity, std::nullopt, std::nullopt, std::nullopt, openDoor, std::nullopt, kPairHold);
        m_log(
            "[social] together: " + friendName(a) + " и " + friendName(b) + " · " + togetherPhrase(activity));
        return;
    }

    const int64_t f = candidates[m_random->index(candidates.size())];
    if (r < kGestureBelow) {
        const auto gestures = PingGesture::allCases();
        const PingGesture gesture = gestures[m_random->index(gestures.size())];
        scene->receiveGesture(f, gesture);
        m_log("[social] " + friendName(f) + " пингует " + std::string(gesture.emoji()) + " "
            + std::string(gesture.rawValue()));
    } else if (r < kBubbleBelow) {
        const std::string text = randomPhrase(PhraseLibrary::starters());
        scene->receiveBubble(f, text);
        m_log("[social] " + friendName(f) + ": «" + text + "»");
    } else {
        const std::string emoji = momentReactions()[m_random->index(momentReactions().size())];
        scene->receiveReaction(f, emoji);
        m_log("[social] " + friendName(f) + " реагирует " + emoji);
    }
}

// A friend of the off-shelf list knocks: the moment goes into the history without a card and the
// new-slot card brings the friend forward. False when that friend has no user identifier.
bool MockLifeAdapter::outsideCircleKnock(ShelfSceneView& scene)
{
    // List indices from cardCount up are the friends without a card: with 5 cards and 8 friends
    // the draw of 0 to 2 gives 5 to 7. The caller has checked that there is at least one, so the
    // range is not empty.
    const int64_t listIndex = m_people->cardCount()
        + static_cast<int64_t>(
            m_random->index(static_cast<size_t>(m_people->friendCount() - m_people->cardCount())));
    const auto userId = m_people->addedFriendUserId(listIndex);
    if (!userId)
        return false;

    // Every branch of the switch fills this, the default one included, so it can be dereferenced
    // below.
    std::optional<HistoryEntry::Kind> kind;
    switch (m_random->index(3)) {
    case 0:
        kind = HistoryEntry::Kind::reaction(momentReactions()[m_random->index(momentReactions().size())]);
        break;
    case 1:
        kind = HistoryEntry::Kind::bubble(randomPhrase(PhraseLibrary::starters()));
        break;
    default: {
        const auto gestures = PingGesture::allCases();
        const PingGesture gesture = gestures[m_random->index(gestures.size())];
        kind = HistoryEntry::Kind::gesture(std::string(gesture.emoji()), std::string(gesture.labelRU()));
        break;
    }
    }

    // The history entry and the new-slot card get the same id, kind and time, so that both stand
    // for one moment.
    const core::Uuid id = core::randomUuid();
    const std::string name = m_people->friendDisplayName(listIndex);
    const Date now = scene.now();
    scene.ingestDurableEvent(
        id, std::nullopt, std::nullopt, *userId, name, false, std::nullopt, now, *kind, std::nullopt);
    scene.showNewSlot(*userId, id, *kind, now, false);
    m_log("[social] внекруговой " + name + " стучится → слот New");
    return true;
}

void MockLifeAdapter::emitRoomMoment()
{
    auto scene = m_scene.lock();
    // Checked again here, because the caller looked only at the companions and not at whether the
    // owner is together.
    if (!scene || !scene->isOwnerTogether() || collectingForReprise)
        return;
    const auto companions = scene->roomCompanions();
    if (companions.empty())
        return;
    const int64_t who = companions[m_random->index(companions.size())];
    switch (m_random->index(3)) {
    case 0: {
        const auto& reactions = ReactionCatalog::base();
        scene->receiveInRoomReaction(who, reactions[m_random->index(reactions.size())].emoji);
        break;
    }
    case 1: {
        const auto gestures = PingGesture::allCases();
        scene->receiveInRoomGesture(who, gestures[m_random->index(gestures.size())]);
        break;
    }
    default:
        scene->receiveInRoomBubble(who, randomPhrase(PhraseLibrary::replies()));
        break;
    }
}

void MockLifeAdapter::replayMissed()
{
    // With 5 missed moments the last 3 are kept, in their original order; with 2, both are. The
    // minimum keeps the subtraction below from going before the beginning.
    const size_t keep = std::min(kRepriseLength, m_missedMoments.size());
    const std::vector<std::pair<int64_t, std::string>> moments(
        m_missedMoments.end() - keep, m_missedMoments.end());
    // The older moments are dropped for good, and a second call finds nothing to repeat.
    m_missedMoments.clear();
    if (moments.empty())
        return;
    m_log("[реприза] доигрываем " + std::to_string(moments.size()) + " момент(а)");
    // Waiting callbacks must not keep the adapter alive; one that fires after it is gone does
    // nothing.
    std::weak_ptr<MockLifeAdapter> weak = weak_from_this();
    for (size_t k = 0; k < moments.size(); ++k) {
        // Three moments play 1.2, 2.4 and 3.6 s from now, each with its own copy of the friend and
        // emoji.
        core::MainQueue::main().asyncAfter(
            kRepriseStep + kRepriseStep * static_cast<double>(k), [weak, moment = moments[k]] {
                auto self = weak.lock();
                if (!self)
                    return;
                if (auto scene = self->m_scene.lock())
                    scene->receiveReaction(moment.first, moment.second);
            });
    }
}

void MockLifeAdapter::debugReprise()
{
    // Overwrites whatever was really missed, and the replay then clears the list.
    m_missedMoments = { { 0, "👋" }, { 2, "❤️" }, { 3, "🔥" } };
    replayMissed();
}

void MockLifeAdapter::sendIncomingInvite()
{
    auto scene = m_scene.lock();
    if (!scene || m_incomingPool.empty())
        return;
    // A copy, because the next line erases the pool entry it came from and the fields are still
    // needed afterwards.
    const Candidate candidate = m_incomingPool.front();
    std::erase_if(m_incomingPool, [&](const Candidate& c) { return c.handle == candidate.handle; });
    scene->receiveFriendInvite({ .id = m_nextInviteId,
        .name = candidate.name,
        .handle = candidate.handle,
        .tagline = candidate.tagline,
        .tags = candidate.tags,
        .presetStep = candidate.presetStep });
    // Moves on after each invitation, so the next one gets a different id.
    m_nextInviteId += 1;
    m_log("[friend] входящее приглашение от " + candidate.name);
}

void MockLifeAdapter::sendIncomingTogetherInvite()
{
    auto scene = m_scene.lock();
    if (!scene || scene->isOwnerTogether())
        return;
    const auto paired = scene->pairedFriends();
    std::vector<int64_t> eligible;
    const auto& snapshots = m_director.snapshots();
    for (size_t i = 0; i < snapshots.size(); ++i) {
        const auto index = static_cast<int64_t>(i);
        // Stricter than momentCandidates: an idle friend may make a moment but does not invite.
        if (snapshots[i].activity == FriendSnapshot::Activity::active && !paired.contains(index))
            eligible.push_back(index);
    }
    if (eligible.empty())
        return;
    const int64_t who = eligible[m_random->index(eligible.size())];
    const auto activities = TogetherActivity::allCases();
    const TogetherActivity activity = activities[m_random->index(activities.size())];
    scene->receiveTogetherInvite(who, activity);
    m_log("[together] входящий инвайт от " + friendName(who) + ": " + activityWord(activity));
}

} // namespace vidar
