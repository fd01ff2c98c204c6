/*
 * Builds the controls of the room panel and measures them for its layout. The static width and
 * rows functions work without an instance, so the panel can compute its height before it creates a
 * button or chip. Activity buttons and chips report a tap through onTap and leave their selection
 * alone; the panel decides and then calls setSelected. The door switch differs: it flips its own
 * value first and then reports it through onToggle.
 */
#include "together/TogetherPickControls.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "model/Tokens.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

constexpr double kButtonSlop = 4;
constexpr double kChipSlop = 4;
constexpr double kToggleSlop = 6;
// Handed to PressableView by the activity button, as kAssemblePressed is by the main button; chips
// and the door switch pass 1 in the same place.
constexpr double kActivityPressed = 0.95;
constexpr double kAssemblePressed = 0.97;
// The emoji and the word of an activity button keep these margins.
constexpr double kActivityInset = 10;
constexpr double kActivityGap = 6;
constexpr double kChipLabelX = 21;
constexpr double kChipLabelRoom = 30;
// Two points more than kChipLabelRoom, so a name that fits under the maximum chip width gets its
// full width and is not truncated.
constexpr double kChipNamePadding = 32;

kit::Font emojiFont()
{
    return kit::Font::system(14);
}
kit::Font activityFont()
{
    return kit::Font::rounded(12, kit::FontWeight::medium);
}
kit::Font chipFont()
{
    return kit::Font::system(12, kit::FontWeight::medium);
}

// Measures with a temporary label, the same class that later draws the text, so the computed
// widths agree with the controls built from them.
double textWidth(const std::string& text, const kit::Font& font)
{
    auto label = kit::Label::create(text);
    label->setFont(font);
    return label->fittingSize().width;
}

} // namespace

// ---- ActivityPickButton ----

std::shared_ptr<ActivityPickButton> ActivityPickButton::create(TogetherActivity activity, double width)
{
    return std::shared_ptr<ActivityPickButton>(new ActivityPickButton(activity, width));
}

double ActivityPickButton::width(TogetherActivity activity)
{
    return std::ceil(kActivityInset + textWidth(std::string(activity.emoji()), emojiFont()) + kActivityGap
        + textWidth(std::string(activity.labelButton()), activityFont()) + kActivityInset);
}

// Simulates the wrapping without creating buttons. For width 248 and gap 8, buttons of 100, 90 and
// 80 put x at 108, then 206; 206 + 80 exceeds 248, so the third opens row 2.
int64_t ActivityPickButton::rows(const std::vector<TogetherActivity>& activities, double width, double gap)
{
    int64_t rows = 1;
    double x = 0;
    for (auto activity : activities) {
        // The qualified name is required, because the parameter called width hides the static
        // method.
        const double w = ActivityPickButton::width(activity);
        // The x > 0 test lets a button wider than the row stay on the row it starts, without an
        // empty row before it. The gap after the last button is not counted against the width.
        if (x > 0 && x + w > width) {
            ++rows;
            x = 0;
        }
        x += w + gap;
    }
    return rows;
}

ActivityPickButton::ActivityPickButton(TogetherActivity activity, double width)
    : PressableView({ 0, 0, width, height }, kActivityPressed, kButtonSlop)
    , m_activity(activity)
{
    layer()->setName("pick.activity");
    layer()->setCornerRadius(12);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    auto emoji = kit::Label::create(std::string(activity.emoji()));
    emoji->setFont(emojiFont());
    emoji->sizeToFit();
    emoji->setFrameOrigin({ kActivityInset, (height - emoji->frame().height()) / 2 });
    addSubview(emoji);
    m_label = kit::Label::create(std::string(activity.labelButton()));
    m_label->setFont(activityFont());
    m_label->setTextColor(kit::Color::white(0.9));
    m_label->sizeToFit();
    m_label->setFrameOrigin(
        { emoji->frame().maxX() + kActivityGap, (height - m_label->frame().height()) / 2 });
    addSubview(m_label);
    // Comes last because setSelected writes to m_label; it also gives the box its initial
    // background and border.
    setSelected(false);
}

// Changes the look and the flag without calling onTap, so the panel can restyle its buttons
// freely. The border colour is set in both states but shows only at width 1.
void ActivityPickButton::setSelected(bool selected)
{
    m_selected = selected;
    const kit::Color hearth = Tokens::Together::hearth();
    layer()->setBackgroundColor(selected ? hearth.withAlpha(0.22) : kit::Color::white(0.09));
    layer()->setBorderWidth(selected ? 1 : 0);
    layer()->setBorderColor(hearth.withAlpha(0.55));
    m_label->setTextColor(kit::Color::white(selected ? 0.98 : 0.9));
}

void ActivityPickButton::tapped()
{
    if (onTap)
        onTap();
}

// ---- GuestChip ----

std::shared_ptr<GuestChip> GuestChip::create(int64_t slot, const std::string& name, bool awake)
{
    return std::shared_ptr<GuestChip>(new GuestChip(slot, name, awake));
}

// A name 60.2 wide gives 61 + 32 = 93; one 100 wide would need 132 and is held at 126.
double GuestChip::width(const std::string& name)
{
    return std::min(std::ceil(textWidth(name, chipFont())) + kChipNamePadding, maxWidth);
}

GuestChip::GuestChip(int64_t slot, const std::string& name, bool awake)
    : PressableView({ 0, 0, width(name), height }, 1, kChipSlop)
    , m_slot(slot)
    , m_awake(awake)
{
    layer()->setName("pick.guest");
    layer()->setCornerRadius(13);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    m_dot = kit::Layer::create();
    m_dot->setAnchorPoint({ 0, 0 });
    // The dot ends at x 15, which leaves 6 points before the label at 21. Its colour is set here
    // once, so a change of presence needs a new chip.
    m_dot->setFrame({ 10, 11, 5, 5 });
    m_dot->setCornerRadius(2.5);
    m_dot->setBackgroundColor(awake ? kit::Color(Tokens::Together::hearth()) : kit::Color::white(0.25));
    layer()->addSublayer(m_dot);
    m_label = kit::Label::create(name);
    m_label->setFont(chipFont());
    m_label->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    const kit::Size fit = m_label->fittingSize();
    // A chip at the 126 limit leaves 96 for the label, and a longer name is cut at its tail.
    const double labelWidth = std::min(fit.width, frame().width() - kChipLabelRoom);
    m_label->setFrame({ kChipLabelX, (height - fit.height) / 2, labelWidth, fit.height });
    addSubview(m_label);
    setSelected(false);
}

void GuestChip::setSelected(bool selected)
{
    m_selected = selected;
    const kit::Color hearth = Tokens::Together::hearth();
    // A chip of a friend who is not awake is dimmer while unpicked (background 0.05, text 0.5);
    // once picked, both kinds look alike apart from the dot.
    layer()->setBackgroundColor(selected ? hearth.withAlpha(0.24) : kit::Color::white(m_awake ? 0.09 : 0.05));
    layer()->setBorderWidth(selected ? 1 : 0);
    layer()->setBorderColor(hearth.withAlpha(0.6));
    m_label->setTextColor(kit::Color::white(selected ? 0.98 : (m_awake ? 0.86 : 0.5)));
}

void GuestChip::tapped()
{
    if (onTap)
        onTap();
}

// ---- DoorToggle ----

std::shared_ptr<DoorToggle> DoorToggle::create()
{
    return std::shared_ptr<DoorToggle>(new DoorToggle);
}

DoorToggle::DoorToggle()
    : PressableView({ { 0, 0 }, size }, 1, kToggleSlop)
{
    layer()->setName("pick.door");
    m_track = kit::Layer::create();
    m_track->setAnchorPoint({ 0, 0 });
    m_track->setFrame(bounds());
    m_track->setCornerRadius(11);
    // The track is added before the knob so that the knob is drawn above it.
    layer()->addSublayer(m_track);
    m_knob = kit::Layer::create();
    m_knob->setAnchorPoint({ 0, 0 });
    m_knob->setFrame({ 3, 3, 16, 16 });
    m_knob->setCornerRadius(8);
    m_knob->setBackgroundColor(kit::Color::white());
    layer()->addSublayer(m_knob);
    apply(false);
}

void DoorToggle::setOn(bool on, bool animated)
{
    m_isOn = on;
    apply(animated);
}

void DoorToggle::apply(bool animated)
{
    kit::Transaction transaction;
    // Must follow the opening of the transaction, so that the setting is confined to this change
    // and does not leak into the surrounding one.
    kit::Transaction::setDisableActions(!animated);
    m_track->setBackgroundColor(
        m_isOn ? Tokens::Together::hearth().withAlpha(0.95) : kit::Color::white(0.14));
    kit::Rect knob = m_knob->frame();
    // The knob keeps a margin of 3 at either end: 38 - 16 - 3 = 19 when on, 3 when off.
    knob.origin.x = m_isOn ? 19 : 3;
    m_knob->setFrame(knob);
}

void DoorToggle::tapped()
{
    // Keeps the switch alive if the handler releases its owner.
    auto self = shared_from_this();
    // The value flips before the callback, so isOn already agrees with the reported argument
    // inside the handler.
    m_isOn = !m_isOn;
    apply(true);
    if (onToggle)
        onToggle(m_isOn);
}

// ---- AssembleButton ----

std::shared_ptr<AssembleButton> AssembleButton::create()
{
    return std::shared_ptr<AssembleButton>(new AssembleButton);
}

AssembleButton::AssembleButton()
    : PressableView({ 0, 0, 100, 34 }, kAssemblePressed, kButtonSlop)
{
    layer()->setName("pick.assemble");
    layer()->setBackgroundColor(Tokens::Together::hearth().withAlpha(0.9));
    layer()->setCornerRadius(13);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    m_label = kit::Label::create("собрать");
    m_label->setFont(kit::Font::rounded(13, kit::FontWeight::semibold));
    m_label->setTextColor(kit::Color::fromRGB255(27, 27, 33));
    addSubview(m_label);
    place();
}

// The panel calls this after every accepted pick; the early return skips measuring and centring
// when the word has not changed.
void AssembleButton::setWord(const std::string& word)
{
    if (word == m_label->text())
        return;
    m_label->setText(word);
    place();
}

const std::string& AssembleButton::word() const
{
    return m_label->text();
}

// The panel stretches the button with setFrame, and this hook recentres the word for the new size.
void AssembleButton::resizeSubviews(kit::Size oldSize)
{
    PressableView::resizeSubviews(oldSize);
    place();
}

void AssembleButton::place()
{
    // Measured anew each time, since the word may have changed since the last placement.
    m_label->sizeToFit();
    const kit::Size label = m_label->frame().size;
    m_label->setFrameOrigin({ (frame().width() - label.width) / 2, (frame().height() - label.height) / 2 });
}

void AssembleButton::tapped()
{
    if (onTap)
        onTap();
}

} // namespace vidar
