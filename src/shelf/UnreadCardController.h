#pragma once

#include "core/Uuid.h"

#include <cstdint>
#include <memory>
#include <set>

namespace vidar {

// The bookkeeping behind the shelf's unread card: refreshes coalesced to one per turn of the main
// queue, a refresh held back while a card is dragged, the card's flight into the console with the
// epoch that tells its completion whether it still matters, and the entries the unread panel showed,
// which are read when the panel closes. It holds no view; the scene builds, places and removes the
// card and asks this object what is due. Owned by the shelf scene for its whole life; main thread only.
class UnreadCardController : public std::enable_shared_from_this<UnreadCardController> {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // A refresh is due: the scene rebuilds the unread card from the history now.
        virtual void unreadRefreshDue() = 0;
    };

    static std::shared_ptr<UnreadCardController> create(Delegate& delegate);
    explicit UnreadCardController(Delegate& delegate)
        : m_delegate(delegate)
    {
    }

    // ---- Refreshes ----

    // Asks for one refresh once the current turn of the main queue is over; asking again before it
    // runs adds nothing.
    void scheduleRefresh();
    bool isRefreshScheduled() const { return m_refreshScheduled; }
    // A refresh came while a card is dragged: it runs when the drag ends.
    void holdForDrag() { m_heldByDrag = true; }
    bool isHeldByDrag() const { return m_heldByDrag; }
    // The drag was released: a held refresh runs now.
    void dragEnded();
    // The drag was abandoned: a held refresh runs once the current turn is over, if it is still held.
    void dragCancelled();

    // ---- The card's life ----

    // A new card stands on the shelf; whatever flight was under way no longer concerns it.
    void cardMade();
    // The card flies into the console; returns the epoch its completion hands to flightLanded().
    int64_t startLeaving();
    bool isLeaving() const { return m_leaving; }
    // Whether the flight of that epoch is the one still under way; if so it is over now.
    bool flightLanded(int64_t epoch);
    // The card was taken off the shelf.
    void cardGone() { m_leaving = false; }
    int64_t epoch() const { return m_epoch; }

    // ---- The unread panel ----

    // The panel showed these entries; they are read when it closes.
    void noteShown(const std::set<core::Uuid>& ids);
    // What the panel showed since it last closed, forgotten here.
    std::set<core::Uuid> takeShown();

private:
    Delegate& m_delegate;
    bool m_refreshScheduled { false };
    bool m_heldByDrag { false };
    bool m_leaving { false };
    int64_t m_epoch { 0 };
    std::set<core::Uuid> m_shown;
};

} // namespace vidar
