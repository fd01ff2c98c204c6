/*
 * Draws one history entry that awaits an answer: a picture, a line of text and two pills side by
 * side. The pills are only layers with labels; the rectangles kept in m_acceptRect and
 * m_declineRect both place them and decide in mouseUp() which answer was given. The row draws its
 * entry once, in the constructor, and reports the answer through onAccept or onDecline.
 */
#include "panels/HistoryActionableRow.h"

#include "cards/PopupText.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "panels/PopoverChrome.h"

namespace vidar {

namespace {

// A release this close outside a pill still presses it.
constexpr double kPillSlop = 3;
constexpr double kPillGap = 8;
constexpr double kInset = 12;

std::string nameOf(const HistoryEntry& entry)
{
    // An entry without a name still gets a subject for its sentence.
    return entry.name.empty() ? "друг" : entry.name;
}

} // namespace

// Tries the kinds in turn and falls back to the bare name for one it has no wording for. A
// reward's text leaves the name out. A knock adds its topic only when there is one: "Аня ·
// просится в комнату · кино", or just "Аня · просится в комнату".
std::string HistoryActionableRow::text(const HistoryEntry& entry)
{
    using Kind = HistoryEntry::Kind;
    const std::string name = nameOf(entry);
    if (const auto* invite = entry.kind.as<Kind::TogetherInvite>())
        return name + " · зовёт вместе · " + invite->activity;
    if (entry.kind.is<Kind::FriendRequest>())
        return name + " · просится в друзья";
    if (const auto* knock = entry.kind.as<Kind::RoomKnock>())
        return name + " · просится в комнату" + (knock->topic ? " · " + *knock->topic : "");
    if (const auto* joined = entry.kind.as<Kind::FriendJoined>())
        return name + " · " + (joined->viaInvite ? "пришёл по твоей ссылке" : "теперь в твоём круге");
    if (const auto* reward = entry.kind.as<Kind::RewardUnlocked>())
        return "открылось: " + reward->title;
    return name;
}

std::shared_ptr<HistoryActionableRow> HistoryActionableRow::create(
    HistoryEntry entry, double width, const std::optional<kit::Image>& token)
{
    return std::shared_ptr<HistoryActionableRow>(new HistoryActionableRow(std::move(entry), width, token));
}

HistoryActionableRow::HistoryActionableRow(
    HistoryEntry entry, double width, const std::optional<kit::Image>& token)
    : kit::View({ 0, 0, width, kHeight })
    , m_entry(std::move(entry))
{
    auto avatar = popover::head(token, 22, kit::Color::white(0.25));
    avatar->setPosition({ kInset, 26 });
    layer()->addSublayer(avatar);

    auto line = kit::Label::create();
    // The text starts at 42 and is 54 narrower than the row, which leaves the same 12 on the right
    // as kInset.
    line->setFrame({ 42, 26, width - 54, 22 });
    line->setFont(kit::Font::rounded(11, kit::FontWeight::semibold));
    line->setTextColor(kit::Color::white(0.95));
    line->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    // Reads m_entry because the entry parameter has already been moved from.
    line->setText(text(m_entry));
    addSubview(line);

    // The two pills share what the insets and the gap leave: in a row 276 wide each gets (276 - 24
    // - 8) / 2 = 122, so they cover 12 to 134 and 142 to 264.
    const double pill = (width - 2 * kInset - kPillGap) / 2;
    m_acceptRect = { kInset, 6, pill, 24 };
    m_declineRect = { kInset + pill + kPillGap, 6, pill, 24 };
    // Only a room knock has its own pair of words; every other kind gets the general one.
    m_buttonTitles = m_entry.kind.isRoomKnock() ? ButtonTitles { "впустить", "не пускать" }
                                                : ButtonTitles { "принять", "отклонить" };
    addPill(m_acceptRect, m_buttonTitles.accept, true);
    addPill(m_declineRect, m_buttonTitles.decline, false);
}

// The warm flag selects the layer's name, the fill and the text colour together. The label is a
// subview centred on the rectangle, not a child of the pill's layer, so both are placed in the
// row's coordinates.
void HistoryActionableRow::addPill(const kit::Rect& rect, const std::string& title, bool warm)
{
    auto pill = kit::Layer::create();
    pill->setName(warm ? "answer.accept" : "answer.decline");
    pill->setAnchorPoint({ 0, 0 });
    pill->setFrame(rect);
    pill->setCornerRadius(11);
    pill->setCornerCurve(kit::CornerCurve::continuous);
    pill->setBackgroundColor(warm ? kit::Color::fromRGB255(116, 214, 138, 0.22) : kit::Color::white(0.08));
    layer()->addSublayer(pill);

    auto label = roundedLabel(title, 12, kit::FontWeight::semibold,
        warm ? kit::Color::fromRGB255(156, 230, 172) : kit::Color::white(0.82));
    const kit::Size size = label->frame().size;
    label->setFrameOrigin({ rect.midX() - size.width / 2, rect.midY() - size.height / 2 });
    addSubview(label);
}

void HistoryActionableRow::mouseUp(const kit::MouseEvent& event)
{
    // The answer rebuilds the list that holds this row.
    auto self = shared_from_this();
    // The event gives a window position, while the rectangles are in the row's own coordinates.
    const kit::Point point = convertPointFromView(event.locationInWindow, nullptr);
    // The gap of 8 is wider than both margins together, so the enlarged rectangles never overlap
    // and 2 points between them answer nothing. A release elsewhere in the row does nothing
    // either.
    if (m_acceptRect.insetBy(-kPillSlop, -kPillSlop).contains(point)) {
        if (onAccept)
            onAccept();
    } else if (m_declineRect.insetBy(-kPillSlop, -kPillSlop).contains(point)) {
        if (onDecline)
            onDecline();
    }
}

} // namespace vidar
