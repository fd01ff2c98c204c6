/*
 * Keeps a one-word pill as wide as its title and reports a release on it through onTap. The
 * constructor and setTitle() both end in sizeToTitle(), where text, frame and label origin change
 * together. The pointer's own enter and exit events and outside callers share setHover(), so the
 * last one to speak decides the look. Position and fading are left to m_presence.
 */
#include "together/TogetherEndButton.h"

#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TrackingArea.h"
#include "kit/Transaction.h"

namespace vidar {

namespace {

// How far outside the pill a release still counts as a tap.
constexpr double kTapSlop = 3;
// Lasts until sizeToTitle() at the end of the constructor measures the label.
constexpr double kWidthBeforeSizing = 96;

kit::Color background(bool hovered)
{
    return hovered ? kit::Color::fromRGB255(42, 42, 51, 0.96) : kit::Color::fromRGB255(28, 28, 36, 0.96);
}

} // namespace

std::shared_ptr<TogetherEndButton> TogetherEndButton::create()
{
    return std::shared_ptr<TogetherEndButton>(new TogetherEndButton);
}

TogetherEndButton::TogetherEndButton()
    : kit::View({ 0, 0, kWidthBeforeSizing, height })
{
    layer()->setName("together.end");
    styleCardPanelSurface(*this);
    setAlpha(0);

    m_label = kit::Label::create(m_title);
    m_label->setFont(kit::Font::rounded(11, kit::FontWeight::medium));
    m_label->setTextColor(kit::Color::white(0.88));
    m_label->setAlignment(kit::TextAlignment::center);
    addSubview(m_label);
    sizeToTitle();
}

void TogetherEndButton::setTitle(std::string title)
{
    if (title == m_title)
        return;
    m_title = std::move(title);
    sizeToTitle();
}

void TogetherEndButton::sizeToTitle()
{
    kit::Transaction transaction;
    // Without this the new text and frame could animate separately, and the word would slide
    // inside the pill.
    kit::Transaction::setDisableActions(true);
    m_label->setText(m_title);
    m_label->sizeToFit();
    const kit::Size label = m_label->frame().size;
    // A label 60 wide gives a pill of 60 + 2 * 11 = 82.
    setFrameSize({ label.width + 2 * padding, height });
    m_label->setFrameOrigin({ padding, (height - label.height) / 2 });
}

void TogetherEndButton::show(kit::Point origin)
{
    m_presence.show(*this, origin);
}

void TogetherEndButton::hide()
{
    if (!m_presence.isShown())
        return;
    // Hover is dropped here because a pill hidden under the pointer may get no exit event.
    setHover(false);
    m_presence.hide(*this);
}

void TogetherEndButton::setHover(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    kit::Transaction transaction;
    kit::Transaction::setAnimationDuration(0.12);
    layer()->setBackgroundColor(background(hovered));
    m_label->setTextColor(kit::Color::white(hovered ? 1.0 : 0.88));
}

void TogetherEndButton::updateTrackingAreas()
{
    removeAllTrackingAreas();
    addTrackingArea(bounds(), kit::TrackingArea::mouseEnteredAndExited | kit::TrackingArea::activeAlways);
}

void TogetherEndButton::mouseEntered(const kit::MouseEvent&)
{
    setHover(true);
}

void TogetherEndButton::mouseExited(const kit::MouseEvent&)
{
    setHover(false);
}

void TogetherEndButton::mouseUp(const kit::MouseEvent& event)
{
    // The tap may end the session and hide the pill under the pointer.
    auto self = shared_from_this();
    const kit::Point point = convertPointFromView(event.locationInWindow, nullptr);
    // The negative inset grows the bounds: a pill 82 wide accepts x from -3 to about 85.
    if (bounds().insetBy(-kTapSlop, -kTapSlop).contains(point) && onTap)
        onTap();
}

} // namespace vidar
