#pragma once

#include "core/MainQueue.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace vidar {

// The clocks of the card chat notes. Per slot: the silence after the last line, which settles the
// note, and the pointer's dwell on a note, which reads it; each timer remembers the chat epoch it was
// armed in and fires only while the chat is still in that epoch, so a note that was re-armed, settled
// or cleared in the meantime is left alone. It holds no note and no view: the scene keeps the notes
// and does the settling and reading when asked through the delegate. Owned by the shelf scene for its
// whole life; main thread only.
class ChatNoteTimers : public std::enable_shared_from_this<ChatNoteTimers> {
public:
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // The slot's chat has been silent for the whole silence: it settles.
        virtual void chatFellSilent(int64_t slot) = 0;
        // The pointer rested on the slot's note for the whole dwell: what it shows is read.
        virtual void chatDwelt(int64_t slot) = 0;
    };

    struct Durations {
        double silence;
        double dwell;
    };

    static std::shared_ptr<ChatNoteTimers> create(Delegate& delegate, Durations durations);
    ChatNoteTimers(Delegate& delegate, Durations durations)
        : m_delegate(delegate)
        , m_durations(durations)
    {
    }

    // A line joined the slot's chat: the chat moves to a new epoch and its silence starts over.
    void armSilence(int64_t slot);
    // The slot's chat settled: timers armed before now no longer apply to it.
    void settled(int64_t slot);
    // The slot's chat is gone: its timers stop and the chat moves to a new epoch.
    void clear(int64_t slot);

    // The pointer rests on that slot's note, or on no note. The dwells of other slots stop. A dwell
    // starts only for a note with an unread line from the friend (`unreadIncoming`); one already
    // running in the chat's current epoch goes on undisturbed.
    void dwell(std::optional<int64_t> slot, bool unreadIncoming);
    // The slot whose note the pointer rests on.
    std::optional<int64_t> hoveredNote() const { return m_hoveredNote; }

    // The chat epoch of every slot that has had one.
    const std::map<int64_t, int64_t>& epochs() const { return m_epochs; }
    // Whether the slot's dwell is running.
    bool isDwelling(int64_t slot) const { return m_dwellWork.contains(slot); }

private:
    Delegate& m_delegate;
    const Durations m_durations;
    std::map<int64_t, int64_t> m_epochs;
    std::map<int64_t, std::shared_ptr<core::WorkItem>> m_silenceWork;
    std::map<int64_t, std::shared_ptr<core::WorkItem>> m_dwellWork;
    // The epoch each running dwell was armed in.
    std::map<int64_t, int64_t> m_dwellEpochs;
    std::optional<int64_t> m_hoveredNote;
};

} // namespace vidar
