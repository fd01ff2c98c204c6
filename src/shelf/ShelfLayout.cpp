/*
 * Lays out the shelf row from left to right within a width budget. plan() first settles what is
 * shown, then alternates rowWidth and shrinkOnce until the row fits or no step is left, and only
 * then assigns x positions. The Shrink value carries the outcome of that loop into the placement,
 * so rowWidth and the placement must agree on elements, widths and gaps. panelInsets stands apart
 * and starts from the owner card's x.
 */
#include "shelf/ShelfLayout.h"

#include <algorithm>

namespace vidar {

namespace {

using Layout = Tokens::Layout;

// What the shrinking may still change.
struct Shrink {
    bool keepNew;
    int64_t ladder;
    bool pill;
    bool compact;
};

struct Shown {
    bool placeholder;
    bool demo;
    int64_t pins;
};

double rowWidth(const ShelfComposition& c, const Shown& shown, const Shrink& s)
{
    double total = 0;
    int64_t elements = 0;
    auto add = [&](double width, int64_t count = 1) {
        total += width * static_cast<double>(count);
        elements += count;
    };
    if (s.keepNew)
        add(Layout::newW);
    if (shown.placeholder)
        add(Layout::placeholderW);
    if (shown.demo)
        add(Layout::singleW);
    add(Layout::singleW, shown.pins);
    add(Layout::singleW, s.ladder);
    if (c.pair)
        add(s.compact ? Layout::pairCompactW : Layout::roomWidth(c.pairSize));
    if (c.unread)
        add(s.pill ? Layout::unreadPillW : Layout::unreadW);
    add(Layout::studioW);
    add(Layout::consoleW);
    // Studio and console are always counted, so elements is at least 2. One friend card with
    // nothing optional makes 3 elements and 2 gaps.
    return total + Layout::feedGap * static_cast<double>(elements - 1);
}

// The first shrink step still possible; false when none is left.
bool shrinkOnce(const ShelfComposition& c, Shrink& s)
{
    if (s.ladder > 0) {
        --s.ladder;
        return true;
    }
    // Without an unread card this step would save no width, and skipping it keeps s.pill false,
    // which plan() copies straight into unreadPill.
    if (c.unread && !s.pill) {
        s.pill = true;
        return true;
    }
    if (c.pair && !s.compact) {
        s.compact = true;
        return true;
    }
    if (s.keepNew) {
        s.keepNew = false;
        return true;
    }
    return false;
}

} // namespace

ShelfPlan plan(const Tokens::Layout& layout, const ShelfComposition& c)
{
    Shown shown;
    shown.pins = std::max<int64_t>(c.pins, 0);
    // Friend cards rule out the placeholder, and without the placeholder there is no demo card,
    // whatever the composition asks for.
    shown.placeholder = c.placeholder && shown.pins < 1;
    shown.demo = c.demo && shown.placeholder;

    Shrink s {
        .keepNew = c.newSlot, .ladder = std::max<int64_t>(c.ladder, 0), .pill = false, .compact = false
    };
    const double budget = layout.contentBudget();
    // Width is tested first, so a row that fits loses nothing. Each step lowers the ladder or
    // flips a flag that is not flipped back, so the loop ends.
    while (rowWidth(c, shown, s) > budget && shrinkOnce(c, s)) { }

    constexpr double pitch = Layout::singleW + Layout::feedGap;
    ShelfPlan result;
    double start = Layout::leftMargin;
    if (s.keepNew) {
        result.newSlot = ShelfPlan::Slot { start, Layout::newW };
        start += Layout::newW + Layout::feedGap;
    }
    double cursor = start;
    if (shown.placeholder) {
        result.placeholder = ShelfPlan::Slot { start, Layout::placeholderW };
        cursor += Layout::placeholderW + Layout::feedGap;
    }
    if (shown.demo) {
        result.demo = ShelfPlan::Slot { cursor, Layout::singleW };
        cursor += pitch;
    }
    for (int64_t i = 0; i < shown.pins; ++i)
        result.pins.push_back({ cursor + pitch * static_cast<double>(i), Layout::singleW });
    cursor += pitch * static_cast<double>(shown.pins);
    for (int64_t i = 0; i < s.ladder; ++i)
        result.ladder.push_back({ cursor + pitch * static_cast<double>(i), Layout::singleW });
    cursor += pitch * static_cast<double>(s.ladder);
    if (c.pair) {
        double width = s.compact ? Layout::pairCompactW : Layout::roomWidth(c.pairSize);
        result.pair = ShelfPlan::Slot { cursor, width };
        cursor += width + Layout::feedGap;
    }
    if (c.unread) {
        double width = s.pill ? Layout::unreadPillW : Layout::unreadW;
        result.unread = ShelfPlan::Slot { cursor, width };
        cursor += width + Layout::feedGap;
    }
    result.studio = { cursor, Layout::studioW };
    // The step past the studio is a single card's pitch, so it matches rowWidth only while studioW
    // equals singleW.
    result.console = { cursor + pitch, Layout::consoleW };
    result.newDropped = c.newSlot && !s.keepNew;
    result.unreadPill = s.pill;
    result.pairCompact = s.compact && c.pair;
    return result;
}

PanelInsets panelInsets(const Tokens::Layout& layout, double studioOriginX, bool compact)
{
    if (compact)
        return { 24, 24 };
    const double width = layout.contentBudget() + Tokens::Layout::leftMargin + Tokens::Layout::rightMargin;
    const double hoveredConsoleRight = studioOriginX + Tokens::Layout::studioW + Tokens::Layout::feedGap
        + Tokens::Layout::consoleW + Tokens::Motion::hoverSpread;
    // In a window 1000 wide, a hovered console ending at 850 leaves 150; one ending at 960 leaves
    // 40, which is raised to the left margin's width.
    return { Tokens::Layout::leftMargin, std::max(width - hoveredConsoleRight, Tokens::Layout::leftMargin) };
}

} // namespace vidar
