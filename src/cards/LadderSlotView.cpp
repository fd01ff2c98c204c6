/*
 * Draws a dashed slot in two looks, an invitation to add a friend and a wait for one, and reports
 * mouse releases through onTap. The constructor creates the layers and subviews once; later
 * changes only recolour, relabel, show or hide them. configure() stores the kind and setHovered()
 * the pointer state, each returning early when nothing changed. Both end in applyHover(), which
 * derives the fill from the two states together.
 */
#include "cards/LadderSlotView.h"

#include "core/Unicode.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/SymbolImageView.h"
#include "kit/Transaction.h"
#include "model/Tokens.h"

namespace vidar {

namespace {

// A name longer than this no longer fits beside "ждём: " under the slot.
constexpr size_t kMaximumNameCharacters = 9;

} // namespace

// The colour is built on the first call and then kept, so callers may hold the reference, and the
// tokens are not read during static initialization.
const kit::Color& LadderSlotView::restFill()
{
    static const kit::Color color = Tokens::Chrome::cellFill().withAlpha(0.72);
    return color;
}

const kit::Color& LadderSlotView::hoverFill()
{
    static const kit::Color color = Tokens::Chrome::cellFillHover().withAlpha(0.88);
    return color;
}

const kit::Color& LadderSlotView::warm()
{
    static const kit::Color color { 1.0, 179.0 / 255, 122.0 / 255, 1 };
    return color;
}

std::shared_ptr<LadderSlotView> LadderSlotView::create()
{
    return std::shared_ptr<LadderSlotView>(new LadderSlotView);
}

LadderSlotView::LadderSlotView()
    : kit::View({ { 0, 0 }, size })
    , m_appliedFill(restFill())
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    const kit::Rect bounds = this->bounds();
    layer()->setCornerRadius(24);
    layer()->setCornerCurve(kit::CornerCurve::continuous);

    m_border = kit::ShapeLayer::create();
    m_border->setName("ladder.border");
    m_border->setAnchorPoint({ 0, 0 });
    m_border->setFrame(bounds);
    // Inset by 1 point so that a 1.5-point stroke centred on the path, 0.75 to each side, stays
    // within the slot's bounds.
    m_border->setPath(kit::Path::roundedRect(bounds.insetBy(1, 1), 24));
    m_border->setFillColor(restFill());
    m_border->setStrokeColor(kit::Color::white(0.22));
    m_border->setLineWidth(1.5);
    m_border->setLineDashPattern({ 5, 4 });
    layer()->addSublayer(m_border);

    // Head and shoulders, drawn in the slot's own coordinates from a layer at the origin.
    m_silhouette = kit::ShapeLayer::create();
    m_silhouette->setName("ladder.silhouette");
    m_silhouette->setAnchorPoint({ 0, 0 });
    m_silhouette->setFrame({});
    kit::Path person;
    // The ellipse starts at midY + 2 and the rounded rectangle ends at midY + 6, so the two
    // overlap by 4 points and read as one figure. Moving either one alone can open a gap.
    person.addEllipse({ bounds.midX() - 17, bounds.midY() + 2, 34, 34 });
    person.addRoundedRect({ bounds.midX() - 24, bounds.midY() - 22, 48, 28 }, 14);
    m_silhouette->setPath(person);
    m_silhouette->setFillColor(kit::Color::white(0.1));
    layer()->addSublayer(m_silhouette);

    layer()->setShadowColor(kit::Color::black());
    layer()->setShadowOpacity(0.28);
    layer()->setShadowRadius(5);
    layer()->setShadowOffset({ 0, -2 });

    m_label = kit::Label::create();
    m_label->setFont(kit::Font::rounded(9, kit::FontWeight::medium));
    m_label->setTextColor(kit::Color::white(0.62));
    m_label->setAlignment(kit::TextAlignment::center);
    m_label->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    m_label->setFrame({ 2, 12, bounds.width() - 4, 13 });
    addSubview(m_label);

    m_plus = kit::SymbolImageView::create("person.badge.plus", 22, kit::FontWeight::regular);
    m_plus->setTintColor(warm());
    m_plus->setFrame({ (bounds.width() - 28) / 2, bounds.midY() - 6, 28, 24 });
    m_plus->setHidden(true);
    addSubview(m_plus);

    // Called directly because configure() returns early for a kind equal to the current one, which
    // would leave a new slot without its caption and colours.
    configureAppearance();
}

void LadderSlotView::configure(Kind kind)
{
    if (kind == m_kind)
        return;
    m_kind = std::move(kind);
    configureAppearance();
}

void LadderSlotView::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    applyHover();
}

std::string LadderSlotView::caption() const
{
    return m_label->text();
}

bool LadderSlotView::showsPlus() const
{
    return !m_plus->isHidden();
}

bool LadderSlotView::showsSilhouette() const
{
    return !m_silhouette->isHidden();
}

void LadderSlotView::configureAppearance()
{
    if (!m_kind.isWaiting()) {
        m_label->setText("добавить друга");
        m_border->setStrokeColor(kit::Color::white(0.22));
        m_silhouette->setHidden(true);
        m_plus->setHidden(false);
    } else {
        // A name of nine characters is still shown; a tenth character, or no name at all, selects
        // the general caption.
        const auto& name = m_kind.name();
        // Counted as the owner sees characters, so an emoji or an accented letter is one.
        if (!name || core::graphemeCount(*name) > kMaximumNameCharacters)
            m_label->setText("ждём друга");
        else
            m_label->setText("ждём: " + *name);
        m_border->setStrokeColor(warm().withAlpha(0.5));
        m_silhouette->setFillColor(warm().withAlpha(0.1));
        m_silhouette->setHidden(false);
        m_plus->setHidden(true);
    }
    // Has to come last: the code above sets the resting outline without regard to the pointer. If
    // a hovered slot turns from waiting to adding, this call raises the outline from 0.22 to 0.4
    // and applies the hover fill.
    applyHover();
}

void LadderSlotView::applyHover()
{
    // Only the add look lights up. A waiting slot still records the hover, so the light appears as
    // soon as its kind changes under the pointer.
    const bool lit = m_hovered && !m_kind.isWaiting();
    m_appliedFill = lit ? hoverFill() : restFill();
    m_border->setFillColor(m_appliedFill);
    // A waiting slot keeps its warm outline under the pointer.
    if (!m_kind.isWaiting())
        m_border->setStrokeColor(kit::Color::white(lit ? 0.4 : 0.22));
}

kit::View* LadderSlotView::hitTest(kit::Point point)
{
    // A hit on the label or the plus image is turned into a hit on the slot, so that mouse events
    // reach the handlers below instead of a subview. A miss stays null.
    return kit::View::hitTest(point) ? this : nullptr;
}

void LadderSlotView::mouseDown(const kit::MouseEvent&)
{
    // Taken here so that the release comes back to the slot.
}

void LadderSlotView::mouseUp(const kit::MouseEvent&)
{
    // The handler may take the slot off the shelf.
    auto self = shared_from_this();
    // The kind is not checked here, so a waiting slot reports its tap as well, and telling the two
    // apart is up to the handler.
    if (onTap)
        onTap();
}

} // namespace vidar
