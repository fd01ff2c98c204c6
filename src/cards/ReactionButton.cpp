/*
 * Sizes the button around its labels at construction, then answers the hover and press steps from
 * PopupButton with changes of scale and label colour. A tap is reported through onTap only after
 * the look has been set for the release.
 */
#include "cards/ReactionButton.h"

#include "cards/PopupMotion.h"
#include "kit/Label.h"

#include <algorithm>

namespace vidar {

namespace {

constexpr double kSlop = 4;
constexpr double kRestingLabelAlpha = 0.55;
constexpr double kHoverScale = 1.14;

} // namespace

std::shared_ptr<ReactionButton> ReactionButton::create(
    Reaction reaction, std::optional<PingGesture> gesture, bool compact)
{
    return std::shared_ptr<ReactionButton>(new ReactionButton(std::move(reaction), gesture, compact));
}

ReactionButton::ReactionButton(Reaction reaction, std::optional<PingGesture> gesture, bool compact)
    : PopupButton({}, kSlop)
    , m_reaction(std::move(reaction))
    , m_gesture(gesture)
    , m_compact(compact)
{
    // Reads the member, because the parameter has already been moved into it.
    m_emojiLabel = kit::Label::create(m_reaction.emoji);
    m_emojiLabel->setAlignment(kit::TextAlignment::center);
    m_emojiLabel->setFont(kit::Font::system(compact ? 17 : 19));
    m_emojiLabel->sizeToFit();
    // Made for compact buttons too, though never added to their view, so entered() and exited()
    // can colour it without a check.
    m_textLabel = kit::Label::create(m_reaction.label);
    m_textLabel->setAlignment(kit::TextAlignment::center);
    m_textLabel->setFont(kit::Font::rounded(9, kit::FontWeight::medium));
    m_textLabel->setTextColor(kit::Color::white(kRestingLabelAlpha));
    m_textLabel->sizeToFit();
    addSubview(m_emojiLabel);

    const kit::Size emoji = m_emojiLabel->frame().size;
    if (compact) {
        setFrameSize({ 32, 32 });
        m_emojiLabel->setFrameOrigin({ (32 - emoji.width) / 2, (32 - emoji.height) / 2 });
        m_toolTip = m_reaction.label;
        return;
    }
    const kit::Size text = m_textLabel->frame().size;
    // Five points on either side of the text, but never under 44: a text 50 wide gives 60, one 20
    // wide gives 44.
    const double width = std::max(text.width + 10, 44.0);
    setFrameSize({ width, 48 });
    m_emojiLabel->setFrameOrigin({ (width - emoji.width) / 2, 22 });
    m_textLabel->setFrameOrigin({ (width - text.width) / 2, 5 });
    addSubview(m_textLabel);
}

void ReactionButton::applyScale(double scale, bool animated)
{
    scaleInPlace(*this, scale, animated, 0.13, kit::TimingFunction::easeOut());
}

void ReactionButton::loseHover()
{
    if (!isHovered())
        return;
    // Clears the flag before the look changes, so a later mouseExited() finds no hover and does
    // not run exited() again.
    setHoveredFlag(false);
    exited();
}

void ReactionButton::entered()
{
    m_textLabel->setTextColor(kit::Color::white(0.92));
    applyScale(kHoverScale, true);
}

void ReactionButton::exited()
{
    m_textLabel->setTextColor(kit::Color::white(kRestingLabelAlpha));
    applyScale(1.0, true);
}

void ReactionButton::pressed()
{
    applyScale(0.88, false);
}

void ReactionButton::released(bool inside)
{
    // The pointer may still be over the button, which then returns to its swollen size of 1.14
    // rather than to 1.
    applyScale(isHovered() ? kHoverScale : 1.0, true);
    if (inside && onTap)
        onTap();
}

} // namespace vidar
