#pragma once

#include "core/MainQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vidar {

// The rules of the owner's room that need no scene: the topic, who may be invited, and how a room's
// words are cut for a notice. Pure functions.
namespace OwnerRoomRules {

// At most four guests besides the owner.
constexpr size_t maxGuests = 4;
constexpr size_t topicLimit = 60;

// Trimmed of white space and line breaks; none when blank; at most 60 characters.
std::optional<std::string> normalizedTopic(const std::optional<std::string>& topic);
// The guests of a new room: shelf slots in the given order, not busy, each once, at most four.
std::vector<int64_t> chooseGuests(
    const std::vector<int64_t>& invite, int64_t cardCount, const std::function<bool(int64_t)>& isBusy);
// More guests for a running room: shelf slots not on the card, not invited yet, each once, at most
// `freeSeats` of them.
std::vector<int64_t> chooseMoreGuests(const std::vector<int64_t>& slots, int64_t cardCount,
    const std::vector<int64_t>& onCard, const std::vector<int64_t>& invited, int64_t freeSeats);
// A room's words inside a notice: longer than 22 characters, the first 21 and "…".
std::string cutWords(const std::string& words);

} // namespace OwnerRoomRules

// The pending end of an offer to walk into a friends' room: one main-queue item, replaced by the next
// offer. Owned by the shelf scene; main thread only.
class RoomEntryOffer {
public:
    static constexpr double duration = 6;

    ~RoomEntryOffer();
    // Arms the end of the offer after 6 s, cancelling an armed one; `fire` must hold its target weakly.
    void arm(std::function<void()> fire);
    bool isArmed() const { return m_work && !m_work->isCancelled(); }

private:
    std::shared_ptr<core::WorkItem> m_work;
};

} // namespace vidar
