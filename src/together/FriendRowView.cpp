#include "together/FriendRowView.h"

#include "cards/PopupText.h"
#include "kit/AttributedText.h"
#include "kit/CurrentCursor.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/SymbolImageView.h"
#include "kit/ViewAnimationGroup.h"
#include "kit/Window.h"
#include "together/HubControls.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

// Movement up to this many points from the press stays a click.
constexpr double kCarryThreshold = 4;
constexpr double kTapSlop = 2;
constexpr double kChevronReserve = 22;
constexpr double kTitleX = 39;

} // namespace

std::shared_ptr<FriendRowView> FriendRowView::create(
    const HubFriendItem& item, const std::optional<kit::Image>& image, double width, bool carriable)
{
    auto row = std::shared_ptr<FriendRowView>(new FriendRowView(item, image, width, carriable));
    std::weak_ptr<kit::View> weak = row;
    if (row->m_shelfButton) {
        row->m_shelfButton->onTap = [weak] {
            auto self = std::static_pointer_cast<FriendRowView>(weak.lock());
            if (self && self->onToggleShelf)
                self->onToggleShelf();
        };
    }
    return row;
}

FriendRowView::FriendRowView(
    const HubFriendItem& item, const std::optional<kit::Image>& image, double width, bool carriable)
    : kit::View({ 0, 0, width, height })
    , friendIndex(item.index)
    , carriable(carriable)
    , m_item(item)
{
    layer()->setCornerRadius(10);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    setAlpha(item.sleeping ? 0.62 : 1);

    m_head = kit::Layer::create();
    m_head->setName("hub.row.head");
    m_head->setAnchorPoint({ 0, 0 });
    m_head->setBounds({ 0, 0, 26, 26 });
    m_head->setPosition({ 4, 4 });
    m_head->setCornerRadius(13);
    hub::fillHead(*m_head, image);
    layer()->addSublayer(m_head);

    m_dot = kit::Layer::create();
    m_dot->setName("hub.row.dot");
    m_dot->setAnchorPoint({ 0, 0 });
    m_dot->setBounds({ 0, 0, 8, 8 });
    m_dot->setPosition({ 22, 4 });
    m_dot->setCornerRadius(4);
    m_dot->setBackgroundColor(item.alive ? kit::Color::fromHex(0x7ED08A) : kit::Color::white(0.3));
    m_dot->setBorderColor(kit::Color::fromRGB255(18, 18, 24));
    m_dot->setBorderWidth(1.5);
    layer()->addSublayer(m_dot);

    double reserve = 0;
    if (carriable) {
        m_grip = kit::SymbolImageView::create("line.3.horizontal", 10, kit::FontWeight::semibold);
        m_grip->setTintColor(kit::Color::white(0.32));
        m_grip->setFrame({ width - 40, 8, 18, 18 });
        addSubview(m_grip);
        reserve = 22;
    }
    if (item.shelfToggle) {
        m_shelfButton = WordButton::create(item.onShelf ? "убрать" : "на полку");
        const kit::Size size = m_shelfButton->frame().size;
        m_shelfButton->setFrameOrigin(
            { width - kChevronReserve - size.width - reserve - 2, (height - size.height) / 2 });
        addSubview(m_shelfButton);
        arrowButtons.push_back(m_shelfButton);
        reserve += size.width + 6;
    }

    kit::AttributedText text;
    text.append(item.name, kit::Font::rounded(13, kit::FontWeight::semibold), kit::Color::white(0.95));
    if (!item.nowText.empty())
        text.append("  ·  " + item.nowText, kit::Font::rounded(11, kit::FontWeight::regular),
            kit::Color::white(0.55));
    m_title = kit::Label::create();
    m_title->setAttributedText(std::move(text));
    m_title->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    const double titleHeight = naturalHeight(*m_title, 15);
    m_title->setFrame({ kTitleX, (height - titleHeight) / 2,
        std::max(0.0, width - kTitleX - kChevronReserve - reserve), titleHeight });
    addSubview(m_title);

    m_chevron = roundedLabel("›", 15, kit::FontWeight::medium, kit::Color::white(0.3));
    const kit::Size chevron = m_chevron->frame().size;
    m_chevron->setFrameOrigin({ width - 8 - chevron.width, (height - chevron.height) / 2 });
    addSubview(m_chevron);
}

kit::Point FriendRowView::screenLocation(const kit::MouseEvent& event) const
{
    return window() ? window()->convertPointToScreen(event.locationInWindow) : event.locationInWindow;
}

void FriendRowView::mouseDown(const kit::MouseEvent& event)
{
    pressOrigin = screenLocation(event);
    layer()->setBackgroundColor(kit::Color::white(0.08));
}

void FriendRowView::mouseDragged(const kit::MouseEvent& event)
{
    if (!carriable || !pressOrigin)
        return;
    // The handlers move and may rebuild the hub around this row.
    auto self = shared_from_this();
    const kit::Point location = screenLocation(event);
    // Screen y grows upwards: moving the pointer down makes dy grow.
    const double dy = pressOrigin->y - location.y;
    if (!carrying) {
        if (std::hypot(location.x - pressOrigin->x, dy) <= kCarryThreshold)
            return;
        carrying = true;
        kit::CurrentCursor::push(kit::PointerShape::closedHand);
        if (onCarryBegan)
            onCarryBegan();
    }
    if (onCarryMoved)
        onCarryMoved(dy);
}

void FriendRowView::mouseUp(const kit::MouseEvent& event)
{
    auto self = shared_from_this();
    // A release after a carry that was abandoned under it (the hub hid or rebuilt) is no click.
    const bool pressed = pressOrigin.has_value();
    pressOrigin.reset();
    // White at alpha 0 rather than no fill, so the fade runs on the alpha alone.
    kit::ViewAnimationGroup::run(0.13, [this] { layer()->setBackgroundColor(kit::Color::white(0)); });
    if (carrying) {
        carrying = false;
        kit::CurrentCursor::pop();
        if (onCarryEnded)
            onCarryEnded();
        return;
    }
    const kit::Point location = convertPointFromView(event.locationInWindow, nullptr);
    if (pressed && bounds().insetBy(-kTapSlop, -kTapSlop).contains(location) && onTap)
        onTap();
}

void FriendRowView::abandonCarry()
{
    if (!carrying)
        return;
    carrying = false;
    pressOrigin.reset();
    kit::CurrentCursor::pop();
}

void FriendRowView::setCarried(bool on)
{
    kit::ViewAnimationGroup::run(0.14, [this, on] {
        auto& surface = *layer();
        surface.setBackgroundColor(kit::Color::white(on ? 0.1 : 0));
        surface.setShadowColor(kit::Color::black());
        surface.setShadowOpacity(on ? 0.45 : 0);
        surface.setShadowRadius(on ? 8 : 0);
        surface.setShadowOffset(on ? kit::Size { 0, -2 } : kit::Size { 0, 0 });
    });
}

} // namespace vidar
