/*
 * Draws a plate of four glyph cells and repaints them from three inputs: the hovered and engaged
 * cells, the inbox counts and the press. The setters store their value and then repaint;
 * inboxColor derives a light from the counts, and a cell without one falls back to its hover look.
 * receiveGlow paints a flash over the history cell and schedules the return to the steady look,
 * held in m_glowOutWork. Mouse events are converted to console coordinates, matched to a cell and,
 * on release, reported through onSelect.
 */
#include "cards/StudioConsoleView.h"

#include "cards/CardChrome.h"
#include "kit/AffineTransform.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "model/Tokens.h"

#include <algorithm>

namespace vidar {

namespace {

constexpr kit::Size kSize { 36, 120 };
constexpr double kPlateRadius = 14;
constexpr double kCellRadius = 8;
// How long a flash stays lit after the last incoming event before it settles.
constexpr double kFlashHold = 0.55;

// The enum values serve both as slots of m_cells and as rows counted from the top in cellRect, so
// changing a value moves its cell on the plate and must stay within the four slots.
int index(StudioConsoleView::Cell cell)
{
    return static_cast<int>(cell);
}

} // namespace

std::shared_ptr<StudioConsoleView> StudioConsoleView::create()
{
    // The constructor is private, so std::make_shared cannot reach it. The view must live in a
    // shared_ptr because receiveGlow and mouseUp take weak and shared pointers to it.
    return std::shared_ptr<StudioConsoleView>(new StudioConsoleView);
}

StudioConsoleView::StudioConsoleView()
    : kit::View({ { 0, 0 }, kSize })
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    const kit::Rect bounds = this->bounds();

    m_container = kit::Layer::create();
    m_container->setName("console.container");
    m_container->setBounds(bounds);
    // The anchor at the bottom centre pairs with a position of x = 18, half the width of 36, so
    // the container covers exactly the view's bounds.
    m_container->setAnchorPoint({ 0.5, 0 });
    m_container->setPosition({ bounds.midX(), 0 });
    layer()->addSublayer(m_container);

    // Sublayers go in from back to front: shadows, then the plate, then on the plate each cell's
    // backing before its glyph, so the fill does not cover the strokes.
    m_container->addSublayer(makeSoftShadow(bounds, kPlateRadius));
    m_container->addSublayer(makeContactShadow(bounds, kPlateRadius));

    m_plate = kit::Layer::create();
    m_plate->setName("console.plate");
    m_plate->setAnchorPoint({ 0, 0 });
    m_plate->setFrame(bounds);
    m_plate->setBackgroundColor(kit::Color::fromRGB255(28, 28, 36, 0.985));
    m_plate->setCornerRadius(kPlateRadius);
    m_plate->setCornerCurve(kit::CornerCurve::continuous);
    m_plate->setBorderWidth(1);
    m_plate->setBorderColor(Tokens::Chrome::border());
    m_container->addSublayer(m_plate);

    for (Cell cell : allCells) {
        const kit::Rect rect = cellRect(cell);
        auto backing = kit::Layer::create();
        backing->setAnchorPoint({ 0, 0 });
        backing->setFrame(rect);
        backing->setCornerRadius(kCellRadius);
        backing->setCornerCurve(kit::CornerCurve::continuous);
        backing->setBackgroundColor(kit::Color::clear());
        m_plate->addSublayer(backing);

        // Anchored at its middle, so a pressed glyph shrinks in place.
        auto glyph = kit::ShapeLayer::create();
        glyph->setBounds({ 0, 0, rect.width(), rect.height() });
        glyph->setPosition(rect.center());
        // The path is built in the glyph layer's own 24 by 24 box starting at zero, not in rect,
        // because the layer's position already carries the cell's place on the plate.
        glyph->setPath(glyphPath(cell, glyph->bounds()));
        glyph->setFillColor(std::nullopt);
        glyph->setStrokeColor(Tokens::Chrome::glyphIdle());
        glyph->setLineWidth(1.5);
        glyph->setLineJoin(kit::LineJoin::round);
        glyph->setLineCap(kit::LineCap::round);
        m_plate->addSublayer(glyph);
        m_cells[index(cell)] = { std::move(backing), std::move(glyph) };
    }
}

kit::Rect StudioConsoleView::cellRect(Cell cell)
{
    // The y axis points up: status at index 0 spans y 90 to 114, settings at index 3 spans 6 to
    // 30. A step of 28 leaves gaps of 4 between the squares of 24, which the hit test in cell()
    // splits evenly.
    return { 6, 90.0 - 28.0 * index(cell), 24, 24 };
}

kit::Path StudioConsoleView::glyphPath(Cell cell, const kit::Rect& box)
{
    // In a box of 24 the margin of 5 leaves 14 by 14 for drawing. The fractions below scale with
    // the box, while this margin and the slider knobs keep their size.
    const kit::Rect b = box.insetBy(5, 5);
    const double w = b.width();
    const double h = b.height();
    kit::Path path;
    switch (cell) {
    case Cell::status: {
        const kit::Point pencil[] = {
            { b.minX(), b.minY() },
            { b.minX() + 0.22 * w, b.minY() + 0.06 * h },
            { b.maxX() - 0.16 * w, b.maxY() - 0.32 * h },
            { b.maxX() - 0.32 * w, b.maxY() - 0.16 * h },
            { b.minX() + 0.06 * w, b.minY() + 0.22 * h },
        };
        path = kit::Path::polygon(pencil);
        break;
    }
    case Cell::history: {
        const double r = std::min(w, h) / 2;
        const kit::Point c = b.center();
        path.addEllipse({ c.x - r, c.y - r, 2 * r, 2 * r });
        // Each hand begins with its own moveTo at the centre, so no stroke ties it to the rim or
        // to the other hand. With r = 7 the first rises 4.06 and the second ends 3.22 to the right
        // and 0.56 up.
        path.moveTo(c);
        path.addLineTo({ c.x, c.y + 0.58 * r });
        path.moveTo(c);
        path.addLineTo({ c.x + 0.46 * r, c.y + 0.08 * r });
        break;
    }
    case Cell::friends: {
        // The two circles overlap in the middle: in a 14 by 14 area each is 8.4 across, so their
        // boxes share 2 * 8.4 - 14 = 2.8 on both axes.
        const double d = 0.6 * w;
        path.addEllipse({ b.minX(), b.maxY() - d, d, d });
        path.addEllipse({ b.maxX() - d, b.minY(), d, d });
        break;
    }
    case Cell::settings: {
        const double knob = 4.4;
        const double y1 = b.maxY() - 0.28 * h;
        const double y2 = b.minY() + 0.28 * h;
        path.moveTo({ b.minX(), y1 });
        path.addLineTo({ b.maxX(), y1 });
        path.addEllipse({ b.minX() + 0.66 * w - knob / 2, y1 - knob / 2, knob, knob });
        path.moveTo({ b.minX(), y2 });
        path.addLineTo({ b.maxX(), y2 });
        path.addEllipse({ b.minX() + 0.34 * w - knob / 2, y2 - knob / 2, knob, knob });
        break;
    }
    }
    return path;
}

const std::shared_ptr<kit::Layer>& StudioConsoleView::backing(Cell cell) const
{
    return m_cells[index(cell)].backing;
}

const std::shared_ptr<kit::ShapeLayer>& StudioConsoleView::glyph(Cell cell) const
{
    return m_cells[index(cell)].glyph;
}

void StudioConsoleView::setHovered(std::optional<Cell> cell)
{
    // Setting the cell already held returns early, so repeated pointer moves within one cell do
    // not start a new fade.
    if (cell == m_hovered)
        return;
    m_hovered = cell;
    applyFills();
}

void StudioConsoleView::setEngaged(std::optional<Cell> cell)
{
    if (cell == m_engaged)
        return;
    m_engaged = cell;
    applyFills();
}

void StudioConsoleView::setInboxCounts(int unread, int actionable, int friendRequests)
{
    // All three counts are stored before the repaint because applySteadyGlow reads them back
    // through inboxColor. Status and settings are left out, as no count lights them.
    m_unreadCount = unread;
    m_unreadActionable = actionable;
    m_friendRequests = friendRequests;
    applySteadyGlow(Cell::history);
    applySteadyGlow(Cell::friends);
}

std::optional<kit::Color> StudioConsoleView::inboxColor(Cell cell) const
{
    switch (cell) {
    case Cell::history:
        // Nothing unread means no light, whatever the actionable count says.
        if (m_unreadCount == 0)
            return std::nullopt;
        // With 3 unread entries, 0 actionable gives the warm colour and 1 or more gives amber.
        return m_unreadActionable < 1 ? Tokens::Chrome::unreadWarm() : Tokens::Chrome::unreadAmber();
    case Cell::friends:
        if (m_friendRequests >= 1)
            return Tokens::Chrome::unreadAmber();
        return std::nullopt;
    case Cell::status:
    case Cell::settings:
        return std::nullopt;
    }
    return std::nullopt;
}

bool StudioConsoleView::isLit(Cell cell) const
{
    return m_hovered == cell || m_engaged == cell;
}

void StudioConsoleView::applySteadyGlow(Cell cell)
{
    kit::Transaction transaction;
    kit::Transaction::setAnimationDuration(0.2);
    const auto& layers = m_cells[index(cell)];
    // The inbox light wins over hover and engagement; isLit is consulted only when the counts give
    // no colour.
    if (auto color = inboxColor(cell)) {
        layers.backing->setBackgroundColor(color->withAlpha(0.2));
        layers.backing->setShadowColor(*color);
        layers.backing->setShadowOffset({ 0, 0 });
        layers.backing->setShadowRadius(5);
        layers.backing->setShadowOpacity(0.55);
        layers.backing->setShadowPath(kit::Path::roundedRect(
            { 0, 0, layers.backing->bounds().width(), layers.backing->bounds().height() }, kCellRadius));
        layers.glyph->setStrokeColor(*color);
        return;
    }
    const bool lit = isLit(cell);
    layers.backing->setBackgroundColor(lit ? Tokens::Chrome::cellFillHover() : kit::Color::clear());
    // Zero opacity is enough to put the light out. The shadow's colour, radius and path may stay,
    // since the next glow or flash writes them again.
    layers.backing->setShadowOpacity(0);
    layers.glyph->setStrokeColor(lit ? Tokens::Chrome::glyphHover() : Tokens::Chrome::glyphIdle());
}

void StudioConsoleView::applyFills()
{
    kit::Transaction transaction;
    kit::Transaction::setAnimationDuration(0.12);
    for (Cell cell : allCells) {
        // A glowing cell keeps its inbox colour under the pointer.
        if (inboxColor(cell))
            continue;
        const bool lit = isLit(cell);
        const auto& layers = m_cells[index(cell)];
        layers.backing->setBackgroundColor(lit ? Tokens::Chrome::cellFillHover() : kit::Color::clear());
        layers.glyph->setStrokeColor(lit ? Tokens::Chrome::glyphHover() : Tokens::Chrome::glyphIdle());
    }
}

void StudioConsoleView::receiveGlow()
{
    const auto& backing = m_cells[index(Cell::history)].backing;
    backing->setShadowColor(Tokens::Chrome::receiveSweep());
    backing->setShadowOffset({ 0, 0 });
    backing->setShadowRadius(6);
    backing->setShadowPath(
        kit::Path::roundedRect({ 0, 0, backing->bounds().width(), backing->bounds().height() }, kCellRadius));
    // Cancelling before rescheduling keeps at most one settle waiting: flashes at 0 s and 0.4 s
    // settle once, at about 0.95 s.
    if (m_glowOutWork)
        m_glowOutWork->cancel();
    {
        kit::Transaction transaction;
        kit::Transaction::setAnimationDuration(0.3);
        kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeOut());
        backing->setShadowOpacity(0.65);
        backing->setBackgroundColor(Tokens::Chrome::receiveSweep().withAlpha(0.24));
    }
    // Every new flash postpones the settle, so a burst of events ends in one slow fade.
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_glowOutWork = core::MainQueue::main().asyncAfter(kFlashHold, [weak] {
        // The waiting work holds only a weak pointer, so it does not keep the console alive; if
        // the console has gone by then, nothing is repainted.
        auto view = std::static_pointer_cast<StudioConsoleView>(weak.lock());
        if (!view)
            return;
        view->m_glowOutWork = nullptr;
        kit::Transaction transaction;
        kit::Transaction::setAnimationDuration(1.4);
        kit::Transaction::setAnimationTimingFunction(kit::TimingFunction::easeIn());
        // The counts and the hover are read now, not when the flash began, so changes made in
        // between show in the look the cell settles to.
        view->applySteadyGlow(Cell::history);
    });
}

void StudioConsoleView::press(Cell cell, bool down)
{
    kit::Transaction transaction;
    kit::Transaction::setAnimationDuration(down ? 0 : 0.13);
    const auto& layers = m_cells[index(cell)];
    // A cell with an inbox light keeps its fill and shows the press only through its shrinking
    // glyph. Other cells darken or lighten too, and on release return to the fill that isLit calls
    // for.
    if (!inboxColor(cell)) {
        if (down)
            layers.backing->setBackgroundColor(Tokens::Chrome::cellFillPress());
        else
            layers.backing->setBackgroundColor(
                isLit(cell) ? Tokens::Chrome::cellFillHover() : kit::Color::clear());
    }
    layers.glyph->setAffineTransform(
        down ? kit::AffineTransform::makeScale(0.9, 0.9) : kit::AffineTransform());
}

std::optional<StudioConsoleView::Cell> StudioConsoleView::cell(kit::Point point) const
{
    for (Cell cell : allCells) {
        // Grown by 2, status spans y 88 to 116 and history 60 to 88. The search runs from the top
        // cell down and the first match wins, so y = 88 goes to status.
        if (cellRect(cell).insetBy(-2, -2).contains(point))
            return cell;
    }
    return std::nullopt;
}

kit::Point StudioConsoleView::localPoint(kit::Point scenePoint) const
{
    // With the console drawn at (200, 40), the scene point (218, 142) becomes (18, 102), which
    // lies in the status cell.
    const kit::Point drawn = layer()->presentedFrame().origin;
    return { scenePoint.x - drawn.x, scenePoint.y - drawn.y };
}

kit::Point StudioConsoleView::eventPoint(const kit::MouseEvent& event) const
{
    // Without a superview there is no scene point to hand to localPoint, so the view's own
    // conversion is used and a slide in progress is not considered.
    if (!superview())
        return convertPointFromView(event.locationInWindow, nullptr);
    return localPoint(superview()->convertPointFromView(event.locationInWindow, nullptr));
}

void StudioConsoleView::mouseDown(const kit::MouseEvent& event)
{
    if (auto hit = cell(eventPoint(event)))
        press(*hit, true);
}

void StudioConsoleView::mouseUp(const kit::MouseEvent& event)
{
    // The selection's handler may take the console away.
    auto self = shared_from_this();
    // No field remembers which cell took the press, and the pointer may have moved since, so all
    // four are released. For a cell that was not pressed this only restores its resting look.
    for (Cell cell : allCells)
        press(cell, false);
    // The cell under the release is selected, whichever was pressed.
    if (auto hit = cell(eventPoint(event)); hit && onSelect)
        onSelect(*hit);
}

} // namespace vidar
