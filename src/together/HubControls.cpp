#include "together/HubControls.h"

#include "cards/PopupText.h"
#include "kit/AffineTransform.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/SymbolImageView.h"

#include <algorithm>

namespace vidar {

namespace {

constexpr double kCardFill = 0.08;

void roundCorners(kit::View& view, double radius)
{
    view.layer()->setCornerRadius(radius);
    view.layer()->setCornerCurve(kit::CornerCurve::continuous);
}

// Puts a label at `x`, centred vertically in `height`.
void placeCentredY(kit::Label& label, double x, double height)
{
    label.setFrameOrigin({ x, (height - label.frame().height()) / 2 });
}

void placeCentred(kit::Label& label, kit::Size box)
{
    const kit::Size size = label.frame().size;
    label.setFrameOrigin({ (box.width - size.width) / 2, (box.height - size.height) / 2 });
}

} // namespace

namespace hub {

void fillHead(kit::Layer& layer, const std::optional<kit::Image>& image)
{
    layer.setMasksToBounds(true);
    if (image && !image->isEmpty()) {
        layer.setContents(std::make_shared<const kit::Image>(*image));
        layer.setContentsScale(2);
        layer.setContentsGravity(kit::ContentsGravity::resizeAspectFill);
        layer.setBackgroundColor(std::nullopt);
    } else {
        layer.setContents(nullptr);
        layer.setBackgroundColor(kit::Color::white(0.12));
    }
}

} // namespace hub

// ---- HubDoc ----

std::shared_ptr<HubDoc> HubDoc::create(const kit::Rect& frame)
{
    return std::shared_ptr<HubDoc>(new HubDoc(frame));
}

HubDoc::HubDoc(const kit::Rect& frame)
    : kit::View(frame)
{
    setFlipped(true);
}

// ---- HubTapView ----

HubTapView::HubTapView(const kit::Rect& frame, double slop)
    : kit::View(frame)
    , m_slop(slop)
{
}

void HubTapView::scaleLayer(double scale)
{
    // About the middle, so the control shrinks in place; its frame and hit area stay.
    const kit::Rect box = frame();
    layer()->setAnchorPoint({ 0.5, 0.5 });
    layer()->setPosition(box.center());
    layer()->setAffineTransform(
        scale == 1 ? kit::AffineTransform() : kit::AffineTransform::makeScale(scale, scale));
}

void HubTapView::mouseDown(const kit::MouseEvent&)
{
    if (canTap())
        showPressed(true);
}

void HubTapView::mouseUp(const kit::MouseEvent& event)
{
    // The handler may rebuild the hub and drop this control.
    auto self = shared_from_this();
    showPressed(false);
    const kit::Point location = convertPointFromView(event.locationInWindow, nullptr);
    if (canTap() && bounds().insetBy(-m_slop, -m_slop).contains(location) && onTap)
        onTap();
}

// ---- MiniButton ----

std::shared_ptr<MiniButton> MiniButton::create(const std::string& glyph, bool warm)
{
    return std::shared_ptr<MiniButton>(new MiniButton(glyph, warm));
}

MiniButton::MiniButton(const std::string& glyph, bool warm)
    : HubTapView({ 0, 0, 26, 26 }, 4)
    , m_warm(warm)
{
    layer()->setCornerRadius(13);
    layer()->setBackgroundColor(warm ? kit::Color::fromHex(0x7ED08A, 0.9) : kit::Color::white(0.12));
    auto text = kit::Label::create(glyph);
    text->setFont(kit::Font::system(12, kit::FontWeight::bold));
    text->setTextColor(warm ? kit::Color::fromHex(0x0B2E14) : kit::Color::white(0.8));
    text->sizeToFit();
    placeCentred(*text, frame().size);
    addSubview(text);
}

// ---- WordButton ----

std::shared_ptr<WordButton> WordButton::create(const std::string& title)
{
    return std::shared_ptr<WordButton>(new WordButton(title));
}

WordButton::WordButton(const std::string& title)
    : HubTapView({}, 4)
{
    m_label = roundedLabel(title, 11, kit::FontWeight::medium, kit::Color::white(0.72));
    setFrameSize({ m_label->frame().width() + 16, 18 });
    roundCorners(*this, 9);
    layer()->setBackgroundColor(kit::Color::white(kCardFill));
    placeCentredY(*m_label, 8, 18);
    addSubview(m_label);
}

void WordButton::showPressed(bool pressed)
{
    layer()->setBackgroundColor(kit::Color::white(pressed ? 0.18 : kCardFill));
}

// ---- IncomingInviteRowView ----

std::shared_ptr<IncomingInviteRowView> IncomingInviteRowView::create(
    const HubIncomingItem& item, double width)
{
    return std::shared_ptr<IncomingInviteRowView>(new IncomingInviteRowView(item, width));
}

IncomingInviteRowView::IncomingInviteRowView(const HubIncomingItem& item, double width)
    : kit::View({ 0, 0, width, 38 })
{
    layer()->setBackgroundColor(kit::Color::fromHex(0xFFB37A, 0.1));
    roundCorners(*this, 10);

    kit::AttributedText text;
    text.append(item.name.empty() ? item.handle : item.name,
        kit::Font::rounded(12, kit::FontWeight::semibold), kit::Color::white(0.95));
    text.append(" хочет дружить", kit::Font::rounded(11, kit::FontWeight::regular), kit::Color::white(0.6));
    m_text = kit::Label::create();
    m_text->setAttributedText(std::move(text));
    m_text->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    const double height = naturalHeight(*m_text, 15);
    m_text->setFrame({ 12, (38 - height) / 2, std::max(0.0, width - 76), height });
    addSubview(m_text);

    m_declineButton = MiniButton::create("✕", false);
    m_declineButton->setFrameOrigin({ width - 30, 6 });
    addSubview(m_declineButton);
    m_acceptButton = MiniButton::create("✓", true);
    m_acceptButton->setFrameOrigin({ width - 60, 6 });
    addSubview(m_acceptButton);
}

// ---- AddFriendRowView ----

std::shared_ptr<AddFriendRowView> AddFriendRowView::create(double width)
{
    return std::shared_ptr<AddFriendRowView>(new AddFriendRowView(width));
}

AddFriendRowView::AddFriendRowView(double width)
    : HubTapView({ 0, 0, width, 30 }, 2)
{
    layer()->setBackgroundColor(kit::Color::white(0.06));
    roundCorners(*this, 10);
    auto icon = kit::SymbolImageView::create("magnifyingglass", 12, kit::FontWeight::semibold);
    icon->setTintColor(kit::Color::white(0.55));
    icon->setFrame({ 12, 7, 16, 16 });
    addSubview(icon);
    auto text = roundedLabel("найти друзей", 12, kit::FontWeight::medium, kit::Color::white(0.7));
    placeCentredY(*text, 35, 30);
    addSubview(text);
}

void AddFriendRowView::showPressed(bool pressed)
{
    layer()->setBackgroundColor(kit::Color::white(pressed ? 0.12 : 0.06));
}

// ---- HeadPickView ----

std::shared_ptr<HeadPickView> HeadPickView::create(
    const HubFriendItem& item, const std::optional<kit::Image>& image, bool selected)
{
    return std::shared_ptr<HeadPickView>(new HeadPickView(item, image, selected));
}

HeadPickView::HeadPickView(const HubFriendItem& item, const std::optional<kit::Image>& image, bool selected)
    : HubTapView({ 0, 0, 26, 26 }, 4)
    , m_item(item)
{
    m_circle = kit::Layer::create();
    m_circle->setName("hub.pick");
    m_circle->setAnchorPoint({ 0, 0 });
    m_circle->setBounds({ 0, 0, 26, 26 });
    m_circle->setPosition({ 0, 0 });
    m_circle->setCornerRadius(13);
    hub::fillHead(*m_circle, image);
    layer()->addSublayer(m_circle);
    setAlpha(item.alive ? 1 : 0.35);
    setSelected(selected);
}

void HeadPickView::setSelected(bool on)
{
    m_selected = on;
    m_circle->setBorderWidth(on ? 2 : 1);
    m_circle->setBorderColor(on ? kit::Color::fromHex(0xFFB37A, 0.95) : kit::Color::white(0.25));
}

void HeadPickView::showPressed(bool pressed)
{
    scaleLayer(pressed ? 0.92 : 1);
}

// ---- ActivityPillView ----

std::shared_ptr<ActivityPillView> ActivityPillView::create(TogetherActivity activity, bool enabled)
{
    return std::shared_ptr<ActivityPillView>(new ActivityPillView(activity, enabled));
}

ActivityPillView::ActivityPillView(TogetherActivity activity, bool enabled)
    : HubTapView({}, 4)
    , m_activity(activity)
    , m_enabled(enabled)
{
    m_label = roundedLabel(std::string(activity.emoji()) + " " + std::string(activity.labelButton()), 11,
        kit::FontWeight::medium, kit::Color::white(0.9));
    setFrameSize({ m_label->frame().width() + 14, 20 });
    layer()->setBackgroundColor(kit::Color::white(0.1));
    roundCorners(*this, 10);
    placeCentredY(*m_label, 7, 20);
    addSubview(m_label);
    setAlpha(enabled ? 1 : 0.4);
}

void ActivityPillView::showPressed(bool pressed)
{
    scaleLayer(pressed ? 0.94 : 1);
}

// ---- LeaveButtonView ----

std::shared_ptr<LeaveButtonView> LeaveButtonView::create()
{
    return std::shared_ptr<LeaveButtonView>(new LeaveButtonView);
}

LeaveButtonView::LeaveButtonView()
    : HubTapView({ 0, 0, 50, 20 }, 4)
{
    layer()->setBackgroundColor(kit::Color::white(kCardFill));
    roundCorners(*this, 10);
    auto text = roundedLabel("выйти", 10, kit::FontWeight::medium, kit::Color::white(0.75));
    placeCentred(*text, frame().size);
    addSubview(text);
}

// ---- TabSegmentView ----

std::shared_ptr<TabSegmentView> TabSegmentView::create(const std::string& title, bool active, double width)
{
    return std::shared_ptr<TabSegmentView>(new TabSegmentView(title, active, width));
}

TabSegmentView::TabSegmentView(const std::string& title, bool active, double width)
    : HubTapView({ 0, 0, width, 24 }, 2)
    , m_active(active)
{
    roundCorners(*this, 12);
    layer()->setBackgroundColor(active ? kit::Color::fromHex(0xFFB37A, 0.16) : kit::Color::white(0.05));
    m_label = roundedLabel(title, 11, kit::FontWeight::semibold,
        active ? kit::Color::fromHex(0xFFC49A) : kit::Color::white(0.55));
    placeCentred(*m_label, frame().size);
    addSubview(m_label);
}

} // namespace vidar
