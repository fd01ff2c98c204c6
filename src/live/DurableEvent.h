#pragma once

#include "core/Uuid.h"
#include "model/Date.h"
#include "model/HistoryEntry.h"
#include "model/OwnerNowStatus.h"
#include "wire/WireEnvelope.h"
#include "wire/WireInbox.h"
#include "wire/WireNowStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace vidar {

// "d" of a durable frame of the realtime channel: every key any event type reads, each optional. Read key by
// key: a key that is missing, null or of another JSON type is absent and costs only itself, so one odd value
// from the server never loses the rest of the event.
struct WireInboxD {
    std::optional<std::string> friendId;
    std::optional<std::string> byFriendId;
    std::optional<std::string> fromFriend;
    std::optional<std::string> emoji;
    std::optional<std::string> gesture;
    std::optional<std::string> text;
    std::optional<std::string> eventId;
    std::optional<std::string> roomId;
    std::optional<std::string> activity;
    std::optional<std::string> customLabel;
    std::optional<std::string> phrase;
    std::optional<std::string> handle;
    std::optional<std::string> displayName;
    std::optional<bool> inCircle;
    std::optional<std::string> key;
    std::optional<WireNowStatus> nowStatus;
    std::optional<std::string> at;

    // Never fails; a value that is not an object has no keys.
    static WireInboxD read(const JSONValue& d);

    bool operator==(const WireInboxD&) const = default;
};

// One event of the owner's durable inbox, from either of its two wire forms (a realtime frame or an item of
// GET /inbox): a touch a friend sent, a seen receipt for the owner's own touch, a friend's status change, a
// new friend, an unlocked reward or something that happened to a together room. A plain value.
struct DurableEvent {
    // What happened: one of eighteen cases. Room ids, activity keys and the seen event's id stay the
    // server's texts, unchecked.
    class Payload {
    public:
        struct Reaction {
            std::string emoji;
            bool operator==(const Reaction&) const = default;
        };
        // The raw name of a gesture, not checked against the known gestures.
        struct Gesture {
            std::string gesture;
            bool operator==(const Gesture&) const = default;
        };
        struct Bubble {
            std::string text;
            bool operator==(const Bubble&) const = default;
        };
        // A friend saw the owner's touch with this id.
        struct SeenReceipt {
            std::string eventId;
            bool operator==(const SeenReceipt&) const = default;
        };
        // None: the status was cleared.
        struct StatusChanged {
            std::optional<OwnerNowStatus> status {};
            Date at;
            bool operator==(const StatusChanged&) const = default;
        };
        struct FriendJoined {
            std::string handle;
            std::optional<std::string> displayName {};
            bool inCircle { true };
            bool viaInvite { false };
            bool operator==(const FriendJoined&) const = default;
        };
        struct RewardUnlocked {
            std::string key;
            bool operator==(const RewardUnlocked&) const = default;
        };
        struct RoomInvite {
            std::string roomId;
            std::string activity;
            std::optional<std::string> customLabel {};
            std::optional<std::string> handle {};
            bool operator==(const RoomInvite&) const = default;
        };
        struct TogetherAccepted {
            std::string roomId;
            std::string activity;
            bool operator==(const TogetherAccepted&) const = default;
        };
        struct TogetherDeclined {
            std::string roomId;
            std::optional<std::string> phrase {};
            bool operator==(const TogetherDeclined&) const = default;
        };
        struct RoomCancelled {
            std::string roomId;
            bool operator==(const RoomCancelled&) const = default;
        };
        struct RoomPinged {
            std::string roomId;
            bool operator==(const RoomPinged&) const = default;
        };
        struct ParticipantJoined {
            std::string roomId;
            bool operator==(const ParticipantJoined&) const = default;
        };
        struct ParticipantLeft {
            std::string roomId;
            bool operator==(const ParticipantLeft&) const = default;
        };
        struct RoomEnded {
            std::string roomId;
            bool operator==(const RoomEnded&) const = default;
        };
        struct RoomKnock {
            std::string roomId;
            bool operator==(const RoomKnock&) const = default;
        };
        // A type this version does not know, with its type text.
        struct Other {
            std::string type;
            bool operator==(const Other&) const = default;
        };
        struct Appeared {
            bool operator==(const Appeared&) const = default;
        };

        using Value = std::variant<Reaction, Gesture, Bubble, SeenReceipt, StatusChanged, FriendJoined,
            RewardUnlocked, RoomInvite, TogetherAccepted, TogetherDeclined, RoomCancelled, RoomPinged,
            ParticipantJoined, ParticipantLeft, RoomEnded, RoomKnock, Other, Appeared>;

        template <typename Case>
        requires std::is_constructible_v<Value, Case> Payload(Case value)
            : m_value(std::move(value))
        {
        }

        const Value& value() const { return m_value; }
        template <typename Case> bool is() const { return std::holds_alternative<Case>(m_value); }
        template <typename Case> const Case* as() const { return std::get_if<Case>(&m_value); }

        // The room of the nine room cases (also when it is the empty text); none for the others.
        std::optional<std::string> roomId() const;
        // The history entry the payload becomes; none for a gesture no one knows, a status change without a
        // line to show, a seen receipt, the room cases and unknown types.
        std::optional<HistoryEntry::Kind> historyKind() const;

        bool operator==(const Payload&) const = default;

    private:
        Value m_value;
    };

    // The event of a realtime frame whose "seq" and "id" the caller has already read. Its sender comes from
    // the key the type names ("byFriendId" for a seen receipt, "fromFriend" for a room invitation, none for
    // a cancelled or pinged invitation and an ended room, "friendId" otherwise); its time from "ts", else
    // `now`. Types are compared exactly; an unknown one is `other`.
    static DurableEvent parseWS(const WireEnvelope&, const core::Uuid& id, int64_t seq, Date now);
    // The event of an inbox item; none only when its "id" is not a UUID. The sender is "from" for every
    // type; times that do not parse fall back to `now` (created), none (read) and the creation (status).
    static std::optional<DurableEvent> parseREST(const WireInboxItem&, Date now);

    bool operator==(const DurableEvent&) const = default;

    core::Uuid id {};
    int64_t seq { 0 };
    // The user the event is about; `friend` is a keyword. None when the wire form carried no usable id.
    std::optional<core::Uuid> friend_ {};
    Date createdAt {};
    // When the owner read it elsewhere, as the server knows; never set for realtime frames.
    std::optional<Date> readAt {};
    Payload payload { Payload::Appeared {} };
};

} // namespace vidar
