/*
 * Checks the panel that either assembles a new room or invites more friends into an existing one.
 * The configure and configureAdding calls select the mode and rebuild the content; toggle then
 * changes the picks, and commit, the button or the field's action turns the state into a callback.
 * The fixture writes those callbacks down as strings, so a test can compare what was reported and
 * in what order. Layout is checked against a separate calculation of the rows and height, with y
 * growing upwards from the bottom of the panel.
 */
#include "together/TogetherPickPanel.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "rig/CloseGlyphButton.h"
#include "support/AnimationTime.h"
#include "together/TogetherPickControls.h"

#include <gtest/gtest.h>

namespace {

using namespace vidar;
using Guest = TogetherPickPanel::Guest;

// Slots equal the position in the list, so tests can pass an index straight to toggle. The count
// must not exceed six, the size of the name table. Guests with even slots are awake.
std::vector<Guest> guests(int count)
{
    const char* names[] = { "Аня", "Боря", "Вера", "Гоша", "Даша", "Егор" };
    std::vector<Guest> result;
    for (int i = 0; i < count; ++i)
        result.push_back({ .slot = i, .name = names[i], .awake = i % 2 == 0 });
    return result;
}

// The panel's height for its mode and content: title and margins, the activity rows, the field and
// the door for a new room, and the guest rows.
double expectedHeight(bool adding, int64_t activityRows, int64_t guestRows)
{
    // A new room with two activity rows and two guest rows gives 48 + 18 + 76 + 104 + 64 + 18 =
    // 328. The 18 points beside the guest rows are added once, and vanish with the last guest. In
    // the adding mode the activity rows do not count, so an empty adding panel is 48 + 18 + 30 =
    // 96.
    return 48 + 18 + (adding ? 30 : 38.0 * static_cast<double>(activityRows) + 104)
        + (guestRows == 0 ? 0 : 32.0 * static_cast<double>(guestRows) + 18);
}

// Each test gets its own panel and an empty report list. The callbacks capture the fixture, which
// owns both the panel and the list they append to.
class TogetherPickPanelTest : public test::AnimationTimeTest {
protected:
    std::shared_ptr<TogetherPickPanel> panel = TogetherPickPanel::create();
    std::vector<std::string> reports;

    void SetUp() override
    {
        panel->onAssemble = [this](TogetherActivity activity, const std::optional<std::string>& topic,
                                const std::vector<int64_t>& invite, bool open) {
            // A missing topic is written as a dash, which keeps it distinct from an empty string
            // in the compared report.
            std::string line = "assemble " + std::string(activity.rawValue()) + " " + topic.value_or("—");
            for (auto i : invite)
                line.append(" ").append(std::to_string(i));
            reports.push_back(line + (open ? " open" : " closed"));
        };
        panel->onInviteMore = [this](const std::vector<int64_t>& invite) {
            std::string line = "more";
            for (auto i : invite)
                line.append(" ").append(std::to_string(i));
            reports.push_back(line);
        };
        panel->onClose = [this] { reports.push_back("close"); };
    }
};

TEST_F(TogetherPickPanelTest, OffersFiveActivitiesOrSixWithCoffeeBreakUnlocked)
{
    // With no activity given and none chosen before, the panel falls back to idle, the first
    // preset.
    panel->configure({}, std::nullopt, std::nullopt);
    ASSERT_EQ(panel->presetButtons().size(), 5u);
    EXPECT_EQ(panel->activity(), TogetherActivity::idle);
    EXPECT_TRUE(panel->presetButtons()[0]->isSelected());
    EXPECT_EQ(panel->presetButtons()[0]->label()->text(), "бездельничать");
    // The unlock takes effect at once: the sixth button appears without another configure.
    panel->setUnlocks({ "coffee_break" });
    EXPECT_EQ(panel->presetButtons().size(), 6u);
    // Selecting keeps the choice for the next opening without an activity.
    panel->presetButtons()[2]->onTap();
    EXPECT_EQ(panel->activity(), TogetherActivity::work);
    panel->configure(guests(2), std::nullopt, std::nullopt);
    EXPECT_EQ(panel->activity(), TogetherActivity::work);
    // An activity passed in wins over the remembered choice.
    panel->configure(guests(2), std::nullopt, TogetherActivity::lofi);
    EXPECT_EQ(panel->activity(), TogetherActivity::lofi);
}

TEST_F(TogetherPickPanelTest, TheHeightFollowsTheRowsOfActivitiesAndGuests)
{
    struct Case {
        const char* name;
        bool adding;
        int guestCount;
        std::set<std::string> unlocks;
    };
    const Case cases[] = {
        { "new room, no guests", false, 0, {} },
        { "new room, six guests", false, 6, {} },
        { "new room, coffee break", false, 3, { "coffee_break" } },
        { "adding, one row", true, 2, {} },
        { "adding, no guests", true, 0, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one panel, so the unlocks are set every time, even to an empty set, to
        // keep one case from depending on the previous one.
        panel->setUnlocks(c.unlocks);
        if (c.adding)
            panel->configureAdding(guests(c.guestCount), 2);
        else
            panel->configure(guests(c.guestCount), std::nullopt, std::nullopt);
        // The copy is needed because a set with a transparent comparator is a different type from
        // the plain set in the case table, with no implicit conversion between them.
        const std::set<std::string, std::less<>> unlocks(c.unlocks.begin(), c.unlocks.end());
        const auto rows = ActivityPickButton::rows(TogetherActivity::available(unlocks), 248, 8);
        int64_t guestRows = 0;
        double x = 14;
        // Repeats the wrapping of the chips independently of the panel. They run from x = 14 to
        // 266, the 280-point width less a 14-point margin on both sides, with 6 points between
        // them. Chips 80 points wide would end at 94, 180 and 266, which still fits, and a fourth
        // would open a second row.
        for (const auto& guest : guests(c.guestCount)) {
            const double w = GuestChip::width(guest.name);
            if (guestRows == 0)
                guestRows = 1;
            // The first test keeps a chip that is too wide on its own row instead of leaving an
            // empty row before it.
            if (x > 14 && x + w > 266) {
                ++guestRows;
                x = 14;
            }
            x += w + 6;
        }
        EXPECT_EQ(panel->frame().height(), expectedHeight(c.adding, rows, guestRows));
        EXPECT_EQ(panel->frame().width(), 280);
        EXPECT_EQ(panel->fieldBox()->isHidden(), c.adding);
        EXPECT_EQ(panel->presetButtons().empty(), c.adding);
        EXPECT_EQ(panel->guestChips().size(), static_cast<size_t>(c.guestCount));
        // The title and the close button hang from the top edge, so their expected y is derived
        // from the height that this case produced.
        const double H = panel->frame().height();
        EXPECT_EQ(panel->closeButton()->frame().origin, (kit::Point { 246, H - 32 }));
        EXPECT_EQ(panel->rows().front()->text(), c.adding ? "позвать ещё" : "собрать комнату");
        EXPECT_EQ(panel->rows().front()->frame().origin, (kit::Point { 14, H - 26 }));
        // The button rests 14 points above the bottom of a new-room panel (more when the height counts
        // a spare activity row) and 10 above the bottom of an adding panel.
        EXPECT_EQ(panel->assembleButton()->frame().width(), 252);
        EXPECT_GE(panel->assembleButton()->frame().minY(), c.adding ? 10 : 14);
    }
    // The worked figures: one activity row and no guests; the adding panel with one row of guests.
    EXPECT_EQ(expectedHeight(false, 1, 0), 208);
    EXPECT_EQ(expectedHeight(true, 1, 1), 146);
}

TEST_F(TogetherPickPanelTest, ANewRoomTakesFourGuestsAndExplainsTheFifth)
{
    // The preselected friend takes the first of four places, so three more picks fill the room and
    // the next is refused. The limit is four because the host is the fifth person, as the hint
    // says.
    panel->configure(guests(6), 1, std::nullopt);
    EXPECT_EQ(panel->invited(), (std::vector<int64_t> { 1 }));
    EXPECT_EQ(panel->assembleButton()->word(), "собрать и позвать");
    EXPECT_TRUE(panel->toggle(0));
    EXPECT_TRUE(panel->toggle(2));
    EXPECT_TRUE(panel->toggle(3));
    EXPECT_FALSE(panel->toggle(4));
    EXPECT_FALSE(panel->hint()->isHidden());
    EXPECT_EQ(panel->hint()->text(), "в комнате пятеро — больше не влезет");
    // Invitations keep the order of picking, not slot order: slot 1 was preselected, and 0, 2 and
    // 3 followed.
    EXPECT_EQ(panel->invited(), (std::vector<int64_t> { 1, 0, 2, 3 }));
    // Unpicking hides the hint; a friend not offered is refused silently.
    EXPECT_TRUE(panel->toggle(0));
    EXPECT_TRUE(panel->hint()->isHidden());
    EXPECT_FALSE(panel->toggle(9));
    // Slot 0 was unpicked and slot 4 refused, so of slots 0 to 5 just 1, 2 and 3 may look
    // selected.
    for (const auto& chip : panel->guestChips())
        EXPECT_EQ(chip->isSelected(), chip->slot() != 0 && chip->slot() <= 3) << chip->slot();
    // A preselected friend who is not offered is ignored.
    panel->configure(guests(2), 7, std::nullopt);
    EXPECT_TRUE(panel->invited().empty());
    // The button's word follows the picks: with nobody invited it drops the part about calling
    // friends.
    EXPECT_EQ(panel->assembleButton()->word(), "собрать");
}

TEST_F(TogetherPickPanelTest, AddingIsLimitedByTheFreeSeats)
{
    panel->configureAdding(guests(4), 2);
    EXPECT_EQ(panel->assembleButton()->word(), "позвать");
    // In the adding mode a commit without picks reports nothing, since there would be nobody to
    // invite.
    panel->commit();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(panel->toggle(0));
    EXPECT_TRUE(panel->toggle(1));
    EXPECT_FALSE(panel->toggle(2));
    EXPECT_EQ(panel->hint()->text(), "свободных мест — 2");
    panel->commit();
    EXPECT_EQ(reports, (std::vector<std::string> { "more 0 1" }));
    // A negative seat count is clamped to zero, so the panel refuses the first pick and the hint
    // shows 0 rather than -3.
    panel->configureAdding(guests(1), -3);
    EXPECT_EQ(panel->seatsLeft(), 0);
    EXPECT_FALSE(panel->toggle(0));
    EXPECT_EQ(panel->hint()->text(), "свободных мест — 0");
}

TEST_F(TogetherPickPanelTest, CommitAssemblesWithTheTrimmedTopicAndTheDoor)
{
    panel->configure(guests(3), 2, TogetherActivity::study);
    // A topic made up of spaces trims down to nothing and is reported as missing, hence the dash
    // in the first report.
    panel->field()->setText("   ");
    panel->assembleButton()->onTap();
    panel->field()->setText("  курсач  ");
    // The door is opened between the two commits, so the first report ends in closed and the
    // second in open. The button and the field's action lead to the same report.
    panel->doorToggle()->onToggle(true);
    panel->field()->onAction();
    EXPECT_EQ(
        reports, (std::vector<std::string> { "assemble study — 2 closed", "assemble study курсач 2 open" }));
    // A long paste is cut to sixty characters in the field.
    std::string paste;
    for (int i = 0; i < 70; ++i)
        paste += "ж";
    panel->field()->setText(paste);
    // The handler is called by hand to stand for an edit by the user; both the stored topic and
    // the visible text must end up cut.
    panel->field()->onTextChange();
    EXPECT_EQ(panel->topic()->size(), std::string("ж").size() * 60);
    EXPECT_EQ(panel->field()->text().size(), std::string("ж").size() * 60);
    // Escape closes; configuring again closes the door and empties the topic.
    panel->field()->onCancel();
    EXPECT_EQ(reports.back(), "close");
    // The earlier onToggle call opened the door in the panel's state; this turns on the switch
    // itself. Configure then has both to reset, and they must agree afterwards.
    panel->doorToggle()->setOn(true, false);
    panel->configure(guests(3), std::nullopt, std::nullopt);
    EXPECT_FALSE(panel->doorOpen());
    EXPECT_FALSE(panel->doorToggle()->isOn());
    EXPECT_FALSE(panel->topic());
}

TEST_F(TogetherPickPanelTest, TheDoorSwitchMovesItsKnob)
{
    auto door = DoorToggle::create();
    EXPECT_EQ(door->frame().size, (kit::Size { 38, 22 }));
    EXPECT_EQ(door->knob()->frame().origin.x, 3);
    door->setOn(true, false);
    // The knob travels 16 points, from x = 3 to x = 19, and its frame holds the final position
    // right after the call.
    EXPECT_EQ(door->knob()->frame().origin.x, 19);
}

TEST_F(TogetherPickPanelTest, ClicksFindTheControlsWithTheirSlop)
{
    panel->configure(guests(2), std::nullopt, std::nullopt);
    const auto& close = panel->closeButton()->frame();
    // The probes in this test lie just outside a control's frame and must still find it. They
    // prove a minimum reach, here 3.5 points, and not where the reach ends.
    EXPECT_EQ(panel->interactiveView({ close.maxX() + 3.5, close.midY() }), panel->closeButton().get());
    const auto& box = panel->fieldBox()->frame();
    // A click near the box resolves to the text field inside it, not to the box, so that the field
    // can take the input.
    EXPECT_EQ(panel->interactiveView({ box.midX(), box.minY() - 2.5 }), panel->field().get());
    const auto& door = panel->doorToggle()->frame();
    EXPECT_EQ(panel->interactiveView({ door.maxX() + 5.5, door.midY() }), panel->doorToggle().get());
    const auto& chip = panel->guestChips()[0]->frame();
    EXPECT_EQ(panel->interactiveView({ chip.midX(), chip.minY() - 1.5 }), panel->guestChips()[0].get());
    const auto& preset = panel->presetButtons()[0]->frame();
    EXPECT_EQ(panel->interactiveView(preset.center()), panel->presetButtons()[0].get());
    // The corner belongs to the panel but to none of its controls, so the lookup yields null.
    EXPECT_EQ(panel->interactiveView({ 1, 1 }), nullptr);
    // In the adding mode the hidden field and door take no clicks.
    panel->configureAdding(guests(2), 2);
    EXPECT_NE(panel->interactiveView(box.center()), panel->field().get());
}

TEST_F(TogetherPickPanelTest, ShowsWithASpringAndHidesWithAFade)
{
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(panel->alpha(), 0);
    panel->show({ 10, 20 });
    EXPECT_TRUE(panel->isShown());
    // The alpha reads 1 right after show, without advancing time; the spring and the fade are
    // separate animations on the layer.
    EXPECT_EQ(panel->alpha(), 1);
    EXPECT_EQ(panel->frame().origin, (kit::Point { 10, 20 }));
    EXPECT_TRUE(panel->layer()->animation("reveal"));
    EXPECT_TRUE(panel->layer()->animation("fade"));
    // Showing a visible panel again moves it to the new origin.
    panel->show({ 30, 20 });
    EXPECT_EQ(panel->frame().origin, (kit::Point { 30, 20 }));
    panel->hide();
    // The shown flag drops as soon as hide is called and does not wait for the fade to finish.
    EXPECT_FALSE(panel->isShown());
}

} // namespace
