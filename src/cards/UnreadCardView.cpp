/*
 * Builds a card from layers and two labels, fits it to one of two sizes and animates it. New data
 * and a change of form both run through applyForm, which picks the emojis and sets the frame, and
 * then layoutContents, which places everything from that frame. Hover and punch scale the
 * container layer, while appear and settle animate the view's own layer and so carry the labels
 * along. The animations leave the layers' own values alone, so one that must hold its last look is
 * kept in place after it ends.
 */
#include "cards/UnreadCardView.h"

#include "kit/Animation.h"
#include "kit/GradientLayer.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/Transaction.h"
#include "model/Tokens.h"

#include <algorithm>

namespace vidar {

namespace {

constexpr kit::Size kCardSize { 92, 112 };
constexpr kit::Size kPillSize { 44, 112 };
constexpr size_t kMaximumEmojis = 3;
// The gap between the number and the emoji row.
constexpr double kStackGap = 3;
// The flight into the inbox ends at this fraction of the card's size.
constexpr double kSettleScale = 0.14;

const kit::Color& warm()
{
    return Tokens::Chrome::unreadWarm();
}

} // namespace

std::shared_ptr<UnreadCardView> UnreadCardView::create()
{
    return std::shared_ptr<UnreadCardView>(new UnreadCardView);
}

UnreadCardView::UnreadCardView()
    : kit::View({ { 0, 0 }, kCardSize })
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);

    m_container = kit::Layer::create();
    m_container->setName("unread.container");
    // Anchored at the middle of the bottom edge, so a scaled face grows upwards and to both sides
    // while its foot stays where it is.
    m_container->setAnchorPoint({ 0.5, 0 });
    layer()->addSublayer(m_container);

    // The farther spine first, so the nearer one covers it.
    for (size_t index : { size_t(1), size_t(0) }) {
        auto spine = kit::Layer::create();
        spine->setName(index == 0 ? "unread.spine.near" : "unread.spine.far");
        spine->setAnchorPoint({ 0, 0 });
        spine->setCornerRadius(24);
        spine->setCornerCurve(kit::CornerCurve::continuous);
        spine->setBackgroundColor(kit::Color::fromRGB255(34, 34, 42));
        spine->setBorderWidth(1);
        spine->setBorderColor(warm().withAlpha(index == 0 ? 0.3 : 0.18));
        m_container->addSublayer(spine);
        m_spines[index] = std::move(spine);
    }

    // The surface clips to its bounds and would cut off a shadow of its own, so a separate layer
    // beneath it casts one.
    m_shadowLayer = kit::Layer::create();
    m_shadowLayer->setName("unread.shadow");
    m_shadowLayer->setAnchorPoint({ 0, 0 });
    m_shadowLayer->setShadowColor(kit::Color::black());
    m_shadowLayer->setShadowOpacity(0.32);
    m_shadowLayer->setShadowOffset({ 0, -8 });
    m_shadowLayer->setShadowRadius(12);
    m_container->addSublayer(m_shadowLayer);

    m_surface = kit::GradientLayer::create();
    m_surface->setName("unread.surface");
    m_surface->setAnchorPoint({ 0, 0 });
    m_surface->setColors({ Tokens::Card::gradientTop(), Tokens::Card::gradientBottom() });
    // The y axis points up here, so the first colour lies at the top edge.
    m_surface->setStartPoint({ 0.5, 1 });
    m_surface->setEndPoint({ 0.5, 0 });
    m_surface->setCornerRadius(24);
    m_surface->setCornerCurve(kit::CornerCurve::continuous);
    m_surface->setMasksToBounds(true);
    m_surface->setBorderWidth(2);
    m_surface->setBorderColor(warm().withAlpha(0.55));
    m_container->addSublayer(m_surface);

    // The labels stay outside the container: hover and punch grow the face, not the number.
    m_numberLabel = kit::Label::create();
    m_numberLabel->setAlignment(kit::TextAlignment::center);
    m_numberLabel->setTextColor(warm());
    addSubview(m_numberLabel);
    m_emojiLabel = kit::Label::create();
    m_emojiLabel->setAlignment(kit::TextAlignment::center);
    m_emojiLabel->setTextColor(kit::Color::white());
    m_emojiLabel->setFont(kit::Font::system(13));
    addSubview(m_emojiLabel);

    layoutContents();
}

void UnreadCardView::configure(int count, std::vector<std::string> emojis, bool animatesGrowth)
{
    // Read before it is overwritten, to compare old and new. Going from 2 to 5 punches; 0 to 5
    // does not, as the card is only then getting its first number, and neither does 5 to 3.
    const int previous = m_count;
    m_count = count;
    m_allEmojis = std::move(emojis);
    applyForm();
    if (animatesGrowth && previous >= 1 && count > previous)
        punch();
}

void UnreadCardView::setPill(bool pill)
{
    if (pill == m_isPill)
        return;
    m_isPill = pill;
    applyForm();
}

// Derives the shown emojis from m_allEmojis, which stays whole so that a pill turned back into a
// card gets them again. The first three distinct ones win, in the given order: a, b, a, c, d shows
// a, b, c. A pill leaves the list empty, which also hides the emoji label and centres the number
// alone.
void UnreadCardView::applyForm()
{
    m_emojis.clear();
    if (!m_isPill) {
        for (const auto& emoji : m_allEmojis) {
            if (m_emojis.size() == kMaximumEmojis)
                break;
            if (std::find(m_emojis.begin(), m_emojis.end(), emoji) == m_emojis.end())
                m_emojis.push_back(emoji);
        }
    }
    // Must come before the layout, which reads its width and height from the frame.
    setFrameSize(m_isPill ? kPillSize : kCardSize);
    layoutContents();
}

void UnreadCardView::layoutContents()
{
    const double w = frame().width();
    const double h = frame().height();
    const double r = m_isPill ? 16 : 24;
    {
        // The scope ends with the layers: they jump to the new form instead of drifting there one
        // by one.
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        m_container->setBounds({ 0, 0, w, h });
        // Matches the anchor at the bottom centre, so the container covers the view exactly.
        m_container->setPosition({ w / 2, 0 });
        m_surface->setFrame({ 0, 0, w, h });
        m_surface->setCornerRadius(r);
        m_shadowLayer->setFrame({ 0, 0, w, h });
        // The layer has no content of its own to cast a shadow, so its outline is given here and
        // must follow both the size and the corner radius.
        m_shadowLayer->setShadowPath(kit::Path::roundedRect({ 0, 0, w, h }, r));
        for (size_t index = 0; index < m_spines.size(); ++index) {
            // The nearer spine peeks 4 points above the face and is 7 points narrower on each side,
            // the farther one twice that.
            const double k = static_cast<double>(index + 1);
            // On the 92-point card the nearer spine is 78 wide at x 7 and the farther one 64 wide
            // at x 14. The lower bound keeps the width from going negative.
            m_spines[index]->setFrame({ 7 * k, 4 * k, std::max(w - 14 * k, 0.0), h });
            m_spines[index]->setCornerRadius(r);
            m_spines[index]->setHidden(m_isPill);
        }
    }

    // The font depends on the form and has to be set before the label is fitted, since the
    // measured size places both rows.
    m_numberLabel->setFont(kit::Font::rounded(m_isPill ? 17 : 27, kit::FontWeight::semibold));
    // Appended, not "+" + string: GCC 12 warns falsely (-Wrestrict) on that form at -O2.
    std::string count = "+";
    count += std::to_string(m_count);
    m_numberLabel->setText(count);
    m_numberLabel->sizeToFit();

    std::string joined;
    for (const auto& emoji : m_emojis)
        joined += (joined.empty() ? "" : " ") + emoji;
    m_emojiLabel->setText(joined);
    m_emojiLabel->sizeToFit();
    m_emojiLabel->setHidden(m_emojis.empty());

    const kit::Size number = m_numberLabel->frame().size;
    const kit::Size emoji = m_emojiLabel->frame().size;
    // Number and emoji row are centred as one block, the number on top. With heights 32 and 16 on
    // the 112-point card the stack is 32 + 16 + 3 = 51, the number sits at 56 + 25.5 - 32 = 49.5
    // and the emojis at 49.5 - 19 = 30.5. Without emojis the gap is dropped too.
    const double stack = number.height + (m_emojis.empty() ? 0 : emoji.height + kStackGap);
    const double numberY = h / 2 + stack / 2 - number.height;
    m_numberLabel->setFrameOrigin({ w / 2 - number.width / 2, numberY });
    if (!m_emojis.empty())
        m_emojiLabel->setFrameOrigin({ w / 2 - emoji.width / 2, numberY - (emoji.height + kStackGap) });
}

// Swells the face by 6 % and back within 0.22 seconds. It ends at the scale it began with, so
// nothing has to be kept afterwards.
void UnreadCardView::punch()
{
    kit::KeyframeAnimation punch(
        std::string(kit::LayerKeyPath::transformScale), { 1.0, 1.06, 1.0 }, { 0, 0.45, 1 }, 0.22);
    punch.timingFunction = kit::TimingFunction::easeInEaseOut();
    m_container->addAnimation(punch, "punch");
}

void UnreadCardView::setHovered(bool hovered)
{
    // A repeated call would otherwise replay the growth from the start.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    // Kept at its end, so the grown face stays until the next hover change replaces the animation.
    kit::BasicAnimation scale(
        std::string(kit::LayerKeyPath::transformScale), hovered ? 1.0 : 1.05, hovered ? 1.05 : 1.0, 0.16);
    scale.timingFunction = kit::TimingFunction::easeOut();
    scale.fillMode = kit::FillMode::forwards;
    scale.removedOnCompletion = false;
    m_container->addAnimation(scale, "hover");
    m_surface->setBorderColor(warm().withAlpha(hovered ? 0.85 : 0.55));
}

void UnreadCardView::appear()
{
    // Starts 14 points below the final place. Both animations end at the layer's resting values,
    // so they can simply be removed when done.
    kit::SpringAnimation rise(
        std::string(kit::LayerKeyPath::transformTranslationY), -14.0, 0.0, 15, 300, 0.9);
    layer()->addAnimation(rise, "unreadAppear");
    kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), 0.0, 1.0, 0.18);
    layer()->addAnimation(fade, "unreadAppearFade");
}

void UnreadCardView::settle(kit::Point point, std::function<void()> completion)
{
    const kit::Rect bounds = this->bounds();
    const kit::Point origin = frame().origin;
    const double mx = bounds.midX();
    const double my = bounds.midY();
    // The view's layer is anchored at its frame origin: shrinking about it and then moving puts the
    // card's centre exactly on the point.
    const kit::Transform3D target
        = kit::Transform3D::makeScale(kSettleScale, kSettleScale, 1)
              .concatenating(kit::Transform3D::makeTranslation(
                  point.x - origin.x - kSettleScale * mx, point.y - origin.y - kSettleScale * my));
    kit::Transaction transaction;
    kit::Transaction::setCompletion(std::move(completion));
    kit::BasicAnimation flight(std::string(kit::LayerKey::transform), kit::Transform3D(), target, 0.3);
    flight.timingFunction = kit::TimingFunction::easeIn();
    flight.fillMode = kit::FillMode::forwards;
    flight.removedOnCompletion = false;
    layer()->addAnimation(flight, "unreadSettle");
    kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), 1.0, 0.0, 0.3);
    // Like the flight, the fade is held at its end; otherwise the card would reappear at full size
    // in its old place.
    fade.fillMode = kit::FillMode::forwards;
    fade.removedOnCompletion = false;
    layer()->addAnimation(fade, "unreadSettleFade");
}

void UnreadCardView::mouseDown(const kit::MouseEvent&)
{
    // Taken here so that the release comes back to the card.
}

void UnreadCardView::mouseUp(const kit::MouseEvent& event)
{
    // Keeps the card alive through onTap, whose handler may drop the last other reference to it.
    auto self = shared_from_this();
    const kit::Point point = convertPointFromView(event.locationInWindow, nullptr);
    // A release up to 4 points outside the edge still counts as a tap.
    if (bounds().insetBy(-4, -4).contains(point) && onTap)
        onTap();
}

} // namespace vidar
