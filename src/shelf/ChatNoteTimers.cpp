/*
 * Runs one-shot timers on the main queue and checks them against a counter kept per slot, the
 * epoch. A new line, a settling or a clearing raises the counter, and a timer that fires calls the
 * delegate only if the epoch it captured is still current. A dwell reads the epoch without raising
 * it, so hovering does not disturb a waiting silence.
 */
#include "shelf/ChatNoteTimers.h"

namespace vidar {

std::shared_ptr<ChatNoteTimers> ChatNoteTimers::create(Delegate& delegate, Durations durations)
{
    // The timers capture weak_from_this(), which is empty unless a shared_ptr owns the object.
    return std::make_shared<ChatNoteTimers>(delegate, durations);
}

void ChatNoteTimers::armSilence(int64_t slot)
{
    if (auto pending = m_silenceWork.find(slot); pending != m_silenceWork.end())
        pending->second->cancel();
    // A slot not seen before starts from 0, so its first line opens epoch 1.
    const int64_t epoch = ++m_epochs[slot];
    // The scene that owns this object may be gone by the time the timer fires.
    m_silenceWork[slot]
        = core::MainQueue::main().asyncAfter(m_durations.silence, [weak = weak_from_this(), slot, epoch] {
              auto self = weak.lock();
              if (!self || self->m_epochs[slot] != epoch)
                  return;
              self->m_delegate.chatFellSilent(slot);
          });
}

void ChatNoteTimers::settled(int64_t slot)
{
    // A silence still waiting finds the new epoch and does nothing.
    m_silenceWork.erase(slot);
    ++m_epochs[slot];
}

void ChatNoteTimers::clear(int64_t slot)
{
    if (auto pending = m_silenceWork.find(slot); pending != m_silenceWork.end()) {
        pending->second->cancel();
        m_silenceWork.erase(pending);
    }
    if (auto pending = m_dwellWork.find(slot); pending != m_dwellWork.end()) {
        pending->second->cancel();
        m_dwellWork.erase(pending);
    }
    m_dwellEpochs.erase(slot);
    // Raised, not erased: counting again from 0 could reach the number an old timer still holds.
    ++m_epochs[slot];
}

void ChatNoteTimers::dwell(std::optional<int64_t> slot, bool unreadIncoming)
{
    m_hoveredNote = slot;
    for (auto it = m_dwellWork.begin(); it != m_dwellWork.end();) {
        if (slot && it->first == *slot) {
            ++it;
            continue;
        }
        it->second->cancel();
        // The key is read from the entry, so this must come before the erase that destroys it.
        m_dwellEpochs.erase(it->first);
        it = m_dwellWork.erase(it);
    }
    if (!slot || !unreadIncoming)
        return;
    const int64_t index = *slot;
    const auto known = m_epochs.find(index);
    // Looked up with find() because operator[] would add the slot to epochs(); 0 is never a stored
    // epoch.
    const int64_t epoch = known == m_epochs.end() ? 0 : known->second;
    if (auto pending = m_dwellWork.find(index); pending != m_dwellWork.end()) {
        if (m_dwellEpochs[index] == epoch)
            return;
        // Armed in an older epoch, this dwell would fire without effect, so a full new one
        // replaces it.
        pending->second->cancel();
    }
    m_dwellEpochs[index] = epoch;
    m_dwellWork[index]
        = core::MainQueue::main().asyncAfter(m_durations.dwell, [weak = weak_from_this(), index, epoch] {
              auto self = weak.lock();
              if (!self)
                  return;
              // Forgotten before the delegate is called, so isDwelling() is already false inside
              // chatDwelt().
              self->m_dwellWork.erase(index);
              self->m_dwellEpochs.erase(index);
              // A chat that never had a line has nothing to read.
              const auto current = self->m_epochs.find(index);
              if (current != self->m_epochs.end() && current->second == epoch)
                  self->m_delegate.chatDwelt(index);
          });
}

} // namespace vidar
