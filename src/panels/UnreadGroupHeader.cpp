/*
 * Builds a group header once, in its constructor: head on the left, age on the right, name in
 * between. The age is measured first, since the name gets only the width it leaves. Nothing is
 * laid out again later, so a new width or age needs a new header.
 */
#include "panels/UnreadGroupHeader.h"

#include "cards/PopupText.h"
#include "cards/TimeBadge.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "model/Tokens.h"
#include "panels/PopoverChrome.h"

#include <algorithm>

namespace vidar {

std::shared_ptr<UnreadGroupHeader> UnreadGroupHeader::create(
    UnreadPanelView::Group group, double width, Date now, const std::optional<kit::Image>& token)
{
    return std::shared_ptr<UnreadGroupHeader>(new UnreadGroupHeader(std::move(group), width, now, token));
}

UnreadGroupHeader::UnreadGroupHeader(
    UnreadPanelView::Group group, double width, Date now, const std::optional<kit::Image>& token)
    : TappableRow({ 0, 0, width, kHeight }, 0.08)
    , m_group(std::move(group))
{
    layer()->setCornerRadius(9);
    layer()->setCornerCurve(kit::CornerCurve::continuous);

    auto avatar = popover::head(token, 24, Tokens::Chrome::unreadWarm().withAlpha(0.45));
    avatar->setPosition({ 10, 3 });
    layer()->addSublayer(avatar);

    // The newest entry comes first in a group.
    const std::string age = m_group.entries.empty() ? "" : TimeBadge::ago(m_group.entries.front().ts, now);
    m_age = roundedLabel(age, 10, kit::FontWeight::semibold, kit::Color::white(0.42));
    const kit::Size ageSize = m_age->frame().size;
    m_age->setFrameOrigin({ width - ageSize.width - 12, (kHeight - ageSize.height) / 2 });
    addSubview(m_age);

    m_name = kit::Label::create(m_group.name);
    m_name->setFont(kit::Font::rounded(12, kit::FontWeight::semibold));
    m_name->setTextColor(kit::Color::white(0.95));
    m_name->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    const double nameHeight = naturalHeight(*m_name, 15);
    // The name runs from 42 to 6 points before the age: at a width of 280 with an age 30 wide, the
    // age starts at 238 and the name gets 190. In a very narrow row the width stops at 0 instead
    // of going negative.
    m_name->setFrame(
        { 42, (kHeight - nameHeight) / 2, std::max(m_age->frame().minX() - 6 - 42, 0.0), nameHeight });
    addSubview(m_name);
}

} // namespace vidar
