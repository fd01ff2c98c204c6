/*
 * Lays out the strip from the bottom up, with the reaction rows at the foot, the gesture row above
 * them and the title line on top, and runs its appearance and disappearance. The usual order is
 * create, configure with the current choices, then show at an origin: configure derives the
 * popup's size from the buttons it has just made, and show animates the reaction buttons among
 * them. A tap goes from a button's onTap through a weak reference to the strip's onPing, onGesture
 * or onClose; the strip does nothing further with it.
 */
#include "cards/PingStripView.h"

#include "cards/PopupMotion.h"
#include "cards/ReactionButton.h"
#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "rig/CloseGlyphButton.h"

#include <algorithm>

namespace vidar {

namespace {

constexpr double kButtonGap = 2;
constexpr double kMinimumWidth = 132;
constexpr size_t kSingleRowMaximum = 8;

double rowWidth(const std::vector<std::shared_ptr<ReactionButton>>& row)
{
    double width = 0;
    for (const auto& button : row)
        width += button->frame().width();
    // The size is unsigned, so for an empty row size() - 1 would wrap to a huge number; the check
    // keeps that width at 0. Three buttons of 44 give 132 + 2 * 2 = 136.
    if (!row.empty())
        width += kButtonGap * static_cast<double>(row.size() - 1);
    return width;
}

} // namespace

std::shared_ptr<PingStripView> PingStripView::create()
{
    auto strip = std::shared_ptr<PingStripView>(new PingStripView);
    // Runs once the shared_ptr exists: inside the constructor weak_from_this() would be empty, and
    // the close glyph could not reach the strip.
    strip->build();
    return strip;
}

PingStripView::PingStripView()
    : kit::View({ 0, 0, 100, 104 })
{
    layer()->setBackgroundColor(kit::Color::fromRGB255(20, 20, 25));
    layer()->setBorderWidth(1);
    layer()->setBorderColor(kit::Color::white(0.1));
    layer()->setCornerRadius(15);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    // Starts clear to match m_isShown being false; show() sets the alpha to 1.
    setAlpha(0);
}

void PingStripView::build()
{
    m_title = kit::Label::create("реакции");
    m_title->setFont(kit::Font::rounded(12, kit::FontWeight::semibold));
    m_title->setTextColor(kit::Color::white(0.92));
    m_title->sizeToFit();
    addSubview(m_title);

    m_closeButton = CloseGlyphButton::create();
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_closeButton->onTap = [weak] {
        auto strip = std::static_pointer_cast<PingStripView>(weak.lock());
        if (strip && strip->onClose)
            strip->onClose();
    };
    addSubview(m_closeButton);
    const kit::Rect frame = this->frame();
    m_title->setFrameOrigin({ 13, frame.height() - 20 });
    m_closeButton->setFrameOrigin({ frame.width() - 33, frame.height() - 28 });
}

void PingStripView::configure(const std::vector<Reaction>& base, const std::vector<Reaction>& contextual,
    const std::vector<PingGesture>& gestures)
{
    // Clearing the vectors does not take the old buttons out of the view, so each is removed from
    // it first.
    for (const auto& button : m_buttons)
        button->removeFromSuperview();
    for (const auto& button : m_gestureButtons)
        button->removeFromSuperview();
    m_buttons.clear();
    m_gestureButtons.clear();

    std::weak_ptr<kit::View> weak = weak_from_this();
    // The strip owns the buttons and they own these closures, so a shared pointer captured here
    // would form a cycle and keep the strip alive. Locking holds the strip for the length of the
    // callback.
    auto strip = [weak] { return std::static_pointer_cast<PingStripView>(weak.lock()); };

    std::vector<std::shared_ptr<ReactionButton>> gestureButtons;
    for (PingGesture gesture : gestures) {
        auto button = ReactionButton::create(
            Reaction(std::string(gesture.emoji()), std::string(gesture.labelRU())), gesture, true);
        button->onTap = [strip, gesture] {
            if (auto self = strip(); self && self->onGesture)
                self->onGesture(gesture);
        };
        gestureButtons.push_back(std::move(button));
    }

    std::vector<Reaction> reactions = base;
    reactions.insert(reactions.end(), contextual.begin(), contextual.end());
    std::vector<std::shared_ptr<ReactionButton>> reactionButtons;
    for (const auto& reaction : reactions) {
        auto button = ReactionButton::create(reaction, std::nullopt, false);
        button->onTap = [strip, emoji = reaction.emoji] {
            if (auto self = strip(); self && self->onPing)
                self->onPing(emoji);
        };
        reactionButtons.push_back(std::move(button));
    }

    // Up to eight reactions share one row; more always make two, the first never the shorter. With
    // no reactions there is still one (empty) row, and no row length of zero is ever divided by.
    const size_t n = reactionButtons.size();
    // Rounding up puts the odd reaction in the first row: 9 give (9 + 1) / 2 = 5, so rows of 5 and
    // 4.
    const size_t rowLength = n <= kSingleRowMaximum ? n : (n + 1) / 2;
    std::vector<std::vector<std::shared_ptr<ReactionButton>>> rows;
    for (size_t start = 0; start < n; start += rowLength)
        rows.emplace_back(reactionButtons.begin() + static_cast<std::ptrdiff_t>(start),
            reactionButtons.begin() + static_cast<std::ptrdiff_t>(std::min(start + rowLength, n)));
    if (rows.empty())
        rows.emplace_back();
    m_rowCount = static_cast<int>(rows.size());
    const double rowsHeight = rowH * static_cast<double>(rows.size());

    double widest = rowWidth(gestureButtons);
    for (const auto& row : rows)
        widest = std::max(widest, rowWidth(row));
    // Leaves at least 8 points on either side of the widest row: eight buttons of 44 take 366 with
    // their gaps and make the popup 382 wide.
    const double width = std::max(widest + 16, kMinimumWidth);

    if (!gestureButtons.empty()) {
        double x = (width - rowWidth(gestureButtons)) / 2;
        for (const auto& button : gestureButtons) {
            button->setFrameOrigin({ x, rowsHeight + 7 });
            x += button->frame().width() + kButtonGap;
            addSubview(button);
        }
    }
    m_gestureButtons = std::move(gestureButtons);

    for (size_t i = 0; i < rows.size(); ++i) {
        // The first row at the top.
        const double y = 4 + rowH * static_cast<double>(rows.size() - 1 - i);
        double x = (width - rowWidth(rows[i])) / 2;
        for (const auto& button : rows[i]) {
            button->setFrameOrigin({ x, y });
            x += button->frame().width() + kButtonGap;
            addSubview(button);
            m_buttons.push_back(button);
        }
    }

    // Asks the member, since the local vector has been moved from. One row without gestures gives
    // 48 + 8 + 26 = 82; two rows with gestures give 96 + 8 + 26 + 38 = 168.
    const double height = rowsHeight + 8 + headerH + (m_gestureButtons.empty() ? 0 : 38);
    setFrameSize({ width, height });
    m_title->setFrameOrigin({ 13, height - 20 });
    m_closeButton->setFrameOrigin({ width - 33, height - 28 });
}

void PingStripView::show(kit::Point origin)
{
    setFrameOrigin(origin);
    if (m_isShown)
        return;
    m_isShown = true;
    setAlpha(1);
    revealPopup(*this);

    // The reactions pop in one after another, each held small and clear until its turn. With no
    // animation engine installed nothing could run the pop, and they simply show.
    const kit::AnimationEngine* engine = kit::AnimationEngine::installed();
    if (!engine)
        return;
    const double now = engine->now();
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        auto& button = *m_buttons[i];
        anchorInPlace(button, { 0.5, 0.5 });
        // The first reaction starts 0.05 s after now and each next one 0.032 s later, so the
        // eighth begins at 0.274 s.
        const double begin = now + 0.05 + 0.032 * static_cast<double>(i);
        const kit::Transform3D from = kit::Transform3D::makeTranslation(0, -10).scaled(0.4, 0.4);
        kit::SpringAnimation pop(
            std::string(kit::LayerKey::transform), from, kit::Transform3D(), 13, 480, 0.8);
        pop.beginTime = begin;
        pop.fillMode = kit::FillMode::backwards;
        button.layer()->addAnimation(pop, "pop");
        kit::BasicAnimation fade(std::string(kit::LayerKey::opacity), 0.0, 1.0, 0.12);
        fade.beginTime = begin;
        fade.fillMode = kit::FillMode::backwards;
        button.layer()->addAnimation(fade, "fade");
    }
}

void PingStripView::hide()
{
    if (!m_isShown)
        return;
    m_isShown = false;
    // The buttons stay in the strip while it is hidden, so one left hovered would still be swollen
    // if the strip were shown again without a new configure().
    for (const auto& button : m_buttons)
        button->loseHover();
    fadeOut(*this, 0.12);
}

kit::View* PingStripView::button(kit::Point point) const
{
    // The glyph is tested first because its grown frame can meet the top reaction row: with no
    // gestures it starts at rowsHeight + 2, while that row reaches up to rowsHeight + 4.
    if (m_closeButton->frame().insetBy(-4, -4).contains(point))
        return m_closeButton.get();
    for (const auto& button : m_buttons) {
        if (button->frame().contains(point))
            return button.get();
    }
    for (const auto& button : m_gestureButtons) {
        if (button->frame().contains(point))
            return button.get();
    }
    return nullptr;
}

} // namespace vidar
