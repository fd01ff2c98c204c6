/*
 * Lays out one search result and turns a tap on its pill into the row's own callback. create()
 * makes the object and then calls build(), which places the head picture, then the pill, then the
 * two text lines in the room the pill leaves. A tap runs from the pill's onTap through
 * pillTapped() to onAdd or onCancel, chosen by the state given at creation.
 */
#include "panels/FriendResultRow.h"

#include "kit/Label.h"
#include "kit/Layer.h"

#include <algorithm>

namespace vidar {

namespace {

constexpr double kTextX = 46;
constexpr double kPillInset = 8;
// Between the end of the name or handle and the pill.
constexpr double kTextGap = 6;

std::shared_ptr<kit::Label> line(const std::string& text, const kit::Font& font, const kit::Color& colour,
    kit::Point origin, double maxWidth)
{
    auto label = kit::Label::create(text);
    label->setFont(font);
    label->setTextColor(colour);
    label->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    label->sizeToFit();
    // A long name or handle ends in an ellipsis before the pill instead of running under it.
    const kit::Size size = label->frame().size;
    // The inner max turns a negative room, as in a very narrow row, into a width of zero.
    label->setFrame({ origin, { std::min(size.width, std::max(0.0, maxWidth)), size.height } });
    return label;
}

} // namespace

std::shared_ptr<FriendResultRow> FriendResultRow::create(const std::string& name, const std::string& handle,
    State state, const std::optional<kit::Image>& head, double width)
{
    auto row = std::shared_ptr<FriendResultRow>(new FriendResultRow(state, width));
    // Building waits until a shared_ptr owns the row, because weak_from_this() is still empty
    // inside the constructor.
    row->build(name, handle, head);
    return row;
}

FriendResultRow::FriendResultRow(State state, double width)
    : kit::View({ 0, 0, width, height })
    , m_state(state)
{
    layer()->setCornerRadius(11);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
}

void FriendResultRow::build(
    const std::string& name, const std::string& handle, const std::optional<kit::Image>& head)
{
    const double width = frame().width();

    m_headDisc = kit::Layer::create();
    m_headDisc->setName("search.head");
    m_headDisc->setAnchorPoint({ 0, 0 });
    m_headDisc->setFrame({ 8, 6, 30, 30 });
    m_headDisc->setCornerRadius(15);
    m_headDisc->setMasksToBounds(true);
    m_headDisc->setBorderWidth(1);
    m_headDisc->setBorderColor(kit::Color::white(0.18));
    m_headDisc->setBackgroundColor(kit::Color::white(0.1));
    // Without a picture, or with an empty one, the faint background and border stand alone as a
    // plain disc.
    if (head && !head->isEmpty()) {
        m_headDisc->setContents(std::make_shared<const kit::Image>(*head));
        m_headDisc->setContentsGravity(kit::ContentsGravity::resizeAspectFill);
        m_headDisc->setContentsScale(2);
    }
    layer()->addSublayer(m_headDisc);

    m_addButton = AddPill::create(m_state);
    const kit::Size pill = m_addButton->frame().size;
    // This replaces whatever x the pill took when it configured itself. Its size is already final,
    // as it depends only on the state.
    m_addButton->setFrameOrigin({ width - kPillInset - pill.width, (height - pill.height) / 2 });
    // The row owns the pill and the pill owns this callback, so a strong pointer here would keep
    // the row alive for ever. The locked pointer holds the row while its handler runs, even if the
    // handler drops it from the list.
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_addButton->onTap = [weak] {
        if (auto self = std::static_pointer_cast<FriendResultRow>(weak.lock()))
            self->pillTapped();
    };

    // In a row 288 wide an 82-wide pill starts at 288 - 8 - 82 = 198, which leaves 198 - 6 - 46 =
    // 146 for the text.
    const double textRoom = m_addButton->frame().minX() - kTextGap - kTextX;
    m_name = line(name, kit::Font::rounded(13, kit::FontWeight::semibold), kit::Color::white(),
        { kTextX, 22 }, textRoom);
    addSubview(m_name);
    m_handle = line(handle, kit::Font::rounded(11, kit::FontWeight::medium), kit::Color::white(0.42),
        { kTextX, 7 }, textRoom);
    addSubview(m_handle);
    addSubview(m_addButton);
}

void FriendResultRow::pillTapped()
{
    // The state the row was built with decides; a hover only changes the pill's words.
    switch (m_state) {
    case State::addable:
        if (onAdd)
            onAdd();
        break;
    case State::pendingOut:
        if (onCancel)
            onCancel();
        break;
    case State::pendingIn:
    case State::added:
        break;
    }
}

} // namespace vidar
