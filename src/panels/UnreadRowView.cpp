/*
 * Words a missed entry as one short line and shows it in a row of fixed height. The wording
 * depends on the entry alone and is static, so it can be had without a row; the constructor takes
 * the result, measures it and centres it once.
 */
#include "panels/UnreadRowView.h"

#include "cards/PopupText.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "panels/PopoverChrome.h"

#include <algorithm>

namespace vidar {

std::string UnreadRowView::phrase(const HistoryEntry& entry)
{
    using Kind = HistoryEntry::Kind;
    // The chain is resolved at compile time for each kind, and the last branch takes whatever is
    // left and reads its title. A new kind without a title therefore fails to compile here, and
    // one with a title would read as "открылось".
    return std::visit(
        [](const auto& kind) -> std::string {
            using Case = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Case, Kind::Gesture>)
                return kind.emoji + " " + kind.label;
            else if constexpr (std::is_same_v<Case, Kind::Bubble>)
                return "«" + kind.text + "»";
            else if constexpr (std::is_same_v<Case, Kind::Reaction>)
                return kind.emoji;
            else if constexpr (std::is_same_v<Case, Kind::Appeared>)
                return "появился";
            else if constexpr (std::is_same_v<Case, Kind::Together>)
                return "с " + kind.partnerName + " · " + kind.activity.value_or("вместе");
            else if constexpr (std::is_same_v<Case, Kind::Room>) {
                std::string names;
                // The separator is chosen before the name is added, so it falls between names
                // only: A and B without a topic give "вместе · A, B".
                for (const auto& name : kind.names)
                    names += (names.empty() ? "" : ", ") + name;
                return kind.topic.value_or("вместе") + " · " + names;
            } else if constexpr (std::is_same_v<Case, Kind::TogetherInvite>)
                return "зовёт вместе · " + kind.activity;
            else if constexpr (std::is_same_v<Case, Kind::FriendRequest>)
                return "просится в друзья";
            else if constexpr (std::is_same_v<Case, Kind::RoomKnock>)
                return "просится в комнату" + (kind.topic ? " · " + *kind.topic : std::string());
            else if constexpr (std::is_same_v<Case, Kind::StatusChanged>)
                return kind.line.starts_with(kind.emoji) ? kind.line : kind.emoji + " " + kind.line;
            else if constexpr (std::is_same_v<Case, Kind::FriendJoined>)
                return kind.viaInvite ? "пришёл по твоей ссылке" : "теперь в твоём круге";
            else
                return "открылось: " + kind.title;
        },
        entry.kind.value());
}

std::shared_ptr<UnreadRowView> UnreadRowView::create(HistoryEntry entry, double width)
{
    return std::shared_ptr<UnreadRowView>(new UnreadRowView(std::move(entry), width));
}

UnreadRowView::UnreadRowView(HistoryEntry entry, double width)
    : TappableRow({ 0, 0, width, kHeight }, 0.06)
    , m_entry(std::move(entry))
{
    layer()->setCornerRadius(7);
    layer()->setCornerCurve(kit::CornerCurve::continuous);

    // A changed status is quieter than something a friend did.
    const bool quiet = m_entry.kind.is<HistoryEntry::Kind::StatusChanged>();
    m_label = kit::Label::create(phrase(m_entry));
    m_label->setFont(kit::Font::rounded(11, kit::FontWeight::regular));
    m_label->setTextColor(kit::Color::white(quiet ? 0.58 : 0.8));
    m_label->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    const double height = naturalHeight(*m_label, 14);
    // Starts at 44, just right of the header's name at 42, and keeps 12 points free on the right:
    // a width of 280 leaves 224 for the text, and a longer phrase ends in an ellipsis.
    m_label->setFrame({ 44, (kHeight - height) / 2, std::max(width - 44 - 12, 0.0), height });
    addSubview(m_label);
}

} // namespace vidar
