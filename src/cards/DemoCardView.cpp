/*
 * Builds a small card with a scripted head, a caption pill and a close button, and plays the next
 * gesture of a fixed loop whenever enough visible time has passed. Both create() forms share one
 * path: make the rig, construct the card, then let build() add the layers and subviews. From then
 * on advance() feeds frame time to the rig and the script, and the close button hands its tap to
 * onDismiss.
 */
#include "cards/DemoCardView.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "model/PingGesture.h"
#include "model/Tokens.h"
#include "model/VitalMode.h"
#include "rig/CloseGlyphButton.h"
#include "rig/KawaiiRig.h"

#include <array>

namespace vidar {

namespace {

// The gestures the demo head plays in a loop.
constexpr std::array<PingGesture::Value, 4> kScript {
    PingGesture::wave,
    PingGesture::peace,
    PingGesture::knock,
    PingGesture::hiFive,
};

} // namespace

std::shared_ptr<DemoCardView> DemoCardView::create(const OwnerAppearance& look)
{
    return create(look, [](const RigPreset& preset, RigStyle style) -> std::shared_ptr<HeadPuppet> {
        return KawaiiRig::create(preset, style);
    });
}

std::shared_ptr<DemoCardView> DemoCardView::create(const OwnerAppearance& look, const RigFactory& makeRig)
{
    auto card = std::shared_ptr<DemoCardView>(new DemoCardView(makeRig(look.preset(), look.style())));
    // Kept out of the constructor because build() calls weak_from_this(), which yields an empty
    // pointer until a shared_ptr owns the card.
    card->build();
    return card;
}

DemoCardView::DemoCardView(std::shared_ptr<HeadPuppet> rig)
    : kit::View({ { 0, 0 }, size })
    , m_rig(std::move(rig))
{
}

void DemoCardView::build()
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    const kit::Rect bounds = this->bounds();
    layer()->setCornerRadius(24);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    layer()->setMasksToBounds(true);
    layer()->setBackgroundColor(Tokens::Chrome::cellFill());
    layer()->setBorderWidth(1);
    layer()->setBorderColor(kit::Color::white(0.1));

    // Woken and settled before it is first drawn, so it shows its resting pose from the start.
    m_rig->set(VitalMode::awake(1.0));
    m_rig->openEyes(2.0);
    m_rig->advance(0.016);
    const auto& head = m_rig->rootLayer();
    head->setAnchorPoint({ 0.5, 0.5 });
    head->setBounds({ 0, 0, 80, 100 });
    // Scaled by 0.86, the 80 × 100 box covers 68.8 × 86 points. Centred at y 64 of 112 it spans 21
    // to 107, which leaves room at the edge where the pill starts at y 7.
    head->setPosition({ bounds.midX(), bounds.midY() + 8 });
    head->setTransform(kit::Transform3D::makeScale(0.86, 0.86, 1));
    layer()->addSublayer(head);

    m_badge = kit::Label::create("демо");
    m_badge->setFont(kit::Font::rounded(9, kit::FontWeight::semibold));
    m_badge->setTextColor(kit::Color::white(0.6));
    m_badge->setAlignment(kit::TextAlignment::center);
    m_badge->sizeToFit();
    const kit::Size badge = m_badge->frame().size;
    auto pill
        = kit::View::create({ (size.width - (badge.width + 14)) / 2, 7, badge.width + 14, badge.height + 4 });
    pill->layer()->setBackgroundColor(kit::Color::fromRGB255(16, 16, 20, 0.82));
    pill->layer()->setCornerRadius(pill->frame().height() / 2);
    pill->layer()->setCornerCurve(kit::CornerCurve::continuous);
    m_badge->setFrameOrigin({ 7, 2 });
    pill->addSubview(m_badge);
    addSubview(pill);

    m_close = CloseGlyphButton::create();
    std::weak_ptr<kit::View> weak = weak_from_this();
    // The card owns the button and the button owns this closure, so a strong pointer here would
    // keep both alive. The locked pointer also holds the card while onDismiss runs.
    m_close->onTap = [weak] {
        auto card = std::static_pointer_cast<DemoCardView>(weak.lock());
        if (card && card->onDismiss)
            card->onDismiss();
    };
    m_close->setFrameOrigin({ bounds.width() - 30, bounds.height() - 30 });
    addSubview(m_close);
}

void DemoCardView::advance(double seconds)
{
    // Only visible time drives the head and its script; a hidden card waits where it is.
    if (isHidden())
        return;
    m_rig->advance(seconds);
    m_beat += seconds;
    // One call plays at most one gesture, and time beyond the interval is dropped. The step only
    // grows and the modulo wraps it: step 5 plays entry 1, peace.
    if (m_beat >= beatInterval) {
        m_beat = 0;
        m_rig->play(kScript[static_cast<size_t>(m_step % static_cast<int64_t>(kScript.size()))]);
        ++m_step;
    }
}

kit::View* DemoCardView::interactiveView(kit::Point point) const
{
    if (m_close->frame().insetBy(-4, -4).contains(point))
        return m_close.get();
    return nullptr;
}

} // namespace vidar
