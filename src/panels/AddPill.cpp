/*
 * Shows one of four relations as a small pill and reports taps while that relation can be acted
 * on. Everything visible is set in configure(), which the constructor, the callers and the hover
 * handlers all go through, so state, size, words and colours change together. Hovering matters
 * only for pendingOut, where it swaps the waiting text for the cancelling one.
 */
#include "panels/AddPill.h"

#include "kit/Label.h"
#include "kit/Layer.h"

#include <string>

namespace vidar {

namespace {

constexpr double kPressedScale = 0.94;
constexpr double kSlop = 4;
constexpr double kHeight = 26;

struct Look {
    std::string text;
    kit::Color background;
    kit::Color textColor;
};

Look look(AddPill::State state, bool hovered)
{
    switch (state) {
    case AddPill::State::addable:
        return { "добавить", kit::Color::fromRGB255(255, 179, 122, 0.2),
            kit::Color::fromRGB255(255, 196, 154) };
    case AddPill::State::pendingOut:
        if (hovered)
            return { "отменить", kit::Color::white(0.1), kit::Color::white(0.85) };
        return { "ждём…", kit::Color::white(0.06), kit::Color::white(0.5) };
    case AddPill::State::pendingIn:
        return { "ждёт тебя", kit::Color::white(0.06), kit::Color::white(0.5) };
    case AddPill::State::added:
        break;
    }
    // The added state leaves the switch by its break and gets its look here, so the function
    // returns a value on every path.
    return { "в друзьях", kit::Color::white(0.06), kit::Color::white(0.5) };
}

} // namespace

std::shared_ptr<AddPill> AddPill::create(State state)
{
    return std::shared_ptr<AddPill>(new AddPill(state));
}

AddPill::AddPill(State state)
    : PressableView({ 0, 0, 82, kHeight }, kPressedScale, kSlop)
    , m_label(kit::Label::create())
{
    layer()->setCornerRadius(11);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    m_label->setFont(kit::Font::rounded(12, kit::FontWeight::semibold));
    addSubview(m_label);
    // The label must exist and have its font by now, since configure() measures the text to centre
    // it.
    configure(state);
}

void AddPill::configure(State state)
{
    m_state = state;
    m_enabled = state == State::addable || state == State::pendingOut;
    const kit::Rect old = frame();
    const double width = m_enabled ? 82 : 78;
    // The right edge is the fixed point: a pill at 200 to 282 that becomes disabled goes from 82
    // to 78 wide and starts at 204. A new pill therefore starts at x 0 or 4 until its owner places
    // it.
    setFrame({ old.maxX() - width, old.minY(), width, kHeight });

    // The state is checked along with the hover because m_hovered can still be true after the pill
    // has left pendingOut under the pointer.
    const Look style = look(state, m_hovered && state == State::pendingOut);
    layer()->setBackgroundColor(style.background);
    m_label->setText(style.text);
    m_label->setTextColor(style.textColor);
    m_label->sizeToFit();
    const kit::Size text = m_label->frame().size;
    m_label->setFrameOrigin({ (width - text.width) / 2, (kHeight - text.height) / 2 });
}

void AddPill::mouseDown(const kit::MouseEvent& event)
{
    // A disabled pill keeps the press without shrinking; the release then does nothing either.
    if (m_enabled)
        PressableView::mouseDown(event);
}

void AddPill::tapped()
{
    // Checked again at the release: a pill that configure() disabled during the press reports
    // nothing.
    if (m_enabled && onTap)
        onTap();
}

void AddPill::mouseEntered(const kit::MouseEvent&)
{
    if (m_state != State::pendingOut)
        return;
    m_hovered = true;
    configure(m_state);
}

void AddPill::mouseExited(const kit::MouseEvent&)
{
    if (!m_hovered)
        return;
    m_hovered = false;
    configure(m_state);
}

void AddPill::updateTrackingAreas()
{
    // The previous area goes first, so that one area at a time follows the current bounds.
    if (m_tracking)
        removeTrackingArea(*m_tracking);
    m_tracking = addTrackingArea(
        bounds(), kit::TrackingArea::mouseEnteredAndExited | kit::TrackingArea::activeAlways);
}

} // namespace vidar
