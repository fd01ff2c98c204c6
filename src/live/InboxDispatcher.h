#pragma once

#include "core/LogSink.h"
#include "core/MainQueue.h"
#include "core/Task.h"
#include "core/Uuid.h"
#include "live/DurableEvent.h"
#include "live/RepriseDigest.h"
#include "model/Date.h"
#include "model/ShelfPeople.h"
#include "net/ApiClient.h"
#include "net/EventCursorStore.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace vidar {

class IdentityMap;
class LiveScene;
class TogetherCoordinator;

// The one place where the live mode applies the owner's durable inbox events. The realtime channel hands it
// every event frame, each request of the server to catch up over REST and each frame it had to drop unread;
// all three wait in one ordered queue that a single consumer works off one item at a time, so that a REST
// catch-up and the frames behind it never interleave. The inbox cursor admits each event once; an admitted
// event is parsed and applied: a touch from a shelf friend plays on the card while the owner is present and
// the event is live, and is only written to the history otherwise; a touch from someone off the shelf goes
// to the history and, live and unread, onto the temporary new-slot card; a seen receipt clears the owner's
// sent trace; a status change, a new friend and an unlocked reward are recorded; room events go to the
// together coordinator. The cursor is acknowledged 1.5 s after the last applied event. While the owner is
// away the missed touches are collected into the away digest and replayed one after another on return.
//
// A catch-up that fails is tried again with a growing wait before anything behind it is consumed, so the
// cursor never passes an event that was not applied. The ids of applied events are remembered (the newest
// few thousand), so an event fetched again after the cursor went back is not applied twice.
//
// Owned by the live adapter, one per live transport; holds the shelf and the together coordinator weakly.
// Main thread only: the realtime client delivers on the main thread, and the queue only keeps the order
// while a catch-up is awaited. With the shelf gone events are still admitted and acknowledged, to no effect.
class InboxDispatcher final : public std::enable_shared_from_this<InboxDispatcher> {
public:
    static constexpr double kAckDelay = 1.5;
    static constexpr std::int64_t kPageLimit = 200;
    static constexpr double kReplayInterval = 1.2;
    static constexpr double kMaxBackfillRetryDelay = 30;
    static constexpr std::size_t kAppliedMemory = 4096;

    // One entry of the ordered queue.
    struct StreamItem {
        // An event frame of the realtime channel and whether the server's replay on its connection is over.
        struct Frame {
            WireEnvelope envelope;
            bool live { false };
        };
        // The server asks for the inbox after this sequence number over REST.
        struct Backfill {
            std::int64_t sinceSeq { 0 };
        };
        // The realtime channel dropped a message unread: fetch whatever follows the last applied event.
        struct Gap { };

        static StreamItem frame(WireEnvelope envelope, bool live)
        {
            return { Frame { std::move(envelope), live } };
        }
        static StreamItem backfill(std::int64_t sinceSeq) { return { Backfill { sinceSeq } }; }
        static StreamItem gap() { return { Gap {} }; }

        std::variant<Frame, Backfill, Gap> value;
    };

    using NameFor = std::function<std::string(const core::Uuid&)>;

    struct Options {
        // Standard output when not given.
        core::LogSink log;
        // Stands in for a time the server did not give; the system's clock when not given.
        DateSource now;
    };

    static std::shared_ptr<InboxDispatcher> create(std::shared_ptr<ApiClient> api,
        std::shared_ptr<EventCursorStore> cursor, std::shared_ptr<IdentityMap> identity,
        std::weak_ptr<LiveScene> scene, std::shared_ptr<ShelfPeople> people, NameFor nameFor,
        std::function<void()> requestRosterRefresh, Options options = {});

    // Queues an item; the consumer runs on the main queue, after the caller's turn. Never blocks, never
    // drops.
    void yield(StreamItem);

    void setTogether(std::weak_ptr<TogetherCoordinator> together) { m_together = std::move(together); }
    bool ownerAway() const { return m_ownerAway; }
    // Steers how touches are applied from now on; nothing happens by itself.
    void setOwnerAway(bool away) { m_ownerAway = away; }
    // The owner is back: the newest collected touches play on their cards 1.2 s apart, the rest is counted
    // in one log line. The digest is empty afterwards.
    void replayMissedDigest();

    const RepriseDigest& reprise() const { return m_reprise; }
    // Items waiting for the consumer.
    std::size_t queued() const { return m_queue.size(); }
    // How long the catch-up waits before its n-th try again (n from 1): 2, 4, 8, 16, then 30 s.
    static double backfillRetryDelay(int failures);

private:
    InboxDispatcher(std::shared_ptr<ApiClient> api, std::shared_ptr<EventCursorStore> cursor,
        std::shared_ptr<IdentityMap> identity, std::weak_ptr<LiveScene> scene,
        std::shared_ptr<ShelfPeople> people, NameFor nameFor, std::function<void()> requestRosterRefresh,
        Options options);

    static core::Task<void> consume(std::weak_ptr<InboxDispatcher>);
    static core::Task<void> runBackfill(std::weak_ptr<InboxDispatcher>, std::int64_t sinceSeq);
    void consumeFrame(const StreamItem::Frame&);
    // Cuts what the sender wrote to the program's own limits, with one line.
    void clampTexts(DurableEvent&) const;
    // Applies an event the cursor has just admitted, unless it was applied before.
    void apply(const DurableEvent&, bool live);
    void ingest(const DurableEvent&, bool live);
    void ingestTouch(LiveScene&, const DurableEvent&, bool live, const HistoryEntry::Kind&);
    void scheduleAck();
    void projectLive(LiveScene&, std::int64_t slot, const DurableEvent::Payload&);
    void replayOne(const DurableEvent&);
    void remember(const core::Uuid&);
    std::string nameOf(const core::Uuid&) const;
    void log(const std::string& line) const { m_options.log(line); }

    std::shared_ptr<ApiClient> m_api;
    std::shared_ptr<EventCursorStore> m_cursor;
    std::shared_ptr<IdentityMap> m_identity;
    std::weak_ptr<LiveScene> m_scene;
    // A friend's now-status and the unlocked activities the events bring go here.
    std::shared_ptr<ShelfPeople> m_people;
    NameFor m_nameFor;
    std::function<void()> m_requestRosterRefresh;
    Options m_options;
    std::weak_ptr<TogetherCoordinator> m_together;
    std::deque<StreamItem> m_queue;
    bool m_consuming { false };
    std::shared_ptr<core::WorkItem> m_ackWork;
    bool m_ownerAway { false };
    RepriseDigest m_reprise { .replayMax = RepriseDigest::kReplayMax, .cap = RepriseDigest::kCap };
    std::deque<core::Uuid> m_appliedOrder;
    std::set<core::Uuid> m_applied;
};

// The label of a history kind in the inbox's log lines. A bubble's text stays out of the log.
std::string inboxKindLabel(const HistoryEntry::Kind&);

} // namespace vidar
