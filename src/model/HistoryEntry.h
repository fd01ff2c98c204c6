#pragma once

#include "core/Expected.h"
#include "core/Uuid.h"
#include "model/Date.h"
#include "model/DecodingError.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vidar {

// One social moment between the owner and a friend: a touch sent or received, a friend showing
// up, a together session or room, an invitation, a friend request, a knock, a status change, a
// new friend, an unlocked reward. A plain value, copied freely; the history log stores it and is
// the only one that changes it afterwards. Its JSON object is the element of history.json.
struct HistoryEntry {
    // What happened, with its details: one of twelve cases. In JSON an object with exactly one
    // key, the case name, holding an object of the case's values.
    class Kind {
    public:
        struct Gesture {
            std::string emoji {};
            std::string label {};
            bool operator==(const Gesture&) const = default;
        };
        struct Bubble {
            std::string text {};
            bool operator==(const Bubble&) const = default;
        };
        struct Reaction {
            std::string emoji {};
            bool operator==(const Reaction&) const = default;
        };
        struct Appeared {
            bool operator==(const Appeared&) const = default;
        };
        // A together session with one friend.
        struct Together {
            int64_t partner { 0 };
            std::string partnerName {};
            std::optional<std::string> activity {};
            bool operator==(const Together&) const = default;
        };
        // A room session: members are friend indices as in room member lists, minutes are set once
        // the room is over.
        struct Room {
            std::optional<std::string> topic {};
            std::vector<int64_t> members {};
            std::vector<std::string> names {};
            std::optional<int64_t> minutes {};
            bool operator==(const Room&) const = default;
        };
        struct TogetherInvite {
            std::string activity {};
            bool operator==(const TogetherInvite&) const = default;
        };
        struct FriendRequest {
            std::string handle {};
            bool operator==(const FriendRequest&) const = default;
        };
        struct RoomKnock {
            std::optional<std::string> topic {};
            bool operator==(const RoomKnock&) const = default;
        };
        struct StatusChanged {
            std::string emoji {};
            std::string line {};
            bool operator==(const StatusChanged&) const = default;
        };
        struct FriendJoined {
            std::string handle {};
            bool viaInvite { false };
            bool operator==(const FriendJoined&) const = default;
        };
        struct RewardUnlocked {
            std::string title {};
            bool operator==(const RewardUnlocked&) const = default;
        };

        using Value = std::variant<Gesture, Bubble, Reaction, Appeared, Together, Room, TogetherInvite,
            FriendRequest, RoomKnock, StatusChanged, FriendJoined, RewardUnlocked>;

        template <typename Case>
        requires std::is_constructible_v<Value, Case> Kind(Case value)
            : m_value(std::move(value))
        {
        }

        static Kind gesture(std::string emoji, std::string label)
        {
            return Gesture { std::move(emoji), std::move(label) };
        }
        static Kind bubble(std::string text) { return Bubble { std::move(text) }; }
        static Kind reaction(std::string emoji) { return Reaction { std::move(emoji) }; }
        static Kind appeared() { return Appeared {}; }
        static Kind together(
            int64_t partner, std::string partnerName, std::optional<std::string> activity = {})
        {
            return Together { partner, std::move(partnerName), std::move(activity) };
        }
        static Kind room(std::optional<std::string> topic, std::vector<int64_t> members,
            std::vector<std::string> names, std::optional<int64_t> minutes = {})
        {
            return Room { std::move(topic), std::move(members), std::move(names), minutes };
        }
        static Kind togetherInvite(std::string activity) { return TogetherInvite { std::move(activity) }; }
        static Kind friendRequest(std::string handle) { return FriendRequest { std::move(handle) }; }
        static Kind roomKnock(std::optional<std::string> topic = {})
        {
            return RoomKnock { std::move(topic) };
        }
        static Kind statusChanged(std::string emoji, std::string line)
        {
            return StatusChanged { std::move(emoji), std::move(line) };
        }
        static Kind friendJoined(std::string handle, bool viaInvite)
        {
            return FriendJoined { std::move(handle), viaInvite };
        }
        static Kind rewardUnlocked(std::string title) { return RewardUnlocked { std::move(title) }; }

        const Value& value() const { return m_value; }
        template <typename Case> bool is() const { return std::holds_alternative<Case>(m_value); }
        template <typename Case> const Case* as() const { return std::get_if<Case>(&m_value); }

        // The case name as written in JSON ("gesture", "togetherInvite", ...).
        std::string_view caseName() const;

        // Needs an answer from the owner: a together invitation, a friend request or a room knock.
        bool isActionable() const;
        bool isRoomKnock() const;
        // A quiet entry: an unread status change does not count among the loud unread entries.
        bool isAmbient() const;
        // The emoji shown for the entry.
        std::string glyph() const;

        nlohmann::json toJson() const;
        [[nodiscard]] static core::Expected<Kind, DecodingError> fromJson(
            const nlohmann::json&, std::vector<std::string> codingPath = { "kind" });

        bool operator==(const Kind&) const = default;

    private:
        Value m_value;
    };

    // Identity; an entry recording an inbox event of the backend carries that event's identifier.
    core::Uuid id {};
    // When the moment happened.
    Date ts {};
    // The other person's friend index, -1 when the moment has no slot. (JSON key "friend".)
    int64_t friendIndex { -1 };
    // The friend's display name at the time of the moment.
    std::string name {};
    // The owner is the actor (sent it) rather than the receiver.
    bool mine { false };
    // When the owner saw the entry; none means unread.
    std::optional<Date> readAt {};
    Kind kind;
    // The other person's user identifier, when known (live mode).
    std::optional<core::Uuid> friendUserId {};
    // The inbox sequence number of the backend event the entry records.
    std::optional<int64_t> seq {};
    // For a received gesture, the raw value of its PingGesture, so it can still be played.
    std::optional<std::string> gestureRaw {};
    // Whether the moment has been played out on the shelf.
    bool performed { false };

    bool isRead() const { return readAt.has_value(); }

    // The entry's JSON object. "readAt" is always written (null when unread); "friendUserId",
    // "seq" and "gestureRaw" only when present.
    nlohmann::json toJson() const;
    // Strict: a required key that is missing, null or of the wrong type, or any present key of the
    // wrong type, fails the entry; only absence and null take the defaults. A missing or null "id"
    // gets a new random identifier; a missing "readAt" means read at "ts".
    [[nodiscard]] static core::Expected<HistoryEntry, DecodingError> fromJson(
        const nlohmann::json&, std::vector<std::string> codingPath = {});

    // A room's title from its member names: "ты", one name, or "A, B и C".
    static std::string roomTitle(const std::vector<std::string>& names);
    // The first `keep` names and "и ещё N" when there are more names than `keep` (and keep ≥ 1);
    // otherwise the full title.
    static std::string roomTitleShort(const std::vector<std::string>& names, int64_t keep);
    // "2 ч", "1 ч 5 мин", "45 мин"; under a minute (or negative) reads "1 мин".
    static std::string roomDuration(int64_t minutes);

    bool operator==(const HistoryEntry&) const = default;
};

} // namespace vidar
