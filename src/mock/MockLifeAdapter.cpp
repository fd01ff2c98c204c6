/*
 * Steps a presence simulation and copies its snapshots onto the shelf's cards, and answers the
 * owner's actions with delayed, partly random replies. advance drives the first half: the director
 * moves with each call, while the cards are rewritten at a slower fixed pace. install starts the
 * second half by putting callbacks on the scene; they lead to the decide and reply methods, which
 * draw their chances at once and hand the outcome to after. Time passes before that outcome is
 * delivered, so the delayed work looks again at who is active or in the room. An index means the
 * same friend in the profiles, the snapshots and the card states.
 */
#include "mock/MockLifeAdapter.h"

#include "model/PhraseLibrary.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace vidar {

namespace {

// The cards are refreshed twice a second of real time, whatever the frame rate.
constexpr double kApplyInterval = 0.5;
// An away friend starts dozing after this many simulated minutes.
constexpr double kDozeAfterMinutes = 7;

// The shortest text that reads back as the same double, with ".0" after a whole number.
std::string shortestDecimal(double value)
{
    // The shortest round-trip form of a double needs far fewer than 64 characters, so the
    // conversion cannot run out of room and its error code is not consulted.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // The search also finds an exponent and the "n" of "inf" and "nan", which must not get a
    // suffix. So 60 becomes "60.0", while "0.5" and "1e+30" stay as they are.
    if (text.find_first_of(".eEn") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

const std::vector<FriendProfile>& MockLifeAdapter::friendProfiles()
{
    // The rows follow the order of the director's roster, @anya for Аня through @theo for Тэо.
    // Adding or moving a friend in one place means doing the same in the other.
    static const std::vector<FriendProfile> profiles {
        { "@anya", "Строю штуки, от которых улыбаются.", { "Дизайнер", "Кофеман", "Сова" } },
        { "@kris", "Пишу код по ночам, сплю днём.", { "Инженер", "Ночная сова", "Гитара" } },
        { "@mia", "Рисую миры на планшете.", { "Художник", "Чай", "Котики" } },
        { "@lev", "Играю и стримлю по выходным.", { "Геймер", "Стример", "Мемы" } },
        { "@theo", "Музыка, кофе и долгие прогулки.", { "Музыкант", "lo-fi", "Бег" } },
    };
    return profiles;
}

const std::vector<MockLifeAdapter::Candidate>& MockLifeAdapter::defaultOutgoingPool()
{
    // Each adapter works on its own copy of this list, so removing an accepted friend there leaves
    // the defaults whole. The handle is the key for lookup and removal and has to be unique within
    // the pool.
    static const std::vector<Candidate> pool {
        { "Сэм", "@sam", "Делаю игры по выходным.", { "Инди", "Пиксель-арт" }, 7, "гуляет" },
        { "Нина", "@nina", "Пишу и фотографирую.", { "Автор", "Плёнка", "Чай" }, 11, "на месте" },
        { "Кай", "@kai", "Катаю на борде, монтирую видео.", { "Сноуборд", "Видео" }, 3, "на месте" },
        { "Роза", "@rosa", "Керамика и растения.", { "Керамика", "Ботаника" }, 15, "лепит" },
        { "Ден", "@den", "Бегаю марафоны, варю кофе.", { "Бег", "Кофе" }, 9, "на пробежке" },
        { "Ая", "@aya", "Пляшу и учу танцам.", { "Танцы", "Музыка" }, 5, "на месте" },
    };
    return pool;
}

const std::vector<MockLifeAdapter::Candidate>& MockLifeAdapter::defaultIncomingPool()
{
    static const std::vector<Candidate> pool {
        { "Юки", "@yuki", "Учу японский и рисую.", { "Студент", "Манга" }, 13, "учится" },
    };
    return pool;
}

// The result depends on nothing but the slot, so a friend keeps the same identity across calls and
// runs.
core::Uuid MockLifeAdapter::slotIdentifier(int64_t slot)
{
    // Twelve digits is the identifier's last group; a slot outside them has no identifier.
    if (slot < 0 || slot > 999'999'999'999)
        return core::Uuid {};
    char text[40];
    // Zero padding keeps the last group at twelve digits: slot 3 gives
    // 00000000-0000-4000-8000-000000000003. With the terminator that is 37 characters, within the
    // buffer.
    std::snprintf(
        text, sizeof text, "00000000-0000-4000-8000-%012llu", static_cast<unsigned long long>(slot));
    return core::parseUuid(text).value_or(core::Uuid {});
}

std::string MockLifeAdapter::activityWord(TogetherActivity activity)
{
    // There is no default label, so a compiler that checks enum switches can report an activity
    // added later without a word. The words are in the form that follows "согласился: " in the
    // log. A value outside the enum yields an empty string.
    switch (activity) {
    case TogetherActivity::idle:
        return "бездельничать";
    case TogetherActivity::study:
        return "учиться";
    case TogetherActivity::work:
        return "работать";
    case TogetherActivity::coffee:
        return "кофе";
    case TogetherActivity::lofi:
        return "lo-fi";
    case TogetherActivity::coffeeBreak:
        return "Coffee Break";
    }
    return {};
}

CardState MockLifeAdapter::cardState(const FriendSnapshot& snapshot, bool appeared, Date now)
{
    // These starting values are the card of an active friend; the other activities change them
    // below.
    VitalMode mode = VitalMode::awake(1.0);
    double dim = 0;
    switch (snapshot.activity) {
    case FriendSnapshot::Activity::active:
        break;
    case FriendSnapshot::Activity::idle:
        mode = VitalMode::awake(0.7);
        break;
    case FriendSnapshot::Activity::away:
        // The limit itself already dozes: 6.9 minutes away is still awake at 0.6 with no dimming,
        // 7.0 is dozing with a dim of 0.45.
        if (snapshot.minutesAway < kDozeAfterMinutes) {
            mode = VitalMode::awake(0.6);
        } else {
            mode = VitalMode::dozing();
            dim = 0.45;
        }
        break;
    case FriendSnapshot::Activity::night:
        mode = VitalMode::night();
        dim = 1.0;
        break;
    }
    // Stays empty for a friend without a status. A status age of 5 gives a time 300 seconds before
    // now.
    std::optional<Date> nowUpdatedAt;
    // Simulated minutes of status age are shown as real minutes.
    if (snapshot.statusAgeMinutes)
        nowUpdatedAt = now - *snapshot.statusAgeMinutes * 60;
    // Music shows only while the friend is at the computer.
    const bool headphones = snapshot.activity == FriendSnapshot::Activity::active && snapshot.music;
    // A short pause at the desk leaves the music flag set in the snapshot, so it is the activity
    // test above that takes the headphones off an idle friend.
    return CardState { .name = snapshot.name,
        .mode = mode,
        .now = snapshot.now,
        .headphones = headphones,
        .appeared = appeared,
        .dim = dim,
        .status = snapshot.status,
        .nowUpdatedAt = nowUpdatedAt };
}

std::shared_ptr<MockLifeAdapter> MockLifeAdapter::create(std::shared_ptr<ShelfPeople> people,
    const std::shared_ptr<ShelfSceneView>& scene, uint64_t seed, Dependencies dependencies)
{
    // install needs weak_from_this, which works once a shared_ptr owns the object. Called from the
    // constructor, it would hand the callbacks an empty pointer and they would do nothing. The
    // private constructor also rules out make_shared.
    std::shared_ptr<MockLifeAdapter> adapter(
        new MockLifeAdapter(std::move(people), scene, seed, std::move(dependencies)));
    adapter->install();
    return adapter;
}

// The seed goes to the director alone; the chances and delays here come from m_random. The
// director takes its starting hour from the given clock, as no viewer hour is passed. It also
// writes its first diary lines while being built, so they come before the seed line that install
// logs.
MockLifeAdapter::MockLifeAdapter(std::shared_ptr<ShelfPeople> people,
    const std::shared_ptr<ShelfSceneView>& scene, uint64_t seed, Dependencies dependencies)
    : m_random(dependencies.random ? std::move(dependencies.random) : RandomSource::system())
    , m_seed(seed)
    , m_log(std::move(dependencies.log))
    , m_director(seed, std::nullopt, std::move(dependencies.diary), std::move(dependencies.now))
    , m_people(std::move(people))
    , m_scene(scene)
    , m_outgoingPool(defaultOutgoingPool())
    , m_incomingPool(defaultIncomingPool())
{
}

void MockLifeAdapter::install()
{
    m_log("[mock] seed=" + std::to_string(m_seed) + " timescale=" + shortestDecimal(m_director.timescale())
        + "×");
    // Without a scene nothing below runs, so the people get no profiles or identifiers either.
    auto scene = m_scene.lock();
    if (!scene)
        return;

    std::weak_ptr<MockLifeAdapter> weak = weak_from_this();
    // Wraps a handler so that it holds the adapter weakly. The scene stores these callbacks, and a
    // strong pointer would let it keep the adapter alive. The locked pointer holds the adapter
    // until the handler returns, so the body can use the reference freely.
    auto guarded = [weak](auto body) {
        return [weak, body](auto&&... args) {
            if (auto self = weak.lock())
                body(*self, std::forward<decltype(args)>(args)...);
        };
    };

    scene->onReplyReaction = guarded([](MockLifeAdapter& self, int64_t index, const std::string& emoji) {
        self.replyIfAlive(index, [index, emoji](ShelfSceneView& s) { s.receiveReaction(index, emoji); });
    });
    scene->onSendGesture = guarded([](MockLifeAdapter& self, int64_t index, PingGesture gesture) {
        self.replyIfAlive(index, [index, gesture](ShelfSceneView& s) { s.receiveGesture(index, gesture); });
    });
    scene->onSendBubble = guarded([](MockLifeAdapter& self, int64_t index, const std::string&) {
        std::weak_ptr<MockLifeAdapter> weakSelf = self.weak_from_this();
        // The answer receives the scene but not the adapter, so the adapter travels along as a
        // weak pointer. The phrase is drawn when the reply is delivered, and what the owner wrote
        // has no influence on it.
        self.replyIfAlive(index, [index, weakSelf](ShelfSceneView& s) {
            if (auto adapter = weakSelf.lock())
                s.receiveBubble(index, adapter->randomPhrase(PhraseLibrary::replies()));
        });
    });
    scene->onRequestTogether = guarded([](MockLifeAdapter& self, int64_t index, TogetherActivity activity) {
        self.decideTogether(index, activity);
    });
    scene->onCreateRoom
        = guarded([](MockLifeAdapter& self, TogetherActivity, const std::optional<std::string>&,
                      const std::vector<int64_t>& invite, bool) {
              // Each invited friend decides alone, with a separate draw and delay, so guests
              // arrive one by one and in no fixed order.
              for (int64_t index : invite)
                  self.decideRoomInvite(index);
          });
    scene->onKnockRoom
        = guarded([](MockLifeAdapter& self, const std::optional<std::string>&) { self.decideKnock(); });
    scene->onInviteMoreToRoom = guarded([](MockLifeAdapter& self, const std::vector<int64_t>& indices) {
        // Inviting more people presupposes a room of the owner's, so without one the whole list is
        // dropped before any friend draws a chance.
        if (!self.m_scene.lock() || !self.m_people->ownerRoom())
            return;
        for (int64_t index : indices)
            self.decideRoomInvite(index);
    });
    scene->onSendRoomReaction = guarded([](MockLifeAdapter& self, const std::string& emoji) {
        self.replyInRoom([emoji](ShelfSceneView& s, int64_t from) { s.receiveInRoomReaction(from, emoji); });
    });
    scene->onSendRoomGesture = guarded([](MockLifeAdapter& self, PingGesture gesture) {
        self.replyInRoom(
            [gesture](ShelfSceneView& s, int64_t from) { s.receiveInRoomGesture(from, gesture); });
    });
    scene->onSendRoomBubble = guarded([](MockLifeAdapter& self, const std::string&) {
        std::weak_ptr<MockLifeAdapter> weakSelf = self.weak_from_this();
        self.replyInRoom([weakSelf](ShelfSceneView& s, int64_t from) {
            if (auto adapter = weakSelf.lock())
                s.receiveInRoomBubble(from, adapter->randomPhrase(PhraseLibrary::replies()));
        });
    });

    m_people->setFriendProfiles(friendProfiles());
    std::vector<std::optional<core::Uuid>> ids;
    std::vector<core::Uuid> circle;
    // One identifier per card, in slot order. Both lists carry the same values, so no slot is left
    // without an identity unless its number is out of range.
    for (int64_t slot = 0; slot < m_people->cardCount(); ++slot) {
        ids.push_back(slotIdentifier(slot));
        circle.push_back(slotIdentifier(slot));
    }
    m_people->applyFriendIds(ids, circle);
    std::vector<ShelfSceneView::FriendCandidate> candidates;
    // The search rows get no tags or status text; those stay in the pool and are used when the
    // candidate becomes a friend.
    for (const auto& candidate : m_outgoingPool) {
        candidates.push_back({ .name = candidate.name,
            .handle = candidate.handle,
            .tagline = candidate.tagline,
            .presetStep = candidate.presetStep,
            .relation = "none" });
    }
    scene->setFriendCandidates(candidates);
    scene->onInviteCandidate
        = guarded([](MockLifeAdapter& self, const std::string& handle) { self.inviteCandidate(handle); });
}

void MockLifeAdapter::advance(double seconds)
{
    m_director.advance(seconds);
    const auto& snapshots = m_director.snapshots();
    for (size_t i = 0; i < snapshots.size(); ++i) {
        // A snapshot's appeared flag lasts for a single director step, and several steps usually
        // fit between two card refreshes. The latch remembers it until the next refresh; otherwise
        // most returns would never reach a card.
        if (snapshots[i].appeared)
            m_appearedLatch.insert(static_cast<int64_t>(i));
    }
    // The accumulator starts at 1.0, above the interval, so the very first call refreshes the
    // cards instead of leaving them blank for half a second.
    m_applyAccumulator += seconds;
    if (m_applyAccumulator < kApplyInterval)
        return;
    // The surplus is dropped, not carried over: after a stall of 3 seconds there is one refresh,
    // not six in a row.
    m_applyAccumulator = 0;

    if (auto scene = m_scene.lock()) {
        const Date now = scene->now();
        std::vector<CardState> states;
        for (size_t i = 0; i < snapshots.size(); ++i) {
            // While moments are being collected the card does not show the return; the same
            // indices are stored below as missed moments instead.
            const bool appeared = m_appearedLatch.contains(static_cast<int64_t>(i)) && !collectingForReprise;
            states.push_back(cardState(snapshots[i], appeared, now));
        }
        m_people->apply(states);
    }
    if (collectingForReprise) {
        for (int64_t index : m_appearedLatch)
            m_missedMoments.emplace_back(index, "👋");
    }
    // Cleared after both uses above, so one return is shown or collected once.
    m_appearedLatch.clear();
    emitSocialMoment();
}

bool MockLifeAdapter::isActive(int64_t index) const
{
    const auto& snapshots = m_director.snapshots();
    // The sign is tested before the cast, which would turn a negative index into a huge one. An
    // index past the simulated friends, such as 5 with five snapshots, counts as inactive: it gets
    // no reply to a touch and declines a together request.
    return index >= 0 && static_cast<size_t>(index) < snapshots.size()
        && snapshots[static_cast<size_t>(index)].activity == FriendSnapshot::Activity::active;
}

std::string MockLifeAdapter::friendName(int64_t index) const
{
    const auto& snapshots = m_director.snapshots();
    // An index without a simulated friend gives an empty name, so callers that log have to rule it
    // out first.
    if (index < 0 || static_cast<size_t>(index) >= snapshots.size())
        return {};
    return snapshots[static_cast<size_t>(index)].name;
}

std::string MockLifeAdapter::randomPhrase(const std::vector<std::string>& phrases)
{
    // The list must not be empty, because there would be no element to return.
    return phrases[m_random->index(phrases.size())];
}

void MockLifeAdapter::after(
    double low, double high, std::function<void(MockLifeAdapter&, ShelfSceneView&)> work)
{
    // The delay is in real seconds and the simulation's time scale does not enter it. Nothing
    // cancels the work once queued, so each caller tests again inside it whatever may have changed
    // meanwhile.
    const double delay = m_random->uniform(low, high);
    std::weak_ptr<MockLifeAdapter> weak = weak_from_this();
    core::MainQueue::main().asyncAfter(delay, [weak, work = std::move(work)] {
        // Both objects may be gone by the time the queue gets here, and then the work is dropped
        // silently. Locking them first keeps both alive until it returns.
        auto self = weak.lock();
        if (!self)
            return;
        auto scene = self->m_scene.lock();
        if (!scene)
            return;
        work(*self, *scene);
    });
}

void MockLifeAdapter::replyIfAlive(int64_t index, std::function<void(ShelfSceneView&)> answer)
{
    // Silence is a normal outcome: an active friend answers about seven times in ten. For an
    // inactive one the test stops early and takes no draw from the random source.
    if (!isActive(index) || !m_random->chance(0.7))
        return;
    after(1.2, 4.0, [index, answer = std::move(answer)](MockLifeAdapter& self, ShelfSceneView& scene) {
        // The friend may have left the computer during the delay, and then no reply is sent.
        if (!self.isActive(index))
            return;
        answer(scene);
        self.m_log("[reply] " + self.friendName(index) + " ответил тем же");
    });
}

void MockLifeAdapter::decideTogether(int64_t index, TogetherActivity activity)
{
    // Unlike a touch, a together request gets an answer either way. The chance is drawn now, but
    // acceptance also needs the friend to be active when the answer is due: someone who agreed and
    // then walked away declines.
    const bool accepted = isActive(index) && m_random->chance(0.78);
    after(1.5, 4.0, [index, activity, accepted](MockLifeAdapter& self, ShelfSceneView& scene) {
        if (accepted && self.isActive(index)) {
            scene.acceptTogether(index, activity, std::nullopt);
            self.m_log("[together] " + self.friendName(index) + " согласился: " + activityWord(activity));
            return;
        }
        scene.declineTogether(index);
        scene.receiveBubble(index, self.randomPhrase(PhraseLibrary::declines()));
        // Keeps a line with an empty name out of the log when the index has no simulated friend.
        if (static_cast<size_t>(index) < self.m_director.snapshots().size() && index >= 0)
            self.m_log("[together] " + self.friendName(index) + " не может сейчас");
    });
}

void MockLifeAdapter::decideKnock()
{
    const bool opened = m_random->chance(0.7);
    after(2, 6, [opened](MockLifeAdapter& self, ShelfSceneView& scene) {
        // The owner may have sat down with someone while waiting at the door, and then the knock
        // lapses without a notice.
        if (scene.isOwnerTogether())
            return;
        // Entering can still fail after a favourable draw; the owner then sees the same notice as
        // for a door that stayed shut.
        if (opened && scene.enterRoom(true)) {
            self.m_log("[комната] дверь открыли — вошёл");
            return;
        }
        scene.showNotice("в этот раз не открыли");
    });
}

void MockLifeAdapter::replyInRoom(std::function<void(ShelfSceneView&, int64_t from)> answer)
{
    auto scene = m_scene.lock();
    if (!scene || !scene->isOwnerTogether())
        return;
    const auto companions = scene->roomCompanions();
    if (companions.empty())
        return;
    // One companion is picked first and the chance is drawn once for the whole room, so a touch
    // brings at most one reply however many guests there are.
    const int64_t from = companions[m_random->index(companions.size())];
    if (!m_random->chance(0.6))
        return;
    after(1.2, 4.0, [from, answer = std::move(answer)](MockLifeAdapter&, ShelfSceneView& scene) {
        // The chosen companion must still be in the room. If they have left, nobody answers in
        // their place.
        const auto now = scene.roomCompanions();
        if (std::find(now.begin(), now.end(), from) != now.end())
            answer(scene, from);
    });
}

void MockLifeAdapter::decideRoomInvite(int64_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_director.snapshots().size())
        return;
    // Remembered apart from the decision because there are three outcomes. A friend who was not
    // active when invited never answers; one who was either joins or declines, and an accepted
    // invitation turns into a refusal if they leave the computer before the delay ends.
    const bool wasActive = isActive(index);
    const bool joined = wasActive && m_random->chance(0.75);
    after(1.5, 5.0, [index, wasActive, joined](MockLifeAdapter& self, ShelfSceneView& scene) {
        if (!scene.isOwnerTogether())
            return;
        if (joined && self.isActive(index)) {
            scene.roomGuestJoined(index);
            self.m_log("[комната] " + self.friendName(index) + " зашёл");
            // About a third of the guests do not stay: their departure is queued at the moment
            // they join, 40 to 110 seconds ahead.
            if (self.m_random->chance(0.35)) {
                self.after(40, 110, [index](MockLifeAdapter& self, ShelfSceneView& scene) {
                    if (!scene.isOwnerTogether())
                        return;
                    scene.roomGuestLeft(index);
                    self.m_log("[комната] " + self.friendName(index) + " вышел");
                });
            }
        } else if (wasActive) {
            scene.roomInviteDeclined(index);
            scene.receiveBubble(index, self.randomPhrase(PhraseLibrary::declines()));
            self.m_log("[комната] " + self.friendName(index) + " не может сейчас");
        }
    });
}

void MockLifeAdapter::inviteCandidate(const std::string& handle)
{
    // A second request made before the first is settled is ignored, not queued.
    if (m_pendingCandidate)
        return;
    const auto found = std::find_if(m_outgoingPool.begin(), m_outgoingPool.end(),
        [&](const Candidate& candidate) { return candidate.handle == handle; });
    if (found == m_outgoingPool.end())
        return;
    // Tested before the pending candidate is set. Without a scene the delayed work would not run,
    // and the pending entry would block later invitations.
    auto scene = m_scene.lock();
    if (!scene)
        return;
    // A copy, because the pool entry it comes from may be erased before the candidate is used.
    m_pendingCandidate = *found;
    m_people->requestFriend(handle);
    const bool accepted = m_random->chance(0.85);
    after(2, 5, [handle, accepted](MockLifeAdapter& self, ShelfSceneView& scene) {
        if (!self.m_pendingCandidate || self.m_pendingCandidate->handle != handle)
            return;
        // Takes the candidate out and clears the pending slot in one step, so a new invitation is
        // possible whichever way this one ends.
        const Candidate candidate = *std::exchange(self.m_pendingCandidate, std::nullopt);
        if (accepted) {
            // An accepted candidate cannot be invited again; a declined one stays in the pool for
            // another try.
            std::erase_if(self.m_outgoingPool, [&](const Candidate& c) { return c.handle == handle; });
            scene.addFriend(candidate.name, candidate.handle, candidate.tagline, candidate.tags,
                candidate.presetStep, candidate.nowText, true, std::nullopt);
            self.m_log("[friend] " + candidate.name + " принял приглашение — теперь в списке");
        } else {
            self.m_people->declineFriend();
            // The row offers the request again; the owner hears why it is back.
            scene.showNotice(candidate.name + " — не сейчас");
            self.m_log("[friend] " + handle + " не сейчас");
        }
    });
}

} // namespace vidar
