#include "shelf/ShelfPanel.h"

#include "kit/CurrentInput.h"
#include "kit/Window.h"
#include "kit/services/Panel.h"
#include "rig/InteractiveZone.h"
#include "shelf/ShelfGeometry.h"

#include <algorithm>

namespace vidar {

namespace {
// The card row stands this far above the standard window's bottom edge and is this tall.
constexpr double kRowBottom = ShelfGeometry::cardRowY;
constexpr double kRowHeight = Tokens::Card::size.height;
// No window sinks under the screen by more than this share of its height.
constexpr double kMaxSink = 0.35;
constexpr double kDefaultInset = 78;

std::optional<kit::Screen> screenUnder(kit::Point pointer, const kit::ScreenService* screens)
{
    if (!screens)
        return std::nullopt;
    for (const auto& screen : screens->screens()) {
        if (screen.frame.contains(pointer))
            return screen;
    }
    return screens->mainScreen();
}
} // namespace

std::shared_ptr<ShelfContentView> ShelfContentView::create(const kit::Rect& frame)
{
    return std::shared_ptr<ShelfContentView>(new ShelfContentView(frame));
}

ShelfContentView::ShelfContentView(const kit::Rect& frame)
    : kit::View(frame)
{
}

kit::View* ShelfContentView::hitTest(kit::Point point)
{
    // With Command held the whole window is a handle for moving it; no control takes the click.
    if (kit::CurrentInput::modifierFlags().contains(kit::Modifier::command))
        return this;
    kit::Point local = point - frame().origin + bounds().origin;
    if (cardHitResolver) {
        if (auto* view = cardHitResolver(local))
            return view;
    }
    kit::View* found = kit::View::hitTest(point);
    if (!found || found == this)
        return nullptr;
    // The nearest zone decides; one that does not take the pointer now lets the click through even
    // when a zone further up would take it.
    for (kit::View* view = found; view && view != this; view = view->superview()) {
        if (auto* zone = dynamic_cast<InteractiveZone*>(view))
            return zone->isInteractiveNow() ? found : nullptr;
    }
    return nullptr;
}

void ShelfContentView::mouseDown(const kit::MouseEvent& event)
{
    if (!event.modifiers.contains(kit::Modifier::command) || !window())
        return;
    // Where the press happened, not where the pointer is by the time the press is handled: the window
    // has not moved yet, so the event's place in it is exact.
    m_drag = Drag { .pointer = window()->convertPointToScreen(event.locationInWindow),
        .windowOrigin = window()->frame().origin };
}

void ShelfContentView::mouseDragged(const kit::MouseEvent&)
{
    if (!m_drag || !window())
        return;
    // The pointer is followed on the screen: its place in a window that moves under it is only as good
    // as the desktop's latest word on where the window is.
    kit::Point pointer = kit::CurrentInput::pointerLocation();
    kit::Point origin = m_drag->windowOrigin + (pointer - m_drag->pointer);
    double left = m_shelfPanel ? m_shelfPanel->contentLeftInset() : kDefaultInset;
    double right = m_shelfPanel ? m_shelfPanel->contentRightInset() : kDefaultInset;
    double bottom = m_shelfPanel ? m_shelfPanel->contentBottomInset() : 0;
    const kit::ScreenService* screens = m_shelfPanel ? m_shelfPanel->screens() : nullptr;
    window()->setFrameOrigin(
        ShelfPanel::clampDrag(origin, window()->frame().size, left, right, bottom, screens, pointer));
}

void ShelfContentView::mouseUp(const kit::MouseEvent& event)
{
    if (!m_drag)
        return;
    mouseDragged(event);
    m_drag.reset();
}

std::unique_ptr<ShelfPanel> ShelfPanel::create(int64_t cardCount,
    const std::function<std::unique_ptr<kit::Panel>(const kit::Rect&)>& makePanel,
    const kit::ScreenService* screens)
{
    kit::Size size = ShelfGeometry::fullPanelSize(cardCount);
    auto panel = makePanel({ { 0, 0 }, size });
    panel->setLevel(kit::WindowLevel::floating);
    auto window = kit::Window::create(std::move(panel));
    return std::unique_ptr<ShelfPanel>(new ShelfPanel(std::move(window), screens));
}

ShelfPanel::ShelfPanel(std::shared_ptr<kit::Window> window, const kit::ScreenService* screens)
    : m_window(std::move(window))
    , m_contentView(ShelfContentView::create({ { 0, 0 }, m_window->frame().size }))
    , m_screens(screens)
{
    m_contentView->m_shelfPanel = this;
    m_window->setContentView(m_contentView);
}

ShelfPanel::~ShelfPanel()
{
    m_contentView->m_shelfPanel = nullptr;
}

kit::Panel& ShelfPanel::panel() const
{
    return m_window->panel();
}

kit::Rect ShelfPanel::clamp(const kit::Rect& proposed, const kit::Rect& screenFrame, double leftInset,
    double rightInset, double bottomInset)
{
    double w = proposed.size.width;
    double h = proposed.size.height;
    double band = bottomInset + kRowBottom;
    double topSlack = std::max(0.0, h - (band + kRowHeight));
    double y = std::min(proposed.origin.y, screenFrame.maxY() - h + topSlack);
    // Applied last, so the bottom bound wins when both cannot hold.
    y = std::max(y, screenFrame.minY() - std::min(kMaxSink * h, band));
    double leftSlack = std::max(0.0, std::min(w, leftInset));
    double rightSlack = std::max(0.0, std::min(w - leftSlack, rightInset));
    double x = std::max(proposed.origin.x, screenFrame.minX() - leftSlack);
    x = std::min(x, screenFrame.maxX() - w + rightSlack);
    return { x, y, w, h };
}

kit::Rect ShelfPanel::clampFrame(const kit::Rect& frame, const std::optional<kit::Screen>& screen,
    double leftInset, double rightInset, double bottomInset)
{
    if (!screen)
        return frame;
    return clamp(frame, screen->frame, leftInset, rightInset, bottomInset);
}

kit::Point ShelfPanel::clampDrag(kit::Point origin, kit::Size size, double leftInset, double rightInset,
    double bottomInset, const kit::ScreenService* screens, kit::Point pointer)
{
    return clampFrame({ origin, size }, screenUnder(pointer, screens), leftInset, rightInset, bottomInset)
        .origin;
}

kit::Rect ShelfPanel::constrainFrameRect(
    const kit::Rect& frame, const std::optional<kit::Screen>& screen) const
{
    std::optional<kit::Screen> target = screen;
    if (!target)
        target = panel().screen();
    if (!target && m_screens)
        target = m_screens->mainScreen();
    return clampFrame(frame, target, m_contentLeftInset, m_contentRightInset, m_contentBottomInset);
}

} // namespace vidar
