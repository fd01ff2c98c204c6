/*
 * Shows an incoming invitation on a small card with two buttons and reports which button was
 * tapped. configure fills in the head image, the title and the friend index, show places the card
 * and springs it in, and hide drops the index and starts the fade, so the next invitation needs
 * configure again before show. A tap travels from InviteButton::mouseUp through its onTap to the
 * banner's onAccept or onDecline. The card does not hide itself on an answer; whoever handles
 * those callbacks has to call hide.
 */
#include "together/TogetherInviteBanner.h"

#include "cards/PopupMotion.h"
#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"

#include <algorithm>

namespace vidar {

namespace {

// The corner radius set on this layer is 12, half of its side, which turns the square into a
// circle.
constexpr kit::Rect kHeadBox { 12, 48, 24, 24 };
constexpr kit::Size kButton { 89, 26 };
constexpr kit::Point kAcceptOrigin { 12, 10 };
// With buttons 89 wide, accept spans x 12 to 101 and decline 109 to 198, which leaves 8 between
// them and 12 at both edges of the 210-point card.
constexpr kit::Point kDeclineOrigin { 109, 10 };
constexpr double kTitleX = 44;
// How far outside a button a point still belongs to it for the click-through test, and a release
// still taps it.
constexpr double kButtonSlop = 3;
// Reach of a release in mouseUp: on an 89 by 26 button, points from -4 to 93 across and from -4 to
// 30 vertically still tap.
constexpr double kTapSlop = 4;

// Turns implicit layer animations off for the enclosing scope. The member is constructed before
// the constructor body runs, so the new transaction is already open when the setting is made.
struct Immediate {
    Immediate() { kit::Transaction::setDisableActions(true); }
    kit::Transaction transaction;
};

} // namespace

// The constructor is private, so std::make_shared cannot call it. The button must be owned by a
// shared_ptr because mouseUp uses shared_from_this.
std::shared_ptr<InviteButton> InviteButton::create(const std::string& title, bool accent)
{
    return std::shared_ptr<InviteButton>(new InviteButton(title, accent));
}

InviteButton::InviteButton(const std::string& title, bool accent)
    : kit::View({ 0, 0, 80, 26 })
    , m_accent(accent)
{
    layer()->setCornerRadius(11);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    layer()->setBackgroundColor(
        accent ? kit::Color::fromRGB255(116, 214, 138, 0.22) : kit::Color::white(0.08));
    m_label = kit::Label::create(title);
    m_label->setFont(kit::Font::rounded(12, kit::FontWeight::semibold));
    m_label->setTextColor(accent ? kit::Color::fromRGB255(156, 230, 172) : kit::Color::white(0.82));
    m_label->setAlignment(kit::TextAlignment::center);
    m_label->sizeToFit();
    addSubview(m_label);
    // Centres for the provisional 80 by 26 frame; the banner resizes the button and must then call
    // centerLabel again.
    centerLabel();
}

// Reads the current frame, so call it after a resize. A label of 60 by 15 in a box of 89 by 26
// lands at (14.5, 5.5).
void InviteButton::centerLabel()
{
    Immediate immediate;
    const kit::Size label = m_label->frame().size;
    const kit::Size box = frame().size;
    m_label->setFrameOrigin({ (box.width - label.width) / 2, (box.height - label.height) / 2 });
}

void InviteButton::mouseDown(const kit::MouseEvent&)
{
    scaleInPlace(*this, 0.94, false, 0, kit::TimingFunction::standard());
}

void InviteButton::mouseUp(const kit::MouseEvent& event)
{
    // The tap may answer the invitation and hide the banner with this button.
    auto self = shared_from_this();
    // The size is restored before the hit test, so a press that is dragged away and released
    // elsewhere does not leave the button shrunk.
    scaleInPlace(*this, 1, false, 0, kit::TimingFunction::standard());
    const kit::Point point = convertPointFromView(event.locationInWindow, nullptr);
    if (bounds().insetBy(-kTapSlop, -kTapSlop).contains(point) && onTap)
        onTap();
}

std::shared_ptr<TogetherInviteBanner> TogetherInviteBanner::create()
{
    // Two steps are needed: weak_from_this yields an empty pointer until a shared_ptr owns the
    // object, so the callbacks cannot be wired in the constructor.
    auto banner = std::shared_ptr<TogetherInviteBanner>(new TogetherInviteBanner);
    banner->build();
    return banner;
}

TogetherInviteBanner::TogetherInviteBanner()
    : kit::View({ 0, 0, size.width, size.height })
{
    Immediate immediate;
    layer()->setName("together.banner");
    layer()->setBackgroundColor(kit::Color::fromRGB255(20, 20, 25));
    layer()->setBorderWidth(1);
    layer()->setBorderColor(kit::Color::white(0.12));
    layer()->setCornerRadius(16);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    layer()->setShadowColor(kit::Color { 0, 0, 0, 1 });
    layer()->setShadowOpacity(0.35);
    layer()->setShadowOffset({ 0, -3 });
    layer()->setShadowRadius(8);
    setAlpha(0);

    m_headBox = kit::Layer::create();
    m_headBox->setName("together.banner.head");
    m_headBox->setAnchorPoint({ 0, 0 });
    m_headBox->setFrame(kHeadBox);
    m_headBox->setCornerRadius(12);
    m_headBox->setMasksToBounds(true);
    m_headBox->setBorderWidth(1);
    m_headBox->setBorderColor(kit::Color::white(0.2));
    m_headBox->setBackgroundColor(kit::Color::white(0.1));
    layer()->addSublayer(m_headBox);

    m_titleLabel = kit::Label::create();
    m_titleLabel->setFont(kit::Font::rounded(12, kit::FontWeight::medium));
    m_titleLabel->setTextColor(kit::Color::white(0.92));
    m_titleLabel->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    m_titleLabel->setMaximumNumberOfLines(1);
    addSubview(m_titleLabel);

    m_acceptButton = InviteButton::create("принять", true);
    m_declineButton = InviteButton::create("отклонить", false);
}

void TogetherInviteBanner::build()
{
    // The buttons report through the banner, which they must not keep alive.
    std::weak_ptr<kit::View> weak = weak_from_this();
    // onAccept is looked up at the moment of the tap, so it may be assigned or replaced after
    // create. If the banner is already gone, lock returns null and the tap does nothing.
    m_acceptButton->onTap = [weak] {
        auto banner = std::static_pointer_cast<TogetherInviteBanner>(weak.lock());
        if (banner && banner->onAccept)
            banner->onAccept();
    };
    m_declineButton->onTap = [weak] {
        auto banner = std::static_pointer_cast<TogetherInviteBanner>(weak.lock());
        if (banner && banner->onDecline)
            banner->onDecline();
    };
    addSubview(m_acceptButton);
    addSubview(m_declineButton);
    Immediate immediate;
    m_acceptButton->setFrame({ kAcceptOrigin, kButton });
    m_acceptButton->centerLabel();
    m_declineButton->setFrame({ kDeclineOrigin, kButton });
    m_declineButton->centerLabel();
}

void TogetherInviteBanner::configure(int64_t friendIndex, const std::string& name, TogetherActivity activity,
    const std::optional<kit::Image>& headToken)
{
    Immediate immediate;
    m_friend = friendIndex;
    if (headToken) {
        m_headBox->setContents(std::make_shared<const kit::Image>(*headToken));
        m_headBox->setContentsScale(2);
        m_headBox->setContentsGravity(kit::ContentsGravity::resizeAspectFill);
    } else {
        // Clears the image of the previous invitation, which would otherwise stay in the reused
        // box.
        m_headBox->setContents(nullptr);
    }

    std::string title = name.empty() ? std::string("друг") : name;
    title.append(" зовёт · ").append(activity.emoji()).append(" ").append(activity.labelButton());
    m_titleLabel->setText(std::move(title));
    m_titleLabel->sizeToFit();
    const kit::Size fitted = m_titleLabel->frame().size;
    const double width = std::min(fitted.width, titleMaxWidth);
    m_titleLabel->setFrame(
        { kTitleX, kHeadBox.minY() + (kHeadBox.height() - fitted.height) / 2, width, fitted.height });

    m_acceptButton->setFrame({ kAcceptOrigin, kButton });
    m_acceptButton->centerLabel();
    m_declineButton->setFrame({ kDeclineOrigin, kButton });
    m_declineButton->centerLabel();
}

void TogetherInviteBanner::show(kit::Point origin)
{
    // Runs before the shown check, so calling show on a visible banner moves it without replaying
    // the entrance.
    setFrameOrigin(origin);
    if (m_isShown)
        return;
    m_isShown = true;
    setAlpha(1);
    // The anchor goes to the centre so that the scaling from 0.86 grows the card around its middle
    // and not from a corner.
    anchorInPlace(*this, { 0.5, 0.5 });
    const kit::Transform3D from = kit::Transform3D::makeTranslation(0, 10).scaled(0.86, 0.86);
    kit::SpringAnimation reveal(
        std::string(kit::LayerKey::transform), from, kit::Transform3D(), 15, 400, 0.9);
    layer()->addAnimation(reveal, "reveal");
    kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), 0.0, 1.0, 0.14);
    layer()->addAnimation(fade, "fade");
}

void TogetherInviteBanner::hide()
{
    if (!m_isShown)
        return;
    m_isShown = false;
    // Only the index is reset; the title and head image remain in place while the card fades.
    m_friend = -1;
    fadeOut(*this, 0.12);
}

// Grown by 3, the two areas span x 9 to 104 and 106 to 201, so they do not overlap and the order
// of the tests does not matter. The answer depends on the frames alone; ask isShown separately.
kit::View* TogetherInviteBanner::button(kit::Point point) const
{
    if (m_acceptButton->frame().insetBy(-kButtonSlop, -kButtonSlop).contains(point))
        return m_acceptButton.get();
    if (m_declineButton->frame().insetBy(-kButtonSlop, -kButtonSlop).contains(point))
        return m_declineButton.get();
    return nullptr;
}

} // namespace vidar
