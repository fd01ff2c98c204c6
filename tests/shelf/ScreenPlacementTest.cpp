/*
 * Checks where the shelf window lands on a display, under which key its frame is remembered and
 * when a remembered frame is used again. The fixture joins a headless screen list, headless
 * defaults and a shelf of size 5, and drives them through one ScreenPlacement. Frames are stored
 * as text, keyed by the UUID of the window's display. The window is wider than its card row by 78
 * points on each side, so a correct origin may be negative. A save writes nothing unless the
 * panel's screen has a UUID, so tests that expect stored text call setScreen first.
 */
#include "shelf/ScreenPlacement.h"

#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessScreens.h"
#include "kit/headless/HeadlessUserDefaults.h"
#include "shelf/ShelfPanel.h"

#include <gtest/gtest.h>

namespace vidar {
namespace {

using Preset = ScreenPlacement::Preset;

// The UUID is optional because it makes the storage key; without one a display can be neither
// saved to nor restored from.
kit::Screen screen(
    std::string name, const kit::Rect& frame, const kit::Rect& visible, std::optional<std::string> uuid)
{
    return {
        .name = std::move(name), .frame = frame, .visibleFrame = visible, .displayUUID = std::move(uuid)
    };
}

// The visible area ends at 875 of 900, so the top 25 points belong to the frame without counting
// as visible. Tests use that gap to tell the two rectangles apart.
const kit::Screen kMain
    = screen("A", { 0, 0, 1440, 900 }, { 0, 0, 1440, 875 }, "AAAAAAAA-0000-0000-0000-000000000001");
// Stands directly to the right of the first display and loses its lowest 40 points.
const kit::Screen kSecond
    = screen("B", { 1440, 0, 1920, 1080 }, { 1440, 40, 1920, 1040 }, "BBBBBBBB-0000-0000-0000-000000000002");
const std::string kMainKey = "shelf.frame.AAAAAAAA-0000-0000-0000-000000000001";
const std::string kSecondKey = "shelf.frame.BBBBBBBB-0000-0000-0000-000000000002";

class ScreenPlacementTest : public ::testing::Test {
protected:
    ScreenPlacementTest()
    {
        // The factory hands out a HeadlessPanel, which is what makes the static_cast in panel()
        // valid.
        shelf = ShelfPanel::create(
            5, [](const kit::Rect& frame) { return std::make_unique<kit::HeadlessPanel>(frame); }, &screens);
    }

    kit::HeadlessPanel& panel() { return static_cast<kit::HeadlessPanel&>(shelf->panel()); }
    kit::Point origin() const { return shelf->window().frame().origin; }

    // placement is built from the screen list and the defaults, and members are initialised in
    // declaration order, so those two must stay above it. shelf comes last and is destroyed before
    // the screen list whose address it was given.
    kit::HeadlessScreens screens { { kMain, kSecond } };
    kit::HeadlessUserDefaults defaults;
    ScreenPlacement placement { defaults, screens };
    std::unique_ptr<ShelfPanel> shelf;
};

TEST(ScreenPlacementPresets, RawValuesTitlesAndOrder)
{
    const std::pair<Preset, const char*> expected[] = {
        { Preset::bottomCenter, "Снизу по центру" },
        { Preset::bottomLeft, "Снизу слева" },
        { Preset::bottomRight, "Снизу справа" },
        { Preset::topLeft, "Сверху слева" },
        { Preset::topRight, "Сверху справа" },
    };
    // The bound comes from allPresets, so expected needs a row for each preset, in the same order.
    for (size_t i = 0; i < ScreenPlacement::allPresets.size(); ++i) {
        auto preset = ScreenPlacement::allPresets[i];
        EXPECT_EQ(preset, expected[i].first);
        EXPECT_EQ(ScreenPlacement::titleRU(preset), expected[i].second);
        EXPECT_EQ(ScreenPlacement::preset(ScreenPlacement::rawValue(preset)), preset);
    }
    EXPECT_EQ(ScreenPlacement::rawValue(Preset::topRight), "topRight");
    // Lookup is exact: other letter case or an empty string gives no preset rather than a default
    // one.
    EXPECT_EQ(ScreenPlacement::preset("TopRight"), std::nullopt);
    EXPECT_EQ(ScreenPlacement::preset(""), std::nullopt);
}

TEST(ScreenPlacementStrings, RectStringRoundTripsAndRejectsOtherText)
{
    // Whole numbers are written without a decimal part, while a fraction keeps its digits.
    EXPECT_EQ(ScreenPlacement::rectString({ 224, 16, 992, 420 }), "{{224, 16}, {992, 420}}");
    EXPECT_EQ(ScreenPlacement::rectString({ -62.5, 464, 992, 420 }), "{{-62.5, 464}, {992, 420}}");
    EXPECT_EQ(ScreenPlacement::rect("{{-62.5, 464}, {992, 420}}"), kit::Rect(-62.5, 464, 992, 420));
    // Spaces are optional when reading, though rectString writes them.
    EXPECT_EQ(ScreenPlacement::rect("{{1,2},{3,4}}"), kit::Rect(1, 2, 3, 4));
    for (const char* bad : { "", "garbage", "{{1, 2}, {3}}", "{{1, 2}, {3, 4}} trailing",
             "{{nan, 2}, {3, 4}}", "{1, 2, 3, 4}" }) {
        SCOPED_TRACE(bad);
        // Refused text yields the zero rectangle, not an empty optional.
        EXPECT_EQ(ScreenPlacement::rect(bad), kit::Rect());
    }
}

TEST_F(ScreenPlacementTest, FirstLaunchCentresTheRowAtTheBottomOfTheMainScreenAndSavesIt)
{
    // The fallback position is saved under the UUID of the panel's screen; without this call
    // nothing would be stored for the last check.
    panel().setScreen(kMain);
    placement.restore(*shelf);
    // The 836-point row is centred on the visible area and stands 158 points above its bottom.
    EXPECT_EQ(origin(), (kit::Point { 720 - 78 - 418, 16 }));
    EXPECT_EQ(origin().x + 78 + 836 / 2, 720);
    EXPECT_EQ(defaults.string(kMainKey), "{{224, 16}, {992, 420}}");
}

TEST_F(ScreenPlacementTest, EachPresetKeepsTheRowSixteenPointsInside)
{
    // Frame and visible area are the same here, so the expected numbers carry no menu bar offset.
    // The screen is not in the fixture's list; apply takes it as an argument.
    const kit::Screen flat = screen("F", { 0, 0, 1440, 900 }, { 0, 0, 1440, 900 }, "F");
    struct Case {
        Preset preset;
        kit::Point origin;
    };
    // The sideways gap is measured to the cards, the vertical one to the window. Left: -62 + 78 =
    // 16. Right: 510 + 78 + 836 = 1424, 16 short of 1440. Top: 464 + 420 = 884, 16 short of 900.
    const Case cases[] = {
        { Preset::bottomCenter, { 720 - 78 - 418, 16 } },
        { Preset::bottomLeft, { 16 - 78, 16 } },
        { Preset::bottomRight, { 1440 - 16 - 78 - 836, 16 } },
        { Preset::topLeft, { -62, 464 } },
        { Preset::topRight, { 1440 - 16 - 78 - 836, 464 } },
    };
    panel().setScreen(flat);
    for (const auto& c : cases) {
        SCOPED_TRACE(ScreenPlacement::rawValue(c.preset));
        placement.apply(c.preset, *shelf, flat);
        EXPECT_EQ(origin(), c.origin);
        EXPECT_EQ(defaults.string("shelf.frame.F"), ScreenPlacement::rectString({ c.origin, { 992, 420 } }));
    }
    // Without a screen the main one is used.
    panel().setScreen(kMain);
    placement.apply(Preset::topLeft, *shelf, std::nullopt);
    // The visible top at 875 counts, not the frame's 900, so y is 439 instead of 464.
    EXPECT_EQ(origin(), (kit::Point { -62, 875 - 420 - 16 }));
}

TEST_F(ScreenPlacementTest, RestoreSkipsEntriesOffTheVisibleFrameAndDisplaysWithoutAName)
{
    // Wholly inside the main screen's menu bar strip: not on that display.
    defaults.setString(kMainKey, "{{100, 880}, {992, 20}}");
    defaults.setString(kSecondKey, "{{1600, 300}, {992, 420}}");
    placement.restore(*shelf);
    EXPECT_EQ(origin(), (kit::Point { 1600, 300 }));

    // A display without a UUID is passed over even when something could match it.
    screens.setScreens({ screen("A", kMain.frame, kMain.visibleFrame, std::nullopt), kSecond });
    // One point of overlap with the visible area is enough for an entry to count.
    defaults.setString(kSecondKey, "{{1700, 200}, {1, 1}}");
    placement.restore(*shelf);
    EXPECT_EQ(origin(), (kit::Point { 1700, 200 }));
}

TEST_F(ScreenPlacementTest, RestoreFallsBackToTheBottomCentreOfTheMainScreen)
{
    // Both displays have an entry, yet neither is usable: one does not parse and the other
    // overlaps no visible area.
    defaults.setString(kMainKey, "not a rectangle");
    defaults.setString(kSecondKey, "{{-5000, -5000}, {100, 100}}");
    panel().setScreen(kMain);
    placement.restore(*shelf);
    EXPECT_EQ(origin(), (kit::Point { 224, 16 }));
    EXPECT_EQ(defaults.string(kMainKey), "{{224, 16}, {992, 420}}");
}

TEST_F(ScreenPlacementTest, RestorePullsBackOnlyAsFarAsTheClampNeeds)
{
    // Hanging over the top: the card row ends at the screen's top edge, the top slack stays off it.
    defaults.setString(kMainKey, "{{300, 800}, {992, 420}}");
    placement.restore(*shelf);
    // 646 + 254 = 900: the clamp works against the full frame, not against the visible top at 875.
    EXPECT_EQ(origin(), (kit::Point { 300, 900 - 420 + 166 }));
    // The stored size is not used; the window keeps its own.
    defaults.setString(kMainKey, "{{300, 100}, {10, 10}}");
    placement.restore(*shelf);
    EXPECT_EQ(shelf->window().frame(), kit::Rect(300, 100, 992, 420));
}

TEST_F(ScreenPlacementTest, AGrownWindowStoresAndRestoresTheUngrownOrigin)
{
    panel().setScreen(kMain);
    // Grown 34 points down: the window stands 34 lower than the ungrown one would.
    shelf->window().setFrame({ 300, 66, 992, 454 });
    placement.save(*shelf, 34);
    // save adds the growth to y, 66 + 34 = 100, and restore takes it off again. The height is
    // stored as it stands.
    EXPECT_EQ(defaults.string(kMainKey), "{{300, 100}, {992, 454}}");
    placement.restore(*shelf, 34);
    EXPECT_EQ(origin(), (kit::Point { 300, 66 }));
    // Choosing a preset while grown remembers the ungrown origin as well.
    placement.apply(Preset::bottomLeft, *shelf, kMain, 34);
    // The window itself goes to y 16, and the growth is added for the entry: 16 + 34 = 50.
    EXPECT_EQ(defaults.string(kMainKey), "{{-62, 50}, {992, 454}}");
}

TEST_F(ScreenPlacementTest, SaveNeedsANamedScreen)
{
    // The panel has no screen yet, so there is no key to write under.
    placement.save(*shelf, 0);
    panel().setScreen(screen("X", kMain.frame, kMain.visibleFrame, std::nullopt));
    placement.save(*shelf, 0);
    EXPECT_TRUE(defaults.values().empty());
}

TEST_F(ScreenPlacementTest, ValidationRestoresOnlyAWindowThatMeetsNoDisplay)
{
    // The entry differs from the window's place, so an unwanted restore in the first step would
    // show as a jump to 1600, 300.
    defaults.setString(kSecondKey, "{{1600, 300}, {992, 420}}");
    panel().setScreen(kMain);
    shelf->window().setFrameOrigin({ 100, 100 });
    placement.validateAfterScreenChange(*shelf);
    EXPECT_EQ(origin(), (kit::Point { 100, 100 }));

    // Moved off every display's visible area.
    shelf->window().setFrameOrigin({ -3000, 100 });
    placement.validateAfterScreenChange(*shelf);
    EXPECT_EQ(origin(), (kit::Point { 1600, 300 }));

    // No screen at all for the window.
    panel().setScreen(std::nullopt);
    // The place that was left alone above. It still overlaps the first display, so the missing
    // screen alone causes the restore.
    shelf->window().setFrameOrigin({ 100, 100 });
    placement.validateAfterScreenChange(*shelf);
    EXPECT_EQ(origin(), (kit::Point { 1600, 300 }));
}

} // namespace
} // namespace vidar
