/*
 * Runs the status composer on a headless stage and checks its layout, its hit test and what it
 * reports. open() shows it with a stored status and a height cap and lets the opening settle; the
 * tests then tap chips and tabs, type into the field and close it. Picks and typed text go into a
 * draft, which is handed to onCommit once on closing, while onHidden follows when the fade has
 * ended. The lookup helpers return raw pointers to views the composer owns, so the tests look a
 * chip up again after a tap.
 */
#include "panels/NowComposerView.h"

#include "PanelStage.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/TextField.h"
#include "model/NowCatalog.h"
#include "panels/NowPresetChip.h"
#include "panels/NowTabButton.h"
#include "rig/CloseGlyphButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vidar::NowCatalog;
using vidar::NowComposerView;
using vidar::NowElementKind;
using vidar::NowPresetChip;
using vidar::NowTabButton;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;
using Status = std::optional<OwnerNowStatus>;

class NowComposerViewTest : public test::PanelStage {
protected:
    // composer and the counters are declared further down but have their initial values before
    // this body runs, so mount gets a real view and the callbacks have somewhere to write.
    NowComposerViewTest()
    {
        mount(composer, { 900, 1000 });
        composer->onCommit = [this](const Status& status) { commits.push_back(status); };
        composer->onHidden = [this] { ++hidden; };
        composer->onHeightChanged = [this] { ++heightChanges; };
    }

    // Running 0.6 s lets the opening settle, so the tests read final frames. With "working" set,
    // the default cap of 868 is large enough that the chips need no scrolling.
    void open(const Status& status, double cap = 868)
    {
        composer->show({ 20, 20 }, status, cap);
        run(0.6);
    }

    // Reads interactive() and not the subviews, because the chips sit in the scroll view's
    // document. The order is the one the composer lists them in, with "—" first in each column.
    std::vector<NowPresetChip*> chips() const
    {
        std::vector<NowPresetChip*> found;
        for (const auto& view : composer->interactive()) {
            if (auto* chip = dynamic_cast<NowPresetChip*>(view.get()))
                found.push_back(chip);
        }
        return found;
    }
    // The chips of the column that starts at x.
    std::vector<NowPresetChip*> column(int index) const
    {
        // Columns start at 14, 286 and 558: each is 256 wide with 16 between. A chip belongs to a
        // column by its left edge, so one too wide for the column still counts.
        const double x = 14 + 272 * index;
        std::vector<NowPresetChip*> found;
        for (auto* chip : chips()) {
            if (chip->frame().minX() >= x && chip->frame().minX() < x + 256)
                found.push_back(chip);
        }
        return found;
    }
    NowPresetChip* chip(int columnIndex, const std::string& text) const
    {
        for (auto* c : column(columnIndex)) {
            if (c->text() == text)
                return c;
        }
        // Records a failure without stopping the test; tap() then ends early on the null pointer.
        ADD_FAILURE() << "no chip \"" << text << "\" in column " << columnIndex;
        return nullptr;
    }
    NowPresetChip* presetChip(int columnIndex, NowElementKind axis, const std::string& key) const
    {
        auto preset = NowCatalog::preset(axis, key);
        EXPECT_TRUE(preset);
        // A chip shows emoji, a space and the label, or the label alone for a preset without
        // emoji, so the lookup has to build the same text.
        return chip(columnIndex, preset->emoji.empty() ? preset->label : preset->emoji + " " + preset->label);
    }
    // Looks through the subviews because interactive() leaves out the tabs of shown axes; this way
    // all five are found.
    std::vector<NowTabButton*> tabs() const
    {
        std::vector<NowTabButton*> found;
        for (const auto& view : composer->subviews()) {
            if (auto* tab = dynamic_cast<NowTabButton*>(view.get()))
                found.push_back(tab);
        }
        return found;
    }
    NowTabButton* tab(NowElementKind axis) const
    {
        for (auto* t : tabs()) {
            if (t->title() == axis.title())
                return t;
        }
        ADD_FAILURE() << "no tab " << axis.title();
        return nullptr;
    }
    // Taps a control the way the shelf routes a click: through the composer's hit test.
    void tap(kit::View* control)
    {
        ASSERT_TRUE(control);
        const kit::Point point = centreOf(*control);
        // A control that the hit test misses fails here, before the click, even if the click
        // itself would land.
        EXPECT_EQ(composer->interactiveView(composer->convertPointFromView(point, nullptr)), control);
        host->click(point);
        run(0.3);
    }

    std::shared_ptr<NowComposerView> composer = NowComposerView::create();
    std::vector<Status> commits;
    int hidden = 0;
    int heightChanges = 0;
};

TEST_F(NowComposerViewTest, OpeningWithoutAStatusOffersEveryAxisEmpty)
{
    open(std::nullopt);
    EXPECT_TRUE(composer->isShown());
    EXPECT_FALSE(composer->isHidden());
    EXPECT_EQ(composer->frame().width(), 828);
    EXPECT_EQ(composer->frame().origin, (kit::Point { 20, 20 }));
    // Each column starts with its "—", lit: nothing is set anywhere.
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        auto chips = column(index);
        ASSERT_FALSE(chips.empty());
        EXPECT_EQ(chips.front()->text(), "—");
        EXPECT_TRUE(chips.front()->isActive());
        EXPECT_EQ(std::ranges::count_if(chips, &NowPresetChip::isActive), 1);
    }
    ASSERT_EQ(tabs().size(), 5u);
    // Marked means that the axis has an element, active that the field edits it; without a status
    // the activity is active but unmarked.
    EXPECT_FALSE(tab(NowElementKind::activity)->isMarked());
    EXPECT_TRUE(tab(NowElementKind::activity)->isActive());
    EXPECT_EQ(composer->caption(), "выбери занятие — остальное по желанию");
    EXPECT_FALSE(composer->showsField());
}

TEST_F(NowComposerViewTest, ChipsStandInThreeColumnsWithTheAxisTabsAboveThem)
{
    open(OwnerNowStatus(OwnerNowElement("working")));
    // The shown axes' presets, each after its "—", flowing within 256 points from the column's start.
    const NowElementKind shown[]
        = { NowElementKind::activity, NowElementKind::availability, NowElementKind::mood };
    for (int index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        auto chips = column(index);
        const auto& presets = NowCatalog::presets(shown[index]);
        ASSERT_EQ(chips.size(), presets.size() + 1);
        const double left = 14 + 272 * index;
        for (size_t i = 0; i < chips.size(); ++i) {
            const kit::Rect frame = chips[i]->frame();
            EXPECT_EQ(frame.height(), 26);
            // A chip may pass the column's right edge only when it stands at the column's start,
            // where moving to another row would not help.
            EXPECT_TRUE(frame.maxX() <= left + 256 || frame.minX() == left) << chips[i]->text();
            if (i == 0)
                continue;
            const kit::Rect previous = chips[i - 1]->frame();
            // On the same row 5 points apart, or 31 points further down at the column's start.
            if (frame.minY() == previous.minY())
                EXPECT_DOUBLE_EQ(frame.minX(), previous.maxX() + 5);
            else {
                // 31 is the chip height of 26 plus a gap of 5. y grows downward among the chips,
                // unlike in the composer itself, whose close button is placed down from the full
                // height.
                EXPECT_DOUBLE_EQ(frame.minY(), previous.minY() + 31);
                EXPECT_DOUBLE_EQ(frame.minX(), left);
            }
        }
    }
    // Tabs by column: the activity alone; availability then intent; mood then place.
    std::vector<std::pair<std::string, double>> placed;
    for (auto* t : tabs())
        placed.emplace_back(t->title(), t->frame().minX());
    ASSERT_EQ(placed.size(), 5u);
    EXPECT_EQ(placed[0], (std::pair<std::string, double> { "чем занят", 14 }));
    EXPECT_EQ(placed[1], (std::pair<std::string, double> { "доступность", 286 }));
    EXPECT_EQ(placed[2].first, "хочу");
    EXPECT_DOUBLE_EQ(placed[2].second, tab(NowElementKind::availability)->frame().maxX() + 6);
    EXPECT_EQ(placed[3], (std::pair<std::string, double> { "настроение", 558 }));
    EXPECT_EQ(placed[4].first, "где");
    // Only the tabs of hidden axes can be tapped.
    std::vector<std::string> tappable;
    for (const auto& view : composer->interactive()) {
        if (auto* t = dynamic_cast<NowTabButton*>(view.get()))
            tappable.push_back(t->title());
    }
    EXPECT_EQ(tappable, (std::vector<std::string> { "хочу", "где" }));
    EXPECT_EQ(composer->closeButton()->frame().origin, (kit::Point { 792, composer->frame().height() - 34 }));
}

TEST_F(NowComposerViewTest, TheIntentAndPlaceTabsSwitchTheirColumnsButNotTheField)
{
    open(OwnerNowStatus(OwnerNowElement("working")));
    tap(tab(NowElementKind::intent));
    EXPECT_EQ(column(1).size(), NowCatalog::presets(NowElementKind::intent).size() + 1);
    tap(tab(NowElementKind::place));
    EXPECT_EQ(column(2).size(), NowCatalog::presets(NowElementKind::place).size() + 1);
    EXPECT_EQ(composer->editing(), NowElementKind::activity);
    EXPECT_TRUE(tab(NowElementKind::activity)->isActive());
    EXPECT_EQ(composer->caption(), "свой текст вместо «Working»");
    // Now availability and mood are the tappable tabs.
    auto at = [&](NowTabButton* t) {
        return composer->interactiveView(composer->convertPointFromView(centreOf(*t), nullptr));
    };
    EXPECT_EQ(at(tab(NowElementKind::availability)), tab(NowElementKind::availability));
    EXPECT_EQ(at(tab(NowElementKind::mood)), tab(NowElementKind::mood));
    EXPECT_EQ(at(tab(NowElementKind::intent)), nullptr);
}

TEST_F(NowComposerViewTest, AMoodWaitsForAnActivityThenTakesTheField)
{
    open(std::nullopt);
    // The chip is a working control and takes the tap, but the draft refuses a mood while it has
    // no activity.
    tap(presetChip(2, NowElementKind::mood, "inspired"));
    EXPECT_FALSE(composer->draft());
    EXPECT_FALSE(composer->showsField());

    tap(presetChip(0, NowElementKind::activity, "working"));
    EXPECT_EQ(composer->draft(), OwnerNowStatus(OwnerNowElement("working")));
    EXPECT_TRUE(tab(NowElementKind::activity)->isMarked());
    EXPECT_TRUE(composer->showsField());

    tap(presetChip(2, NowElementKind::mood, "inspired"));
    EXPECT_EQ(composer->draft()->mood, OwnerNowElement("inspired"));
    EXPECT_EQ(composer->editing(), NowElementKind::mood);
    EXPECT_TRUE(tab(NowElementKind::mood)->isActive());
    EXPECT_TRUE(tab(NowElementKind::mood)->isMarked());
    EXPECT_FALSE(tab(NowElementKind::availability)->isMarked());
    EXPECT_EQ(composer->caption(), "свой текст вместо «Inspired»");
    EXPECT_TRUE(presetChip(2, NowElementKind::mood, "inspired")->isActive());
    EXPECT_FALSE(column(2).front()->isActive());
}

TEST_F(NowComposerViewTest, TypedTextGoesToTheAxisItWasTypedForBeforeAnotherIsPicked)
{
    open(OwnerNowStatus(OwnerNowElement("working")));
    click(*composer->field());
    host->typeText("  пишу отчёт ");
    // The field is still being edited here. Its text has to be stored before the pick moves the
    // field to the mood; the other way round "пишу отчёт" would land on "calm".
    tap(presetChip(2, NowElementKind::mood, "calm"));
    EXPECT_EQ(composer->draft()->activity, OwnerNowElement("working", "пишу отчёт"));
    // The field now edits the mood and shows its (empty) text.
    EXPECT_EQ(composer->field()->text(), "");
    click(*composer->field());
    host->typeText("спокойно");
    host->pressKey(kit::Key::enter);
    run(0.3);
    EXPECT_EQ(composer->draft()->mood, OwnerNowElement("calm", "спокойно"));
    EXPECT_FALSE(composer->field()->isEditing());
    // The active preset keeps its text and takes the field back.
    tap(presetChip(0, NowElementKind::activity, "working"));
    EXPECT_EQ(composer->editing(), NowElementKind::activity);
    EXPECT_EQ(composer->field()->text(), "пишу отчёт");
    EXPECT_EQ(composer->draft()->activity, OwnerNowElement("working", "пишу отчёт"));
}

TEST_F(NowComposerViewTest, TheDashClearsItsAxis)
{
    open(OwnerNowStatus(OwnerNowElement("working"), OwnerNowElement("available"), OwnerNowElement("calm")));
    // The mood is already "calm", so this tap only moves the field to it and sets up the return
    // checked next.
    tap(presetChip(2, NowElementKind::mood, "calm"));
    ASSERT_EQ(composer->editing(), NowElementKind::mood);
    // The edited mood: the field returns to the activity.
    tap(column(2).front());
    EXPECT_FALSE(composer->draft()->mood);
    EXPECT_EQ(composer->editing(), NowElementKind::activity);
    EXPECT_EQ(composer->caption(), "свой текст вместо «Working»");
    EXPECT_TRUE(column(2).front()->isActive());
    // The activity's "—" clears everything; closing then reports no status.
    tap(column(0).front());
    EXPECT_FALSE(composer->draft());
    EXPECT_FALSE(composer->showsField());
    composer->hide();
    // The list holds one entry that has no value: clearing is reported as a commit of no status,
    // not as silence.
    EXPECT_EQ(commits, (std::vector<Status> { std::nullopt }));
}

TEST_F(NowComposerViewTest, EveryWayOfClosingCommitsOnce)
{
    const Status stored = OwnerNowStatus(OwnerNowElement("gaming"));
    enum class Way {
        closeButton,
        escape,
        shelf,
    };
    const std::pair<const char*, Way> cases[] = {
        { "close button", Way::closeButton },
        { "escape in the field", Way::escape },
        { "the shelf's hide", Way::shelf },
    };
    for (const auto& [name, way] : cases) {
        SCOPED_TRACE(name);
        // The composer is the same one in each round, so the records of the round before are
        // dropped.
        commits.clear();
        hidden = 0;
        open(stored);
        switch (way) {
        case Way::closeButton:
            click(*composer->closeButton());
            break;
        case Way::escape:
            click(*composer->field());
            host->pressKey(kit::Key::escape);
            break;
        case Way::shelf:
            composer->hide();
            break;
        }
        EXPECT_FALSE(composer->isShown());
        // Closing again, however, reports nothing more.
        composer->hide();
        EXPECT_EQ(commits, (std::vector<Status> { stored }));
        // The fade has not run yet: isShown is already false, but onHidden waits for the end of
        // the fade, and the second hide must not bring it forward.
        EXPECT_EQ(hidden, 0);
        run(0.3);
        EXPECT_EQ(hidden, 1);
        EXPECT_TRUE(composer->isHidden());
        EXPECT_EQ(composer->alpha(), 0);
    }
}

TEST_F(NowComposerViewTest, TextTypedBeforeClosingIsCommitted)
{
    open(OwnerNowStatus(OwnerNowElement("working", "старое")));
    click(*composer->field());
    // Selected so that the typing replaces "старое"; otherwise the 70 letters would be added to
    // it.
    composer->field()->selectAll();
    host->typeText(std::string(70, 'a'));
    composer->hide();
    ASSERT_EQ(commits.size(), 1u);
    // hide() takes over text that Enter never confirmed, with the usual cut: 70 typed, 60 stored.
    EXPECT_EQ(commits[0], OwnerNowStatus(OwnerNowElement("working", std::string(60, 'a'))));
    EXPECT_FALSE(composer->field()->isEditing());
}

TEST_F(NowComposerViewTest, OpeningAgainWhileItFadesKeepsItOpen)
{
    open(std::nullopt);
    composer->hide();
    // 0.05 s leaves the fade under way; the closing test above finds it finished after 0.3 s.
    run(0.05);
    composer->show({ 30, 30 }, OwnerNowStatus(OwnerNowElement("eating")), 868);
    run(0.5);
    // The end of the interrupted fade must not be reported, or an owner would take the reopened
    // composer for a hidden one.
    EXPECT_EQ(hidden, 0);
    EXPECT_TRUE(composer->isShown());
    EXPECT_FALSE(composer->isHidden());
    EXPECT_EQ(composer->alpha(), 1);
    // The new opening commits once of its own.
    composer->hide();
    EXPECT_EQ(commits, (std::vector<Status> { std::nullopt, OwnerNowStatus(OwnerNowElement("eating")) }));
}

TEST_F(NowComposerViewTest, TheHeightFollowsTheChipsWithinTheCap)
{
    open(OwnerNowStatus(OwnerNowElement("working")), 868);
    // The height of everything outside the chip area, taken as a difference so that the test does
    // not depend on its exact value.
    const double header = composer->frame().height() - composer->scroll()->frame().height();
    auto* document = composer->scroll()->documentView();
    ASSERT_TRUE(document);
    const double chips = document->frame().height();
    // A large cap never makes the chip area taller than the chips.
    EXPECT_DOUBLE_EQ(composer->scroll()->frame().height(), chips);
    EXPECT_FALSE(composer->scroll()->canScroll());

    // A small cap still leaves 62 points, and the chips scroll.
    composer->hide();
    run(0.3);
    // Zeroed after the hide, so the count below covers the second opening alone: one change, from
    // the tall layout to the low one.
    heightChanges = 0;
    open(OwnerNowStatus(OwnerNowElement("working")), 100);
    EXPECT_EQ(composer->scroll()->frame().height(), 62);
    EXPECT_DOUBLE_EQ(composer->frame().height(), header + 62);
    EXPECT_TRUE(composer->scroll()->canScroll());
    EXPECT_EQ(heightChanges, 1);

    // The same layout without the field is 28 points lower.
    const double withField = composer->frame().height();
    tap(column(0).front());
    // Tapping the activity's "—" leaves no status, so the field goes and the composer gives up its
    // 28 points; that is reported as a second change of height.
    EXPECT_DOUBLE_EQ(composer->frame().height(), withField - 28);
    EXPECT_EQ(heightChanges, 2);
}

TEST_F(NowComposerViewTest, TheHitTestFindsControlsAndLetsThePointerThroughOutside)
{
    // A cap of 200 leaves more chips than fit, which the scrolling further down needs.
    open(OwnerNowStatus(OwnerNowElement("working")), 200);
    auto local = [&](kit::Point p) { return composer->convertPointFromView(p, nullptr); };
    EXPECT_EQ(
        composer->interactiveView(local(centreOf(*composer->closeButton()))), composer->closeButton().get());
    // A hit on the box is answered with the text field inside it, the view that can be edited.
    EXPECT_EQ(composer->interactiveView(local(centreOf(*composer->fieldBox()))), composer->field().get());
    auto* first = column(0).front();
    EXPECT_EQ(composer->interactiveView(local(centreOf(*first))), first);
    // Chips scrolled under the header take nothing there: the header itself is no control.
    host->scrollWheel(centreOf(*composer->scroll()), -3);
    run(0.1);
    // Proves that the wheel really moved the chips; without a scroll the header check would say
    // nothing.
    ASSERT_GT(composer->scroll()->documentVisibleRect().minY(), 0);
    const kit::Point header { 400, composer->frame().height() - 10 };
    EXPECT_EQ(composer->interactiveView(header), nullptr);
    // Between chips the chip area takes the pointer, so that it can be scrolled.
    const kit::Rect area = composer->scroll()->frame();
    // The point is 3 points in from the right edge, where no chip stands, so the scroll view
    // answers in place of nullptr.
    EXPECT_EQ(composer->interactiveView({ area.maxX() - 3, area.midY() }), composer->scroll().get());
}

} // namespace
