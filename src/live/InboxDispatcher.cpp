/*
 * Turns queued realtime items into effects on the shelf. yield appends to m_queue and starts
 * consume on the main queue when none is running; consume then hands a frame to consumeFrame or
 * awaits runBackfill. Both paths admit the sequence number at the cursor, clamp the texts, pass
 * through apply to ingest, and end in scheduleAck. The coroutines hold the dispatcher only weakly
 * across an await, so once its last owner is gone they stop at the next lock. Touches applied
 * while the owner is away also land in m_reprise, which replayMissedDigest drains into delayed
 * replayOne calls.
 */
#include "live/InboxDispatcher.h"

#include "live/IdentityMap.h"
#include "live/LiveScene.h"
#include "live/PeerText.h"
#include "live/RetryRules.h"
#include "live/TogetherCoordinator.h"
#include "model/PingGesture.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

using Payload = DurableEvent::Payload;

// Doubles as a marker: ingest compares the looked-up name with it and then prefers the name the
// event itself carries. A lookup that falls back to a plain word has to return this same one.
constexpr auto kFriendFallbackName = "друг";

// The answer is of no use, and a failure is made good by the next acknowledgement.
core::Task<void> acknowledge(std::shared_ptr<ApiClient> api, std::int64_t seq)
{
    (void)co_await api->ackInbox(seq);
}

// Bounds what the sender wrote; true when something was cut.
bool clampPeerTexts(DurableEvent& event)
{
    // An absent text stays absent and counts as uncut.
    auto clampOptional
        = [](std::optional<std::string>& text, int limit) { return text && PeerText::clamp(*text, limit); };
    if (auto bubble = event.payload.as<Payload::Bubble>()) {
        // Edited as a copy and written back only after a cut, so an event within its limits keeps
        // its payload untouched. The branches below work the same way.
        auto clamped = *bubble;
        if (!PeerText::clamp(clamped.text, PeerText::kBubbleLimit))
            return false;
        event.payload = clamped;
        return true;
    }
    if (auto joined = event.payload.as<Payload::FriendJoined>()) {
        auto clamped = *joined;
        if (!clampOptional(clamped.displayName, PeerText::kNameLimit))
            return false;
        event.payload = clamped;
        return true;
    }
    if (auto invite = event.payload.as<Payload::RoomInvite>()) {
        auto clamped = *invite;
        if (!clampOptional(clamped.customLabel, PeerText::kLineLimit))
            return false;
        event.payload = clamped;
        return true;
    }
    if (auto declined = event.payload.as<Payload::TogetherDeclined>()) {
        auto clamped = *declined;
        if (!clampOptional(clamped.phrase, PeerText::kBubbleLimit))
            return false;
        event.payload = clamped;
        return true;
    }
    // Payloads of the remaining kinds pass unchanged.
    return false;
}

} // namespace

std::string inboxKindLabel(const HistoryEntry::Kind& kind)
{
    using Kind = HistoryEntry::Kind;
    if (auto gesture = kind.as<Kind::Gesture>())
        return "жест " + gesture->label;
    if (kind.is<Kind::Bubble>())
        return "реплика";
    if (auto reaction = kind.as<Kind::Reaction>())
        return "реакция " + reaction->emoji;
    if (auto joined = kind.as<Kind::FriendJoined>())
        return joined->viaInvite ? "пришёл по ссылке" : "принял заявку";
    if (kind.is<Kind::Appeared>())
        return "появился";
    return "событие";
}

std::shared_ptr<InboxDispatcher> InboxDispatcher::create(std::shared_ptr<ApiClient> api,
    std::shared_ptr<EventCursorStore> cursor, std::shared_ptr<IdentityMap> identity,
    std::weak_ptr<LiveScene> scene, std::shared_ptr<ShelfPeople> people, NameFor nameFor,
    std::function<void()> requestRosterRefresh, Options options)
{
    // The constructor is private, out of reach of std::make_shared. Shared ownership is required,
    // because the methods rely on weak_from_this and shared_from_this.
    return std::shared_ptr<InboxDispatcher>(
        new InboxDispatcher(std::move(api), std::move(cursor), std::move(identity), std::move(scene),
            std::move(people), std::move(nameFor), std::move(requestRosterRefresh), std::move(options)));
}

InboxDispatcher::InboxDispatcher(std::shared_ptr<ApiClient> api, std::shared_ptr<EventCursorStore> cursor,
    std::shared_ptr<IdentityMap> identity, std::weak_ptr<LiveScene> scene,
    std::shared_ptr<ShelfPeople> people, NameFor nameFor, std::function<void()> requestRosterRefresh,
    Options options)
    : m_api(std::move(api))
    , m_cursor(std::move(cursor))
    , m_identity(std::move(identity))
    , m_scene(std::move(scene))
    , m_people(std::move(people))
    , m_nameFor(std::move(nameFor))
    , m_requestRosterRefresh(std::move(requestRosterRefresh))
    , m_options(std::move(options))
{
    // Both options are filled in here, so later code calls them without asking whether they were
    // given.
    if (!m_options.log)
        m_options.log = core::LogSink::standardOutput();
    if (!m_options.now)
        m_options.now = systemDate;
}

double InboxDispatcher::backfillRetryDelay(int failures)
{
    // Two to the power of failures, capped: 1 gives 2 s, 4 gives 16 s, 5 would give 32 s and is
    // held to 30. The clamp turns a count below 1 into 1 and keeps the exponent small however long
    // an outage lasts.
    return std::min(std::ldexp(1.0, std::clamp(failures, 1, 20)), kMaxBackfillRetryDelay);
}

void InboxDispatcher::yield(StreamItem item)
{
    m_queue.push_back(std::move(item));
    // A running consumer finds the new item by itself. A second one would break the order of the
    // queue.
    if (m_consuming)
        return;
    // Set now and not when the block runs, so several calls in one turn start a single consumer.
    m_consuming = true;
    std::weak_ptr<InboxDispatcher> weak = weak_from_this();
    core::MainQueue::main().async([weak] {
        if (weak.lock())
            consume(weak).detach();
    });
}

core::Task<void> InboxDispatcher::consume(std::weak_ptr<InboxDispatcher> weak)
{
    while (true) {
        // Carries the catch-up request out of the block below, where the strong reference ends.
        // Holding that reference across the await would keep the dispatcher alive for as long as
        // the catch-up lasts.
        std::optional<std::int64_t> backfillFrom;
        {
            auto self = weak.lock();
            if (!self)
                co_return;
            if (self->m_queue.empty()) {
                // Cleared in the same turn as the empty check, with no await between them. An item
                // queued later therefore sees the flag down and starts a new consumer.
                self->m_consuming = false;
                co_return;
            }
            auto item = std::move(self->m_queue.front());
            self->m_queue.pop_front();
            if (auto frame = std::get_if<StreamItem::Frame>(&item.value)) {
                self->consumeFrame(*frame);
            } else if (auto backfill = std::get_if<StreamItem::Backfill>(&item.value)) {
                backfillFrom = backfill->sinceSeq;
            } else {
                // Every event before the dropped message has been applied and none after it yet: the
                // catch-up starts right behind the cursor.
                backfillFrom = self->m_cursor->cursor();
                self->log("[live] ws пропустил фрейм — бэкфилл с seq=" + std::to_string(*backfillFrom));
            }
        }
        // Whatever arrives meanwhile waits in the queue.
        if (backfillFrom)
            co_await runBackfill(weak, *backfillFrom);
    }
}

void InboxDispatcher::consumeFrame(const StreamItem::Frame& frame)
{
    const auto& envelope = frame.envelope;
    // Without a number the frame cannot be ordered, and without an id a repeat cannot be
    // recognised. It is dropped before it touches the cursor, as is one whose id does not parse.
    if (!envelope.seq || !envelope.id)
        return;
    const auto id = core::parseUuid(*envelope.id);
    if (!id)
        return;
    auto event = DurableEvent::parseWS(envelope, *id, *envelope.seq, m_options.now());
    // A refused event also leaves the pending acknowledgement timer as it was.
    if (!m_cursor->admit(event.seq))
        return;
    clampTexts(event);
    apply(event, frame.live);
    scheduleAck();
}

core::Task<void> InboxDispatcher::runBackfill(std::weak_ptr<InboxDispatcher> weak, std::int64_t sinceSeq)
{
    // A copy of the pointer lets the request below run without a strong reference to the
    // dispatcher.
    std::shared_ptr<ApiClient> api;
    if (auto self = weak.lock()) {
        // The cursor moves to the requested start, which may lie behind it. Events fetched again
        // are then admitted, and apply filters out those whose ids it still remembers.
        self->m_cursor->reset(sinceSeq);
        api = self->m_api;
    } else {
        co_return;
    }
    std::int64_t since = sinceSeq;
    int failures = 0;
    // A failure that repeats with the same description is logged once; a different one, or the
    // same one after a success, is logged again.
    std::optional<std::string> loggedFailure;
    while (true) {
        auto page = co_await api->getInbox(since, kPageLimit);
        // Locked anew after each request, since the dispatcher may have gone while it ran.
        auto self = weak.lock();
        if (!self)
            co_return;
        if (!page) {
            // Going on without these events would let the frames behind them move the cursor past them for
            // good, so the same page is asked again, later and later.
            const auto description = page.error().description();
            if (loggedFailure != description) {
                self->log("[live] backfill GET /inbox: " + description);
                loggedFailure = description;
            }
            ++failures;
            double wait = backfillRetryDelay(failures);
            if (const ApiError* error = page.error().apiError()) {
                // A rate limit can lengthen the wait but not shorten it. On the third failure,
                // with 8 s due, a limit of 20 s gives 20 and a limit of 3 s still gives 8. The 30
                // s cap does not apply to the server's figure.
                if (auto limited = RetryRules::rateLimitWait(*error))
                    wait = std::max(wait, static_cast<double>(*limited));
            }
            // Released before sleeping, so the wait does not keep the dispatcher alive. The loop
            // then asks with the same since.
            self.reset();
            co_await core::sleepFor(wait);
            continue;
        }
        failures = 0;
        loggedFailure.reset();
        // The server has never numbered an event this high: the cursor came from a bad frame or a damaged
        // file, and every event below it would be dropped as old for good.
        if (page->latestSeq < self->m_cursor->cursor()) {
            // With the cursor at 900 and latestSeq at 120, the cursor goes back to 120, and event
            // 121 is new again.
            self->log("[live] курсор inbox " + std::to_string(self->m_cursor->cursor())
                + " впереди сервера (latestSeq=" + std::to_string(page->latestSeq) + ") — откат к нему");
            self->m_cursor->reset(page->latestSeq);
        }
        for (const auto& item : page->items) {
            // Admission comes before parsing, so an item that yields no event is passed over and
            // the rest of the page goes on.
            if (!self->m_cursor->admit(item.seq))
                continue;
            if (auto event = DurableEvent::parseREST(item, self->m_options.now())) {
                self->clampTexts(*event);
                // Never live: caught-up touches go to the history without playing on a card or
                // opening the new slot.
                self->apply(*event, false);
            }
        }
        // More pages while the server has them: a next cursor, and the last event still below the newest.
        // A page that does not move forward ends the catch-up rather than asking for itself again.
        if (page->nextCursor && !page->items.empty()) {
            // nextCursor only signals that there is more; the next request starts from the last
            // item's number. With latestSeq 450, pages ending at 200 and 400 each lead to another
            // request, and the one ending at 450 stops the loop.
            const std::int64_t last = page->items.back().seq;
            if (last < page->latestSeq && last > since) {
                since = last;
                continue;
            }
        }
        // One acknowledgement for the whole catch-up, not one for each page.
        self->scheduleAck();
        self->log("[live] backfill завершён до seq=" + std::to_string(self->m_cursor->cursor()));
        co_return;
    }
}

void InboxDispatcher::clampTexts(DurableEvent& event) const
{
    if (clampPeerTexts(event))
        log("[live] inbox seq=" + std::to_string(event.seq)
            + ": присланный текст длиннее допустимого — обрезан");
}

void InboxDispatcher::remember(const core::Uuid& id)
{
    // The set answers lookups and the deque keeps the order for eviction, so the two must change
    // together: the 4097th id pushes out the first. The caller has to rule out a known id, because
    // a second copy in the deque would make the set forget it too early.
    m_applied.insert(id);
    m_appliedOrder.push_back(id);
    while (m_appliedOrder.size() > kAppliedMemory) {
        m_applied.erase(m_appliedOrder.front());
        m_appliedOrder.pop_front();
    }
}

void InboxDispatcher::apply(const DurableEvent& event, bool live)
{
    if (m_applied.contains(event.id))
        return;
    // Remembered before it is applied, so an event that ingest leaves early, for instance with the
    // shelf gone, is not tried again when it is fetched anew.
    remember(event.id);
    ingest(event, live);
}

std::string InboxDispatcher::nameOf(const core::Uuid& id) const
{
    // Whatever the lookup returns is passed on as it is, even an empty name.
    return m_nameFor ? m_nameFor(id) : std::string(kFriendFallbackName);
}

void InboxDispatcher::ingest(const DurableEvent& event, bool live)
{
    auto scene = m_scene.lock();
    if (!scene)
        return;
    // The shelf's calls may drop the last other reference to the dispatcher.
    auto self = shared_from_this();
    const Payload& payload = event.payload;
    // Empty both for an event without a friend and for a friend with no place on the shelf; the
    // branches below treat the two differently.
    const std::optional<std::int64_t> slot = event.friend_ ? m_identity->slot(*event.friend_) : std::nullopt;
    const auto kind = payload.historyKind();

    // Each special payload returns from its own branch. What reaches the end, with a history kind
    // and a friend, is a touch.
    if (payload.is<Payload::SeenReceipt>()) {
        if (!event.friend_ || !slot)
            return;
        scene->clearSentLane(*slot);
        log("[live] seenReceipt: друг slot=" + std::to_string(*slot) + " увидел твоё — след погашен");
        return;
    }
    if (auto status = payload.as<Payload::StatusChanged>()) {
        if (!event.friend_)
            return;
        // A caught-up status may be long out of date, so it goes to the history without replacing
        // the friend's current one.
        if (live && slot)
            m_people->applyFriendNowStatus(*slot, status->status, status->at);
        if (kind)
            scene->ingestStatusChange(event.id, event.seq, slot, event.friend_, nameOf(*event.friend_),
                event.readAt, event.createdAt, *kind);
        return;
    }
    if (auto joined = payload.as<Payload::FriendJoined>()) {
        if (!event.friend_ || !kind)
            return;
        std::string name = nameOf(*event.friend_);
        // The lookup may not know a new friend yet. The event's display name then wins, else a
        // handle such as mira becomes @mira, else the name stays as it was.
        if (name.empty() || name == kFriendFallbackName) {
            if (joined->displayName)
                name = *joined->displayName;
            else if (!joined->handle.empty())
                name = "@" + joined->handle;
        }
        scene->ingestDurableEvent(event.id, event.seq, slot, event.friend_, name, false, event.readAt,
            event.createdAt, *kind, std::nullopt);
        // The invitation the owner was waiting on has been used, so the waiting state ends.
        if (joined->viaInvite)
            scene->setWaitingForInvite(false, std::nullopt);
        if (m_requestRosterRefresh)
            m_requestRosterRefresh();
        log("[live] inbox ← новый друг " + name + " (" + inboxKindLabel(*kind) + ")");
        return;
    }
    if (auto reward = payload.as<Payload::RewardUnlocked>()) {
        // The unlock does not depend on a history kind; only the entry below does.
        m_people->unlock(reward->key);
        if (kind)
            scene->ingestDurableEvent(event.id, event.seq, slot, event.friend_,
                event.friend_ ? nameOf(*event.friend_) : std::string(), false, event.readAt, event.createdAt,
                *kind, std::nullopt);
        log("[live] награда открыта: " + reward->key);
        return;
    }
    // Returns even when the coordinator is gone, so a room event is never taken for a touch.
    if (payload.roomId()) {
        if (auto together = m_together.lock())
            together->project(event, live);
        return;
    }
    if (!kind) {
        if (auto other = payload.as<Payload::Other>())
            log("[live] inbox: " + other->type + " seq=" + std::to_string(event.seq) + " (проекция позже)");
        return;
    }
    if (!event.friend_)
        return;
    ingestTouch(*scene, event, live, *kind);
}

void InboxDispatcher::ingestTouch(
    LiveScene& scene, const DurableEvent& event, bool live, const HistoryEntry::Kind& kind)
{
    // Relies on ingest having checked that the event has a friend.
    const core::Uuid& sender = *event.friend_;
    const std::string name = nameOf(sender);
    const auto slot = m_identity->slot(sender);
    std::optional<std::string> gestureRaw;
    if (auto gesture = event.payload.as<Payload::Gesture>())
        gestureRaw = gesture->gesture;

    // A sender off the shelf has no card to play on, and replayOne needs a slot too. This branch
    // therefore returns before the digest collects anything.
    if (!slot) {
        scene.ingestDurableEvent(event.id, event.seq, std::nullopt, sender, name, false, event.readAt,
            event.createdAt, kind, gestureRaw);
        // An event already read is only written down, without the temporary card.
        if (live && !event.readAt) {
            if (scene.showNewSlot(sender, event.id, kind, event.createdAt, m_ownerAway))
                log("[live] inbox ← " + inboxKindLabel(kind) + " от " + name + " ВНЕ круга → слот New");
        }
        if (m_requestRosterRefresh)
            m_requestRosterRefresh();
        return;
    }

    if (live && !m_ownerAway) {
        // The shelf writes the history entry itself and gives it the event's identity.
        scene.setPendingDurable(event.id, event.seq, sender);
        projectLive(scene, *slot, event.payload);
    } else {
        scene.ingestDurableEvent(
            event.id, event.seq, slot, sender, name, false, event.readAt, event.createdAt, kind, gestureRaw);
    }
    // Depends on the owner's absence alone, so touches from a catch-up are collected as well. The
    // log line below still calls those a catch-up, because it tests live first.
    if (m_ownerAway)
        m_reprise.collect(event);
    const char* mode = !live ? "катчап" : m_ownerAway ? "away-collect" : "live";
    log("[live] inbox ← " + inboxKindLabel(kind) + " от " + name + " slot=" + std::to_string(*slot)
        + " seq=" + std::to_string(event.seq) + " " + mode);
}

void InboxDispatcher::projectLive(LiveScene& scene, std::int64_t slot, const Payload& payload)
{
    // Shared by live touches and the replay on return. Payloads other than these four play
    // nothing.
    if (auto reaction = payload.as<Payload::Reaction>()) {
        scene.receiveReaction(slot, reaction->emoji);
    } else if (auto gesture = payload.as<Payload::Gesture>()) {
        if (auto known = PingGesture::fromRawValue(gesture->gesture))
            scene.receiveGesture(slot, *known);
    } else if (auto bubble = payload.as<Payload::Bubble>()) {
        scene.receiveBubble(slot, bubble->text);
    } else if (payload.is<Payload::Appeared>()) {
        scene.receiveAppeared(slot);
    }
}

void InboxDispatcher::scheduleAck()
{
    // Each call restarts the delay: with calls at 0, 1 and 2 s, a single acknowledgement goes out
    // at 3.5 s.
    if (m_ackWork)
        m_ackWork->cancel();
    std::weak_ptr<InboxDispatcher> weak = weak_from_this();
    m_ackWork = core::MainQueue::main().asyncAfter(kAckDelay, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        // The cursor is read when the timer fires, so it covers all that was admitted up to then.
        // The request holds only the client and can outlive the dispatcher.
        acknowledge(self->m_api, self->m_cursor->cursor()).detach();
    });
}

void InboxDispatcher::replayMissedDigest()
{
    // Emptied before anything plays, so a second call finds only what was collected since.
    auto drained = m_reprise.drain();
    if (drained.replay.empty())
        return;
    std::string line = "[reprise] возврат — дайджест " + std::to_string(drained.replay.size());
    if (drained.collapsed >= 1)
        line += " (+" + std::to_string(drained.collapsed) + " в ленте)";
    log(line);
    std::weak_ptr<InboxDispatcher> weak = weak_from_this();
    for (std::size_t i = 0; i < drained.replay.size(); ++i) {
        // The first touch plays 1.2 s after the call, the third at 3.6 s. Each block owns a copy
        // of its event, since drained ends with this function.
        core::MainQueue::main().asyncAfter(
            static_cast<double>(i + 1) * kReplayInterval, [weak, event = drained.replay[i]] {
                if (auto self = weak.lock())
                    self->replayOne(event);
            });
    }
}

void InboxDispatcher::replayOne(const DurableEvent& event)
{
    auto scene = m_scene.lock();
    if (!scene || !event.friend_)
        return;
    // Looked up again at play time: a friend who has lost the slot since the touch was collected
    // is skipped.
    const auto slot = m_identity->slot(*event.friend_);
    if (!slot)
        return;
    auto self = shared_from_this();
    // Gives the shelf the same identity as the history entry written when the touch was collected.
    // The replay bypasses apply, which would refuse an id it already knows.
    scene->setPendingDurable(event.id, event.seq, event.friend_);
    projectLive(*scene, *slot, event.payload);
}

} // namespace vidar
