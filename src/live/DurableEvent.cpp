/*
 * Turns the two wire forms of an inbox event into one DurableEvent, and its payload into a history
 * entry. parseWS and parseREST each look the type text up in their own table, which leads to a
 * shared Kind; payloadOf then builds the payload from the body that WireInboxD::read has picked
 * apart. The forms differ in type names, in where the sender is found and in one key, and those
 * differences are settled in the two parsers so that payloadOf need not know the source. A type
 * missing from the table still yields an event, with an Other payload.
 */
#include "live/DurableEvent.h"

#include "live/BackendMapping.h"
#include "live/ServerTime.h"
#include "model/NowCatalog.h"
#include "model/PingGesture.h"
#include "model/TogetherActivity.h"

#include <array>
#include <string_view>

namespace vidar {

namespace {

std::optional<std::string> stringAt(const JSONValue& object, std::string_view key)
{
    auto member = object[key];
    return member ? member->stringValue() : std::nullopt;
}

// The cases the two forms share, whatever each form calls them.
enum class Kind {
    reaction,
    gesture,
    bubble,
    appeared,
    seenReceipt,
    friendRequestAccepted,
    inviteAccepted,
    rewardUnlocked,
    statusChanged,
    roomInvite,
    togetherAccepted,
    togetherDeclined,
    roomCancelled,
    roomPinged,
    participantJoined,
    participantLeft,
    roomEnded,
    roomKnock,
};

// Which key of a realtime body names the user the event is about.
enum class Sender { friendId, byFriendId, fromFriend, none };

// One row ties a realtime type text to its kind and to the body key that holds the sender, so
// parseWS needs no test per type for either.
struct SocketType {
    std::string_view type;
    Kind kind;
    Sender sender;
};

// Each Kind has one row here and one in kRestTypes. A new kind needs both rows and a case in
// payloadOf; without a row, that form's events end up as Other.
constexpr std::array kSocketTypes {
    SocketType { "reactionReceived", Kind::reaction, Sender::friendId },
    SocketType { "gestureReceived", Kind::gesture, Sender::friendId },
    SocketType { "bubbleReceived", Kind::bubble, Sender::friendId },
    SocketType { "appeared", Kind::appeared, Sender::friendId },
    SocketType { "seenReceipt", Kind::seenReceipt, Sender::byFriendId },
    SocketType { "friendRequestAccepted", Kind::friendRequestAccepted, Sender::friendId },
    SocketType { "inviteAccepted", Kind::inviteAccepted, Sender::friendId },
    SocketType { "rewardUnlocked", Kind::rewardUnlocked, Sender::friendId },
    SocketType { "friendStatusChanged", Kind::statusChanged, Sender::friendId },
    SocketType { "roomInviteReceived", Kind::roomInvite, Sender::fromFriend },
    SocketType { "outgoingInviteAccepted", Kind::togetherAccepted, Sender::friendId },
    SocketType { "outgoingInviteDeclined", Kind::togetherDeclined, Sender::friendId },
    SocketType { "roomInviteCancelled", Kind::roomCancelled, Sender::none },
    SocketType { "roomInvitePinged", Kind::roomPinged, Sender::none },
    SocketType { "togetherJoined", Kind::participantJoined, Sender::friendId },
    SocketType { "participantLeft", Kind::participantLeft, Sender::friendId },
    SocketType { "roomEnded", Kind::roomEnded, Sender::none },
    SocketType { "roomKnock", Kind::roomKnock, Sender::friendId },
};

struct RestType {
    std::string_view type;
    Kind kind;
};

// The names often differ from the realtime ones: a status change is "statusChanged" here and
// "friendStatusChanged" there, an invitation "togetherInvite" here and "roomInviteReceived" there.
// No sender column is needed, because an item names its user in "from".
constexpr std::array kRestTypes {
    RestType { "reaction", Kind::reaction },
    RestType { "gesture", Kind::gesture },
    RestType { "bubble", Kind::bubble },
    RestType { "appeared", Kind::appeared },
    RestType { "seenReceipt", Kind::seenReceipt },
    RestType { "statusChanged", Kind::statusChanged },
    RestType { "friendRequestAccepted", Kind::friendRequestAccepted },
    RestType { "inviteAccepted", Kind::inviteAccepted },
    RestType { "rewardUnlocked", Kind::rewardUnlocked },
    RestType { "togetherInvite", Kind::roomInvite },
    RestType { "togetherAccepted", Kind::togetherAccepted },
    RestType { "togetherDeclined", Kind::togetherDeclined },
    RestType { "togetherCancelled", Kind::roomCancelled },
    RestType { "togetherPinged", Kind::roomPinged },
    RestType { "togetherJoined", Kind::participantJoined },
    RestType { "togetherLeft", Kind::participantLeft },
    RestType { "togetherEnded", Kind::roomEnded },
    RestType { "roomKnock", Kind::roomKnock },
};

using Payload = DurableEvent::Payload;

// The payload of a known type from the body's keys: a missing text is empty where the case needs one and
// absent where it is optional; a missing "inCircle" means the new friend is in the circle.
Payload payloadOf(Kind kind, const WireInboxD& body, Date createdAt)
{
    auto text = [](const std::optional<std::string>& value) { return value.value_or(std::string()); };
    auto room = text(body.roomId);
    switch (kind) {
    case Kind::reaction:
        return Payload::Reaction { text(body.emoji) };
    case Kind::gesture:
        return Payload::Gesture { text(body.gesture) };
    case Kind::bubble:
        return Payload::Bubble { text(body.text) };
    case Kind::appeared:
        return Payload::Appeared {};
    case Kind::seenReceipt:
        return Payload::SeenReceipt { text(body.eventId) };
    case Kind::friendRequestAccepted:
    case Kind::inviteAccepted:
        // Both ways of gaining a friend share this payload; viaInvite alone keeps them apart, and
        // historyKind passes it on.
        return Payload::FriendJoined { .handle = text(body.handle),
            .displayName = body.displayName,
            .inCircle = body.inCircle.value_or(true),
            .viaInvite = kind == Kind::inviteAccepted };
    case Kind::rewardUnlocked:
        return Payload::RewardUnlocked { text(body.key) };
    case Kind::statusChanged: {
        std::optional<OwnerNowStatus> status;
        if (body.nowStatus)
            status = BackendMapping::ownerNowStatus(*body.nowStatus);
        // The time of the change falls back in steps: the body's "at" if it parses, else the
        // event's creation time, which the parsers have already replaced with `now` if it was
        // unusable.
        std::optional<Date> at = body.at ? parseServerTime(*body.at) : std::nullopt;
        return Payload::StatusChanged { .status = std::move(status), .at = at.value_or(createdAt) };
    }
    case Kind::roomInvite:
        return Payload::RoomInvite { .roomId = room,
            .activity = text(body.activity),
            .customLabel = body.customLabel,
            .handle = body.handle };
    case Kind::togetherAccepted:
        return Payload::TogetherAccepted { .roomId = room, .activity = text(body.activity) };
    case Kind::togetherDeclined:
        return Payload::TogetherDeclined { .roomId = room, .phrase = body.phrase };
    case Kind::roomCancelled:
        return Payload::RoomCancelled { room };
    case Kind::roomPinged:
        return Payload::RoomPinged { room };
    case Kind::participantJoined:
        return Payload::ParticipantJoined { room };
    case Kind::participantLeft:
        return Payload::ParticipantLeft { room };
    case Kind::roomEnded:
        return Payload::RoomEnded { room };
    case Kind::roomKnock:
        return Payload::RoomKnock { room };
    }
    // Every enumerator returns above, so this only closes the function for a value outside the
    // enum. Unknown type texts never come this far; the parsers give them their Other payload.
    return Payload::Other { "" };
}

// A missing text and one that is not a UUID both give none, so a bad sender id costs the event its
// sender but not the rest.
std::optional<core::Uuid> userOf(const std::optional<std::string>& text)
{
    return text ? core::parseUuid(*text) : std::nullopt;
}

} // namespace

WireInboxD WireInboxD::read(const JSONValue& d)
{
    std::optional<WireNowStatus> nowStatus;
    if (auto member = d["nowStatus"])
        nowStatus = member->decoded<WireNowStatus>();
    // Stays optional so that payloadOf can tell a missing key, which counts as true, from an
    // explicit false.
    std::optional<bool> inCircle;
    if (auto member = d["inCircle"])
        inCircle = member->boolValue();
    return WireInboxD {
        .friendId = stringAt(d, "friendId"),
        .byFriendId = stringAt(d, "byFriendId"),
        .fromFriend = stringAt(d, "fromFriend"),
        .emoji = stringAt(d, "emoji"),
        .gesture = stringAt(d, "gesture"),
        .text = stringAt(d, "text"),
        .eventId = stringAt(d, "eventId"),
        .roomId = stringAt(d, "roomId"),
        .activity = stringAt(d, "activity"),
        .customLabel = stringAt(d, "customLabel"),
        .phrase = stringAt(d, "phrase"),
        .handle = stringAt(d, "handle"),
        .displayName = stringAt(d, "displayName"),
        .inCircle = inCircle,
        .key = stringAt(d, "key"),
        .nowStatus = std::move(nowStatus),
        .at = stringAt(d, "at"),
    };
}

DurableEvent DurableEvent::parseWS(const WireEnvelope& envelope, const core::Uuid& id, int64_t seq, Date now)
{
    const auto body = WireInboxD::read(envelope.d);
    std::optional<Date> created = envelope.ts ? parseServerTime(*envelope.ts) : std::nullopt;
    // createdAt has to be settled before payloadOf is called, since a status change without a
    // usable time of its own borrows it.
    DurableEvent event { .id = id, .seq = seq, .createdAt = created.value_or(now) };

    const auto row = std::ranges::find_if(kSocketTypes, [&](const auto& r) { return r.type == envelope.t; });
    if (row == kSocketTypes.end()) {
        event.payload = Payload::Other { envelope.t };
        // With no row there is no sender key to go by, so "friendId" is tried. The event keeps its
        // id and seq even though its type is unknown.
        event.friend_ = userOf(body.friendId);
        return event;
    }
    event.payload = payloadOf(row->kind, body, event.createdAt);
    switch (row->sender) {
    case Sender::friendId:
        event.friend_ = userOf(body.friendId);
        break;
    case Sender::byFriendId:
        event.friend_ = userOf(body.byFriendId);
        break;
    case Sender::fromFriend:
        event.friend_ = userOf(body.fromFriend);
        break;
    // friend_ stays none for these types, even if the body happens to carry a "friendId".
    case Sender::none:
        break;
    }
    return event;
}

std::optional<DurableEvent> DurableEvent::parseREST(const WireInboxItem& item, Date now)
{
    auto id = core::parseUuid(item.id);
    if (!id)
        return std::nullopt;
    // Only the item's id can reject it. A "from" that is not a UUID merely leaves friend_ empty,
    // and a "readAt" that does not parse leaves the event without a read time.
    DurableEvent event {
        .id = *id,
        .seq = item.seq,
        .friend_ = core::parseUuid(item.from),
        .createdAt = parseServerTime(item.createdAt).value_or(now),
        .readAt = item.readAt ? parseServerTime(*item.readAt) : std::nullopt,
    };
    const auto row = std::ranges::find_if(kRestTypes, [&](const auto& r) { return r.type == item.type; });
    // Unlike in parseWS, the sender is already set at this point, because "from" does not depend
    // on the type.
    if (row == kRestTypes.end()) {
        event.payload = Payload::Other { item.type };
        return event;
    }
    // The copy is changed before payloadOf sees it. The assignment is unconditional, so a "phrase"
    // key in a REST payload is ignored, and without a "reason" the phrase is none.
    auto body = WireInboxD::read(item.payload);
    // The REST form carries a declined invitation's phrase as "reason".
    body.phrase = stringAt(item.payload, "reason");
    event.payload = payloadOf(row->kind, body, event.createdAt);
    return event;
}

std::optional<std::string> DurableEvent::Payload::roomId() const
{
    return std::visit(
        [](const auto& value) -> std::optional<std::string> {
            // Chosen at compile time for each case by whether it has a member called roomId. A new
            // case with that member is covered without a change here; renaming the member in one
            // case would quietly make this return none for it.
            if constexpr (requires { value.roomId; })
                return value.roomId;
            else
                return std::nullopt;
        },
        m_value);
}

// as() gives null for every case but the one held, so at most one branch below is entered and
// their order does not matter.
std::optional<HistoryEntry::Kind> DurableEvent::Payload::historyKind() const
{
    if (auto* reaction = as<Reaction>())
        return HistoryEntry::Kind::reaction(reaction->emoji);
    if (auto* gesture = as<Gesture>()) {
        // The payload holds the server's raw name; the emoji and label shown in the history come
        // from the known gesture, so a name that is not known has nothing to show.
        auto known = PingGesture::fromRawValue(gesture->gesture);
        if (!known)
            return std::nullopt;
        return HistoryEntry::Kind::gesture(std::string(known->emoji()), std::string(known->labelRU()));
    }
    if (auto* bubble = as<Bubble>())
        return HistoryEntry::Kind::bubble(bubble->text);
    if (auto* change = as<StatusChanged>()) {
        if (!change->status)
            return std::nullopt;
        // Only the activity goes into the history; a change of mood or place alone gives the same
        // line as before.
        const auto& activity = change->status->activity;
        auto line = OwnerNowStatus::line(NowElementKind::activity, activity);
        if (!line)
            return std::nullopt;
        // The preset adds just the emoji. An activity whose key has no preset but which still has
        // a line gets an entry with an empty emoji.
        auto preset = NowCatalog::preset(NowElementKind::activity, activity.key);
        return HistoryEntry::Kind::statusChanged(preset ? preset->emoji : std::string(), *line);
    }
    // The entry carries the handle, not the display name.
    if (auto* joined = as<FriendJoined>())
        return HistoryEntry::Kind::friendJoined(joined->handle, joined->viaInvite);
    if (auto* reward = as<RewardUnlocked>()) {
        // The reward's key is tried as an activity: a known one is shown by its button label, any
        // other by the raw key, so an unknown reward still gets an entry.
        auto activity = TogetherActivity::fromRawValue(reward->key);
        return HistoryEntry::Kind::rewardUnlocked(
            activity ? std::string(activity->labelButton()) : reward->key);
    }
    if (is<Appeared>())
        return HistoryEntry::Kind::appeared();
    return std::nullopt;
}

} // namespace vidar
