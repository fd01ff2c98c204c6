/*
 * Decides whether a new history entry becomes a desktop notification and words it. An entry first
 * passes three conditions supplied from outside, then is turned into a note by a static function
 * that depends on nothing but the entry, and is finally handed to the sink. The relay keeps no
 * record of what it has posted; replacing and grouping rest on the identifier and thread put into
 * each note.
 */
#include "app/NotificationRelay.h"

#include "core/Uuid.h"

#include <type_traits>

namespace vidar {

// The sink must not be null, as it is used without a check. An empty condition is accepted but
// blocks every note.
NotificationRelay::NotificationRelay(
    std::unique_ptr<NotificationSink> sink, Condition enabled, Condition shelfIsVisible, Condition silent)
    : m_sink(std::move(sink))
    , m_enabled(std::move(enabled))
    , m_shelfIsVisible(std::move(shelfIsVisible))
    , m_silent(std::move(silent))
{
}

// The account identifier is preferred. A friend without one is grouped by position, so index 2
// gives "slot-2".
std::string NotificationRelay::thread(const HistoryEntry& entry)
{
    if (entry.friendUserId)
        return core::uppercaseString(*entry.friendUserId);
    return "slot-" + std::to_string(entry.friendIndex);
}

std::optional<NotificationRelay::Note> NotificationRelay::note(const HistoryEntry& entry)
{
    if (entry.mine)
        return std::nullopt;
    const std::string name = entry.name.empty() ? "друг" : entry.name;
    // Sound and opening the history start out false; the kinds below that ask the owner for an
    // answer switch both on.
    Note note { .id = core::uppercaseString(entry.id), .thread = thread(entry), .title = name };
    using Kind = HistoryEntry::Kind;
    return std::visit(
        [&](const auto& kind) -> std::optional<Note> {
            using Case = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Case, Kind::Gesture>) {
                // Gestures keep the entry's own identifier, so two entries with different
                // identifiers do not replace each other.
                note.body = kind.emoji + " " + kind.label;
            } else if constexpr (std::is_same_v<Case, Kind::Bubble>) {
                note.body = "«" + kind.text + "»";
                // One identifier per friend: a newer bubble replaces the friend's earlier one.
                note.id = "bubble-"
                    + (entry.friendUserId ? core::uppercaseString(*entry.friendUserId)
                                          : std::to_string(entry.friendIndex));
            } else if constexpr (std::is_same_v<Case, Kind::Reaction>) {
                note.body = kind.emoji;
            } else if constexpr (std::is_same_v<Case, Kind::TogetherInvite>) {
                note.body = "зовёт: " + kind.activity;
                note.sound = true;
                note.opensHistory = true;
            } else if constexpr (std::is_same_v<Case, Kind::FriendRequest>) {
                // A handle may already carry its "@".
                if (!kind.handle.empty())
                    note.title = kind.handle.starts_with("@") ? kind.handle : "@" + kind.handle;
                note.body = "хочет дружить";
                note.sound = true;
                note.opensHistory = true;
            } else if constexpr (std::is_same_v<Case, Kind::RoomKnock>) {
                // A knock without a topic is worded as one on the owner's own room.
                note.body = "стучится " + (kind.topic ? "в комнату «" + *kind.topic + "»" : "в твою комнату");
                note.sound = true;
                note.opensHistory = true;
            } else if constexpr (std::is_same_v<Case, Kind::FriendJoined>) {
                // The wording tells a friend who came by the owner's link from one who joined
                // another way.
                note.body = kind.viaInvite ? "пришёл по твоей ссылке" : "теперь вы друзья";
            } else {
                // Together and room records, status changes, rewards and appearances stay quiet.
                return std::nullopt;
            }
            return note;
        },
        entry.kind.value());
}

// Permission is requested only after a note has been made, so quiet kinds and the owner's own
// entries never prompt for it.
void NotificationRelay::entryAdded(const HistoryEntry& entry)
{
    if (!m_enabled || !m_enabled())
        return;
    // A missing condition counts as a reason to stay quiet: without a visibility test the shelf is
    // taken as visible.
    if (!m_shelfIsVisible || m_shelfIsVisible())
        return;
    if (!m_silent || m_silent())
        return;
    auto made = note(entry);
    if (!made)
        return;
    m_sink->authorizeIfNeeded();
    m_sink->post(*made);
}

} // namespace vidar
