/*
 * Lays out the panel for assembling a room or for inviting more people to an existing one, and
 * collects the choices. configure and configureAdding set the mode and reset the picks, then
 * rebuild recreates the labels, preset buttons and chips and positions the lasting controls. Taps
 * change m_activity, m_invited or m_doorOpen, and refreshSelection copies the picks back to the
 * controls, so these members are the source of truth and survive a rebuild. commit hands the
 * result to onAssemble or onInviteMore according to m_addMode. The panel does not close itself:
 * onClose and the two result callbacks leave that to their handlers.
 */
#include "together/TogetherPickPanel.h"

#include "cards/PopupMotion.h"
#include "cards/PopupText.h"
#include "core/Unicode.h"
#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"
#include "kit/Window.h"
#include "model/Tokens.h"
#include "rig/CloseGlyphButton.h"
#include "together/TogetherPickControls.h"

#include <algorithm>

namespace vidar {

namespace {

constexpr double W = TogetherPickPanel::width;
constexpr double kHeightBeforeLayout = 240;
constexpr double kInset = 14;
// Activity rows are counted against this width, while the buttons wrap at W - 2 * kInset.
constexpr double kActivityRowWidth = 248;
constexpr double kActivityGap = 8;
// A button height of 30 plus the gap of 8; the chip step of 32 is likewise 26 plus 6.
constexpr double kActivityRowStep = 38;
constexpr double kChipGap = 6;
constexpr double kChipRowStep = 32;
constexpr double kFadeOut = 0.12;
constexpr FieldBoxLook kFieldLook {
    .cornerRadius = 9, .sideInset = 10, .bottomInset = 6, .fieldHeight = 18, .fontSize = 13
};

constexpr double kCloseSlop = 4;
constexpr double kFieldSlop = 3;
constexpr double kDoorSlop = 6;
constexpr double kControlSlop = 2;

// Compares in the panel's coordinates, so it suits direct subviews of the panel.
bool near(const kit::View& view, kit::Point point, double slop)
{
    return view.frame().insetBy(-slop, -slop).contains(point);
}

std::optional<std::string> normalizedTopic(const std::string& text)
{
    // Trimming precedes the cut so that leading spaces do not use up the limit. Text of nothing
    // but whitespace counts as no topic.
    std::string topic = core::trimWhitespaceAndNewlines(text);
    if (topic.empty())
        return std::nullopt;
    // Cuts by graphemes, so an emoji made of several code points is not split.
    return core::graphemePrefix(topic, TogetherPickPanel::topicLimit);
}

// How many rows chips of these widths take, wrapping inside the panel's insets; none without chips.
int64_t chipRows(const std::vector<double>& widths)
{
    if (widths.empty())
        return 0;
    int64_t rows = 1;
    double x = kInset;
    for (const double w : widths) {
        // This must stay the same wrapping rule as in placeGuests, because the panel height is
        // computed from this count before the chips are placed. The x > kInset test keeps an
        // overly wide chip from leaving an empty row above it.
        if (x > kInset && x + w > W - kInset) {
            ++rows;
            x = kInset;
        }
        x += w + kChipGap;
    }
    return rows;
}

} // namespace

std::shared_ptr<TogetherPickPanel> TogetherPickPanel::create()
{
    auto panel = std::shared_ptr<TogetherPickPanel>(new TogetherPickPanel);
    // Runs after the shared_ptr exists, since build takes weak_from_this for its callbacks.
    panel->build();
    return panel;
}

TogetherPickPanel::TogetherPickPanel()
    : kit::View({ 0, 0, W, kHeightBeforeLayout })
{
    layer()->setName("together.pick");
    layer()->setBackgroundColor(kit::Color::fromRGB255(20, 20, 25));
    layer()->setBorderWidth(1);
    layer()->setBorderColor(kit::Color::white(0.1));
    layer()->setCornerRadius(17);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    setAlpha(0);
}

void TogetherPickPanel::build()
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    // The controls belong to the panel, so their callbacks hold it weakly; a strong pointer would
    // form a cycle and keep both alive.
    auto panel = [weak] { return std::static_pointer_cast<TogetherPickPanel>(weak.lock()); };

    m_closeButton = CloseGlyphButton::create();
    m_closeButton->onTap = [panel] {
        auto self = panel();
        if (self && self->onClose)
            self->onClose();
    };
    addSubview(m_closeButton);

    // The y of 0 is provisional; placeActivities positions the box below the preset rows.
    auto fieldBox = makeFieldBox({ kInset, 0, W - 2 * kInset, 30 }, "своя тема…", kFieldLook);
    m_fieldBox = std::move(fieldBox.box);
    m_field = std::move(fieldBox.field);
    addSubview(m_fieldBox);
    m_field->onTextChange = [panel] {
        if (auto self = panel())
            self->topicEdited();
    };
    m_field->onAction = [panel] {
        if (auto self = panel())
            self->commit();
    };
    m_field->onCancel = [panel] {
        auto self = panel();
        if (self && self->onClose)
            self->onClose();
    };
    m_doorToggle = DoorToggle::create();
    m_doorToggle->onToggle = [panel](bool on) {
        // Taps on the switch arrive here, but setOn does not report, which is why configure resets
        // m_doorOpen itself.
        if (auto self = panel())
            self->m_doorOpen = on;
    };
    addSubview(m_doorToggle);

    m_assembleButton = AssembleButton::create();
    m_assembleButton->onTap = [panel] {
        if (auto self = panel())
            self->commit();
    };
    addSubview(m_assembleButton);

    m_hint = kit::Label::create();
    m_hint->setFont(kit::Font::system(11));
    m_hint->setTextColor(Tokens::Together::hearth().withAlpha(0.9));
    m_hint->setHidden(true);
    addSubview(m_hint);

    // Has to come last, because rebuild dereferences every control created above.
    rebuild();
}

// Starts a fresh assembly: picks, topic and open door are reset, while the earlier activity stays
// chosen when none is passed.
void TogetherPickPanel::configure(
    std::vector<Guest> guests, std::optional<int64_t> preselect, std::optional<TogetherActivity> activity)
{
    m_addMode = false;
    m_seatsLeft = maxGuests;
    m_guests = std::move(guests);
    m_invited.clear();
    // A preselected slot that is not among the new guests is ignored, so m_invited holds offered
    // guests only. This is also why m_guests is replaced first.
    if (preselect
        && std::ranges::any_of(m_guests, [&](const Guest& guest) { return guest.slot == *preselect; }))
        m_invited.push_back(*preselect);
    if (activity)
        m_activity = *activity;
    m_doorOpen = false;
    if (m_doorToggle->isOn())
        m_doorToggle->setOn(false, true);
    m_field->setText({});
    rebuild();
}

void TogetherPickPanel::configureAdding(std::vector<Guest> guests, int64_t seats)
{
    m_addMode = true;
    // A negative count becomes 0, and with 0 seats toggle refuses every new pick and shows the
    // hint.
    m_seatsLeft = std::max<int64_t>(seats, 0);
    m_guests = std::move(guests);
    m_invited.clear();
    m_field->setText({});
    rebuild();
}

void TogetherPickPanel::setUnlocks(const std::set<std::string>& keys)
{
    // Skips the rebuild for an unchanged set, which would needlessly replace the buttons and
    // chips.
    if (keys == m_unlocks)
        return;
    m_unlocks = keys;
    rebuild();
}

std::shared_ptr<kit::Label> TogetherPickPanel::addRowLabel(
    const std::string& text, const kit::Font& font, double alpha)
{
    auto label = kit::Label::create(text);
    label->setFont(font);
    label->setTextColor(kit::Color::white(alpha));
    label->sizeToFit();
    addSubview(label);
    // Remembered so that clearRows can remove the label at the next rebuild.
    m_rows.push_back(label);
    return label;
}

// The views are detached before the vectors are emptied; clearing the vectors alone would leave
// the old rows in the panel beneath the new ones.
void TogetherPickPanel::clearRows()
{
    for (const auto& row : m_rows)
        row->removeFromSuperview();
    for (const auto& button : m_presetButtons)
        button->removeFromSuperview();
    for (const auto& chip : m_guestChips)
        chip->removeFromSuperview();
    m_rows.clear();
    m_presetButtons.clear();
    m_guestChips.clear();
}

void TogetherPickPanel::rebuild()
{
    clearRows();

    // Copied into a set with the transparent comparator, a different type from m_unlocks, to pass
    // to available.
    const std::set<std::string, std::less<>> unlocks(m_unlocks.begin(), m_unlocks.end());
    const auto activities = TogetherActivity::available(unlocks);
    const int64_t activityRows = ActivityPickButton::rows(activities, kActivityRowWidth, kActivityGap);
    std::vector<double> chipWidths;
    for (const auto& guest : m_guests)
        chipWidths.push_back(GuestChip::width(guest.name));
    const int64_t guestRows = chipRows(chipWidths);

    // The terms mirror the vertical steps below and must change with them. With two activity rows
    // and one chip row, H is 48 + 18 + 76 + 104 + 32 + 18 = 296.
    const double H = 48 + 18 + (m_addMode ? 30 : kActivityRowStep * static_cast<double>(activityRows) + 104)
        + (m_guests.empty() ? 0 : kChipRowStep * static_cast<double>(guestRows) + 18);
    setFrameSize({ W, H });

    // These two are kept across rebuilds and only hidden when adding guests; their old frames
    // remain, so interactiveView checks isHidden.
    m_fieldBox->setHidden(m_addMode);
    m_doorToggle->setHidden(m_addMode);

    auto title = addRowLabel(m_addMode ? "позвать ещё" : "собрать комнату",
        kit::Font::rounded(12, kit::FontWeight::semibold), 0.92);
    title->setFrameOrigin({ kInset, H - 26 });
    m_closeButton->setFrameOrigin({ W - 34, H - 32 });

    // From here y is the lower edge of what has been placed. For H 296 it runs 262, 146 after the
    // activities, 96 after the guests, 78 after the hint and 48 after the door, so the main button
    // sits at 14.
    double y = H - 34;
    if (!m_addMode)
        y = placeActivities(activities, y);
    if (!m_guests.empty())
        y = placeGuests(chipWidths, guestRows, y);

    // The 18 points are reserved even while the hint is hidden, so showing it does not move the
    // rows below.
    m_hint->setFrameOrigin({ kInset, y - 14 });
    y -= 18;

    if (!m_addMode) {
        auto door = addRowLabel("открытая дверь", kit::Font::system(12), 0.82);
        door->setFrameOrigin({ kInset, y - 22 });
        m_doorToggle->setFrameOrigin({ W - kInset - DoorToggle::size.width, y - 25 });
        y -= 30;
    }

    m_assembleButton->setFrame({ kInset, y - 34, W - 2 * kInset, 34 });
    // The new buttons and chips start unselected, and this restores their look from the stored
    // picks.
    refreshSelection();
}

// Places the wrapped preset buttons and the topic field, and returns the y where the next section
// starts.
double TogetherPickPanel::placeActivities(const std::vector<TogetherActivity>& activities, double y)
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    auto panel = [weak] { return std::static_pointer_cast<TogetherPickPanel>(weak.lock()); };
    double x = kInset;
    int64_t row = 0;
    for (auto activity : activities) {
        const double w = ActivityPickButton::width(activity);
        if (x > kInset && x + w > W - kInset) {
            ++row;
            x = kInset;
        }
        auto button = ActivityPickButton::create(activity, w);
        // With y 262, the first row sits at 232 and the second at 194.
        button->setFrameOrigin({ x, y - ActivityPickButton::height - kActivityRowStep * row });
        button->onTap = [panel, activity] {
            if (auto self = panel())
                self->selectActivity(activity);
        };
        addSubview(button);
        m_presetButtons.push_back(std::move(button));
        x += w + kActivityGap;
    }
    const double rowsUsed = static_cast<double>(row + 1);
    // The field's top is 8 points below the last button row. For y 262 and two rows it sits at
    // 156, and the returned 146 leaves 10 points below it.
    placeFieldBox({ m_fieldBox, m_field },
        { kInset, y - kActivityRowStep * rowsUsed - 30, W - 2 * kInset, 30 }, kFieldLook);
    return y - (kActivityRowStep * rowsUsed + 40);
}

// Expects chipWidths in the order of m_guests, one entry per guest, and guestRows computed from
// those same widths.
double TogetherPickPanel::placeGuests(const std::vector<double>& chipWidths, int64_t guestRows, double y)
{
    std::weak_ptr<kit::View> weak = weak_from_this();
    auto panel = [weak] { return std::static_pointer_cast<TogetherPickPanel>(weak.lock()); };
    auto label = addRowLabel("кого зовём", kit::Font::system(11), 0.45);
    label->setFrameOrigin({ kInset, y - 14 });
    double x = kInset;
    int64_t row = 0;
    for (size_t i = 0; i < m_guests.size(); ++i) {
        const auto& guest = m_guests[i];
        const double w = chipWidths[i];
        if (x > kInset && x + w > W - kInset) {
            ++row;
            x = kInset;
        }
        auto chip = GuestChip::create(guest.slot, guest.name, guest.awake);
        // With y 146 the first row sits at 102, and the next section begins at 96 for a single
        // row.
        chip->setFrameOrigin({ x, y - 18 - GuestChip::height - kChipRowStep * static_cast<double>(row) });
        // The slot is captured by value because guest refers into m_guests, which the next
        // configure replaces.
        chip->onTap = [panel, slot = guest.slot] {
            if (auto self = panel())
                self->toggle(slot);
        };
        addSubview(chip);
        m_guestChips.push_back(std::move(chip));
        x += w + kChipGap;
    }
    return y - (18 + kChipRowStep * static_cast<double>(guestRows));
}

// Restyles the existing controls without replacing them, so it can run from inside the tap of a
// chip or button.
void TogetherPickPanel::refreshSelection()
{
    for (const auto& button : m_presetButtons)
        button->setSelected(button->activity() == m_activity);
    for (const auto& chip : m_guestChips)
        chip->setSelected(std::ranges::find(m_invited, chip->slot()) != m_invited.end());
    const char* word = m_addMode ? "позвать" : (m_invited.empty() ? "собрать" : "собрать и позвать");
    m_assembleButton->setWord(word);
}

void TogetherPickPanel::showHint(const std::string& text)
{
    m_hint->setText(text);
    m_hint->sizeToFit();
    m_hint->setHidden(false);
}

// Returns whether the picks changed. Removing a pick is allowed even when the room is full; adding
// one requires an offered guest and a free place.
bool TogetherPickPanel::toggle(int64_t guest)
{
    if (auto it = std::ranges::find(m_invited, guest); it != m_invited.end()) {
        m_invited.erase(it);
        m_hint->setHidden(true);
        refreshSelection();
        return true;
    }
    if (!std::ranges::any_of(m_guests, [&](const Guest& offered) { return offered.slot == guest; }))
        return false;
    const auto picked = static_cast<int64_t>(m_invited.size());
    // The count is taken before adding: with 2 seats left the first two picks pass at 0 and 1, and
    // the third is refused at 2.
    if (m_addMode && picked >= m_seatsLeft) {
        showHint("свободных мест — " + std::to_string(m_seatsLeft));
        return false;
    }
    if (!m_addMode && picked >= maxGuests) {
        showHint("в комнате пятеро — больше не влезет");
        return false;
    }
    // Picks are appended, so m_invited keeps the order in which they were made.
    m_invited.push_back(guest);
    m_hint->setHidden(true);
    refreshSelection();
    return true;
}

void TogetherPickPanel::selectActivity(TogetherActivity activity)
{
    m_activity = activity;
    m_hint->setHidden(true);
    refreshSelection();
}

std::optional<std::string> TogetherPickPanel::topic() const
{
    return normalizedTopic(m_field->text());
}

void TogetherPickPanel::topicEdited()
{
    // The text is written back only when it is over the limit, so ordinary typing is not
    // disturbed.
    if (core::graphemeCount(m_field->text()) > topicLimit)
        m_field->setText(core::graphemePrefix(m_field->text(), topicLimit));
}

void TogetherPickPanel::commit()
{
    // Holds the panel until the end, since a handler may release the last other reference to it.
    auto self = shared_from_this();
    if (window())
        window()->makeFirstResponder(nullptr);
    if (!m_addMode) {
        if (onAssemble)
            onAssemble(m_activity, topic(), m_invited, m_doorOpen);
        return;
    }
    // Without a pick there is nothing to invite, so the button does nothing in this mode.
    if (!m_invited.empty() && onInviteMore)
        onInviteMore(m_invited);
}

void TogetherPickPanel::show(kit::Point origin)
{
    // Precedes the shown check, so a visible panel can be moved without a second reveal.
    setFrameOrigin(origin);
    if (m_isShown)
        return;
    m_isShown = true;
    setAlpha(1);
    revealPopup(*this);
}

void TogetherPickPanel::hide()
{
    if (!m_isShown)
        return;
    // The flag drops at once, before the fade has finished, so a show during the fade reveals the
    // panel again. Picks and topic stay until the next configure or configureAdding.
    m_isShown = false;
    kit::ViewAnimationGroup::run(kFadeOut, [this] { setAlpha(0); });
}

// Maps a point of the panel to the control that should receive it; the first match wins where
// grown areas meet.
kit::View* TogetherPickPanel::interactiveView(kit::Point point)
{
    if (near(*m_closeButton, point, kCloseSlop))
        return m_closeButton.get();
    if (!m_fieldBox->isHidden() && near(*m_fieldBox, point, kFieldSlop))
        return m_field.get();
    if (!m_doorToggle->isHidden() && near(*m_doorToggle, point, kDoorSlop))
        return m_doorToggle.get();
    if (near(*m_assembleButton, point, kControlSlop))
        return m_assembleButton.get();
    for (const auto& chip : m_guestChips) {
        // Chips are 6 points apart, so growing them by 2 leaves a strip of 2 between neighbours
        // that belongs to neither.
        if (near(*chip, point, kControlSlop))
            return chip.get();
    }
    for (const auto& button : m_presetButtons) {
        if (near(*button, point, kControlSlop))
            return button.get();
    }
    return nullptr;
}

} // namespace vidar
