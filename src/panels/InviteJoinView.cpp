/*
 * Lays out a fixed card with two head tiles, three texts and two buttons, in coordinates that grow
 * upward from the bottom edge. Creation makes the card and then builds it, since the button
 * closures need a weak pointer to an owned card. Configuring fills the texts and swaps in a new
 * rig for the inviter's head; showing starts the fade and the wave, and from then until hiding the
 * clock's ticks reach the rig. Call configure before show, or the head tile stays empty.
 */
#include "panels/InviteJoinView.h"

#include "core/Unicode.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"
#include "model/PingGesture.h"
#include "model/VitalMode.h"
#include "panels/OnboardingButton.h"
#include "rig/KawaiiRig.h"

namespace vidar {

namespace {

constexpr double W = InviteJoinView::size.width;
constexpr double H = InviteJoinView::size.height;
constexpr double kFadeIn = 0.18;
constexpr double kButtonSlop = 4;
constexpr double kJoinButtonY = 41;
constexpr double kTileCorner = 16;
// The head's own drawing box, and how it sits in its tile.
constexpr kit::Size kHeadBox { 80, 100 };
// The box of 80 by 100 shrinks to 56 by 70 inside the 72 by 92 tile. Centred and lifted by 4, it
// leaves 8 points at each side, 7 above and 15 below.
constexpr double kHeadScale = 0.7;
constexpr double kHeadLift = 4;

std::shared_ptr<kit::Layer> tile(const kit::Rect& frame)
{
    auto layer = kit::Layer::create();
    layer->setAnchorPoint({ 0, 0 });
    layer->setFrame(frame);
    layer->setCornerRadius(kTileCorner);
    layer->setCornerCurve(kit::CornerCurve::continuous);
    layer->setMasksToBounds(true);
    return layer;
}

std::shared_ptr<kit::Label> centred(const kit::Rect& frame, const kit::Font& font, const kit::Color& colour)
{
    auto label = kit::Label::create();
    label->setFrame(frame);
    label->setFont(font);
    label->setTextColor(colour);
    label->setAlignment(kit::TextAlignment::center);
    return label;
}

} // namespace

std::shared_ptr<InviteJoinView> InviteJoinView::create()
{
    auto card = std::shared_ptr<InviteJoinView>(new InviteJoinView);
    card->build();
    return card;
}

InviteJoinView::InviteJoinView()
    : kit::View({ { 0, 0 }, size })
{
    layer()->setBackgroundColor(kit::Color::fromRGB255(20, 20, 26, 0.98));
    layer()->setCornerRadius(20);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    layer()->setBorderWidth(1);
    layer()->setBorderColor(kit::Color::white(0.1));
    setHidden(true);
}

void InviteJoinView::build()
{
    // The two tiles sit symmetrically, with 84 points outside each and 28 between them: 84 + 72 +
    // 28 + 72 + 84 = 340.
    m_headBox = tile({ 84, H - 132, 72, 92 });
    m_headBox->setName("invite.head");
    m_headBox->setBackgroundColor(kit::Color::fromRGB255(30, 30, 37));
    layer()->addSublayer(m_headBox);

    m_emptyBox = tile({ 184, H - 132, 72, 92 });
    m_emptyBox->setName("invite.empty");
    m_emptyBox->setBackgroundColor(kit::Color::white(0.03));
    auto dashes = kit::ShapeLayer::create();
    dashes->setAnchorPoint({ 0, 0 });
    dashes->setFrame(m_emptyBox->bounds());
    // The 1.5-point stroke is centred on the path and reaches 0.75 outward; the inset of 1 keeps
    // it whole inside the tile's mask.
    dashes->setPath(kit::Path::roundedRect(
        m_emptyBox->bounds().insetBy(1, 1), kTileCorner, kit::CornerCurve::continuous));
    dashes->setFillColor(std::nullopt);
    dashes->setStrokeColor(kit::Color::white(0.22));
    dashes->setLineWidth(1.5);
    dashes->setLineDashPattern({ 5, 4 });
    m_emptyBox->addSublayer(dashes);
    layer()->addSublayer(m_emptyBox);

    m_title = centred(
        { 12, H - 172, W - 24, 40 }, kit::Font::rounded(15, kit::FontWeight::semibold), kit::Color::white());
    m_title->setMaximumNumberOfLines(2);
    m_title->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    addSubview(m_title);

    m_hint = centred({ 16, H - 196, W - 32, 30 }, kit::Font::rounded(11), kit::Color::white(0.55));
    m_hint->setMaximumNumberOfLines(2);
    m_hint->setLineBreakMode(kit::LineBreakMode::wordWrapping);
    addSubview(m_hint);

    // The card owns the buttons and they hold these closures, so a strong pointer would form a
    // cycle.
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_joinButton = OnboardingButton::create("Присоединиться", OnboardingButton::Kind::filled, 200);
    // Its top meets the bottom of the hint's line (102 less a line of 11-point text, 15 points): any
    // higher and the button covers the hint's descenders.
    m_joinButton->setFrameOrigin({ (W - 200) / 2, kJoinButtonY });
    m_joinButton->onTap = [weak] {
        auto self = std::static_pointer_cast<InviteJoinView>(weak.lock());
        if (self && self->onJoin)
            self->onJoin();
    };
    addSubview(m_joinButton);

    m_error = centred({ 12, 96, W - 24, 16 }, kit::Font::rounded(11, kit::FontWeight::medium),
        kit::Color::fromRGB255(232, 101, 79));
    m_error->setHidden(true);
    addSubview(m_error);

    m_laterButton = OnboardingButton::create("не сейчас", OnboardingButton::Kind::text, 120);
    m_laterButton->setFrameOrigin({ (W - 120) / 2, 10 });
    m_laterButton->onTap = [weak] {
        auto self = std::static_pointer_cast<InviteJoinView>(weak.lock());
        if (self && self->onDismiss)
            self->onDismiss();
    };
    addSubview(m_laterButton);
}

std::string InviteJoinView::shownName(const std::string& name)
{
    if (name.empty())
        return "Друг";
    // Counts graphemes, not bytes, so Cyrillic letters and emoji are not cut in half. Sixteen stay
    // whole; seventeen become fifteen and the ellipsis, again sixteen.
    if (core::graphemeCount(name) > nameLimit)
        return core::graphemePrefix(name, nameKeep) + "…";
    return name;
}

void InviteJoinView::configure(
    const std::string& name, const OwnerAppearance& appearance, const std::string& scope)
{
    m_title->setText(shownName(name) + " зовёт тебя к себе на стол");
    // Any scope other than "roster", an unknown or empty one included, gets the second sentence.
    m_hint->setText(scope == "roster" ? "полка занята — ты попадёшь в список друзей"
                                      : "вы встанете на полки друг у друга");
    m_joinButton->setTitle("Присоединиться");

    // The old root must leave the tile, or the new head would be drawn over the previous one.
    if (m_rig)
        m_rig->rootLayer()->removeFromSuperlayer();
    auto rig = KawaiiRig::create(appearance.preset(), appearance.style());
    // A calm, awake still for the first frame: no blink for at least 3 s.
    rig->set(VitalMode::awake(1.0));
    rig->openEyes(3.0);
    // One step of about a sixtieth of a second poses the rig now, because the card passes it no
    // ticks while hidden.
    rig->advance(0.016);

    const kit::Rect tileBounds = m_headBox->bounds();
    const auto& root = rig->rootLayer();
    // Opened before the layer writes below and in force until the method returns, so that they
    // take effect at once instead of animating.
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    root->setAnchorPoint({ 0.5, 0.5 });
    root->setBounds({ { 0, 0 }, kHeadBox });
    root->setPosition({ tileBounds.midX(), tileBounds.midY() + kHeadLift });
    root->setTransform(kit::Transform3D::makeScale(kHeadScale, kHeadScale, 1));
    m_headBox->addSublayer(root);
    m_rig = std::move(rig);
}

void InviteJoinView::show(kit::Point origin)
{
    setFrameOrigin(origin);
    setHidden(false);
    m_isShown = true;
    // Reset on each call, so a card that is already shown fades in again from nothing.
    setAlpha(0);
    kit::ViewAnimationGroup::run(kFadeIn, [this] { setAlpha(1); });
    if (m_rig)
        m_rig->play(PingGesture::wave);
}

void InviteJoinView::hide()
{
    if (!m_isShown)
        return;
    // Clearing the flag stops the rig's ticks. The rig itself stays, so a later show without
    // configuring brings back the same head.
    m_isShown = false;
    setHidden(true);
    m_error->setHidden(true);
}

void InviteJoinView::showError(const std::string& text)
{
    m_error->setText(text);
    m_error->setHidden(false);
}

void InviteJoinView::advance(double seconds)
{
    if (m_isShown && m_rig)
        m_rig->advance(seconds);
}

kit::View* InviteJoinView::interactiveView(kit::Point point)
{
    // The point is in the card's own space. A negative inset grows a frame, and the join button,
    // tested first, wins wherever the grown frames might meet.
    for (kit::View* button :
        { static_cast<kit::View*>(m_joinButton.get()), static_cast<kit::View*>(m_laterButton.get()) }) {
        if (button->frame().insetBy(-kButtonSlop, -kButtonSlop).contains(point))
            return button;
    }
    return nullptr;
}

} // namespace vidar
