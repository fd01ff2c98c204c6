#pragma once

#include "core/Uuid.h"
#include "model/Date.h"
#include "model/HistoryEntry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vidar {

// The shelf scene's own records: what it shows in its overlays, notes and feed, and the events it holds
// back. Plain values; the scene names each of them as its own nested type too.

// How far the shown overlays reach, in scene coordinates: the lowest and highest y. `bottom` may be
// below 0.
struct OverlayExtent {
    double bottom;
    double top;

    bool operator==(const OverlayExtent&) const = default;
};

// An incoming friend request.
struct IncomingInvite {
    int64_t id;
    std::string name;
    std::string handle;
    std::optional<std::string> tagline;
    std::vector<std::string> tags;
    // The preset look to draw the sender with.
    int64_t presetStep;

    bool operator==(const IncomingInvite&) const = default;
};

// A friend-search result.
struct FriendCandidate {
    std::string name;
    std::string handle;
    std::string tagline;
    int64_t presetStep;
    std::string relation;

    bool operator==(const FriendCandidate&) const = default;
};

// One chat line on a card.
struct CardMessage {
    core::Uuid id;
    std::string text;
    // Written by the owner.
    bool mine;
    bool read { false };

    bool operator==(const CardMessage&) const = default;
};

// The note above a card: a chat, or a together request with its activity label.
struct CardNote {
    struct Chat {
        std::vector<CardMessage> messages;
        bool operator==(const Chat&) const = default;
    };
    struct Together {
        std::string label;
        bool operator==(const Together&) const = default;
    };
    std::variant<Chat, Together> value;

    // A chat holding at least one unread line from the friend.
    bool hasUnreadIncoming() const;

    bool operator==(const CardNote&) const = default;
};

// One item of the row's feed, the scene's own: a single friend slot, or the pair, always last.
struct FeedItem {
    enum class Kind {
        single,
        pair,
    };
    Kind kind;
    int64_t slot { -1 };

    static FeedItem single(int64_t slot) { return { Kind::single, slot }; }
    static FeedItem pair() { return { Kind::pair, -1 }; }
    bool operator==(const FeedItem&) const = default;
};

// The server event being applied, for the history entry the next receive or send writes.
struct PendingDurable {
    core::Uuid id;
    std::optional<int64_t> seq;
    std::optional<core::Uuid> friendUserId;
    bool operator==(const PendingDurable&) const = default;
};

// A new-slot event held back during a drag or a hub carry.
struct PendingNewEvent {
    core::Uuid userId;
    std::optional<core::Uuid> eventId;
    HistoryEntry::Kind kind;
    Date at;
    bool quiet;

    bool operator==(const PendingNewEvent&) const = default;
};

// People in a friends' session and its capacity.
struct RoomOccupancy {
    int64_t count;
    int64_t cap;
    bool operator==(const RoomOccupancy&) const = default;
};

} // namespace vidar
