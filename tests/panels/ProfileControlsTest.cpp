/*
 * Drives the profile's buttons, status chip and scrim with mouse events in a headless window, then
 * reads back callbacks, layer properties and pixels. The first fixture puts one control on a
 * plate, since a press can shrink either the control's layer or the plate's, and the second lays a
 * scrim over a card to see which of them gets a click. Both mount their views before taking the
 * keyboard from the panel, because mounting creates the window anew. Presses and releases are sent
 * separately where the place of the release decides the outcome.
 */
#include "PanelStage.h"
#include "cards/CardView.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/TextLayout.h"
#include "kit/headless/HeadlessPanel.h"
#include "panels/ActionButton.h"
#include "panels/CloseButton.h"
#include "panels/PlateButton.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileStatusChip.h"

#include <cmath>
#include <functional>
#include <numeric>

namespace {

using namespace vidar;

class ProfileControlsTest : public test::PanelStage {
protected:
    // A control at (100, 100) on a plate; the window has lost the keyboard, as it always has on the shelf.
    template <typename Control> void mountOnPlate(const std::shared_ptr<Control>& control)
    {
        // Each call makes a new plate and a new window, so one test can go through several
        // controls without carrying over a pressed state.
        plate = kit::View::create({ 50, 50, 300, 200 });
        control->setFrameOrigin({ 50, 50 });
        plate->addSubview(control);
        mount(plate, { 500, 400 });
        // Has to follow mount, which replaces the host and with it the panel.
        host->panel().resignKey();
    }

    // Presses the control's centre and releases `outside` points beyond its right edge.
    void pressAndRelease(const kit::View& control, double outside)
    {
        // Taken before the press, so the release is measured from the resting frame and not from a
        // shrunken one.
        const kit::Rect frame = control.convertRectToView(control.bounds(), nullptr);
        host->mouseDown(frame.center());
        // The 0.01 keeps the release just inside the stated distance. For a button 80 wide at x =
        // 100 with a tolerance of 4, the two releases land at 183.99 and 184.99, on either side of
        // the limit at 184.
        host->mouseUp({ frame.maxX() + outside - 0.01, frame.midY() });
    }

    std::shared_ptr<kit::View> plate;
};

TEST_F(ProfileControlsTest, ReleasesCountWithinEachControlsTolerance)
{
    struct Case {
        std::string control;
        // Takes the callback and returns a plain view, since each control sets its callback on its
        // own class before the type is dropped.
        std::function<std::shared_ptr<kit::View>(std::function<void()>)> make;
        double tolerance;
    };
    const Case cases[] = {
        { "action button",
            [](std::function<void()> tap) {
                auto button = ActionButton::create("реакции", 80, false);
                button->onTap = std::move(tap);
                return button;
            },
            4 },
        { "close button",
            [](std::function<void()> tap) {
                auto button = CloseButton::create();
                button->onTap = std::move(tap);
                return button;
            },
            5 },
        { "status chip",
            [](std::function<void()> tap) {
                auto chip = ProfileStatusChip::create("не беспокоить", false);
                chip->onTap = std::move(tap);
                return chip;
            },
            3 },
        { "plate button",
            [](std::function<void()> tap) {
                auto button = PlateButton::create({ 0, 0, 120, 40 });
                button->onTap = std::move(tap);
                return button;
            },
            4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        int taps = 0;
        auto control = c.make([&taps] { ++taps; });
        mountOnPlate(control);
        pressAndRelease(*control, c.tolerance);
        EXPECT_EQ(taps, 1) << "a release just inside the tolerance is a click";
        pressAndRelease(*control, c.tolerance + 1);
        // The count is still 1 from the first release; a second tap would make it 2.
        EXPECT_EQ(taps, 1) << "one point further only restores the look";
        // Both layers are checked after the cancelled press, because which of them was shrunk
        // depends on the control.
        EXPECT_EQ(control->layer()->affineTransform(), kit::AffineTransform());
        EXPECT_EQ(plate->layer()->affineTransform(), kit::AffineTransform());
    }
}

TEST_F(ProfileControlsTest, PressedLooks)
{
    struct Case {
        std::string control;
        std::shared_ptr<kit::View> view;
        // Which layer shrinks: the control's own or its plate's.
        bool shrinksPlate;
        // A scale of 1 stands for a control that does not shrink. It equals the identity
        // transform, so the chip goes through the same check as the others.
        double scale;
    };
    const Case cases[] = {
        { "action button", ActionButton::create("вместе", 60, false), false, 0.95 },
        { "close button", CloseButton::create(), false, 0.9 },
        { "plate button", PlateButton::create({ 0, 0, 200, 60 }), true, 0.98 },
        { "status chip", ProfileStatusChip::create("не беспокоить", true), false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        mountOnPlate(c.view);
        const kit::Rect frame = c.view->convertRectToView(c.view->bounds(), nullptr);
        host->mouseDown(frame.center());
        // The layer that must not move is checked as well, so a control that shrank both itself
        // and its plate would fail.
        const auto& shrunk = c.shrinksPlate ? *plate->layer() : *c.view->layer();
        const auto& still = c.shrinksPlate ? *c.view->layer() : *plate->layer();
        EXPECT_EQ(shrunk.affineTransform(), kit::AffineTransform::makeScale(c.scale, c.scale));
        EXPECT_EQ(still.affineTransform(), kit::AffineTransform());
        host->mouseUp(frame.center());
        EXPECT_EQ(shrunk.affineTransform(), kit::AffineTransform());
    }
}

TEST_F(ProfileControlsTest, SharedWidthsFillTheRowExactlyOrKeepTheirNaturalWidths)
{
    // Must match the font the button uses for a normal title, 12 points medium; subdued titles are
    // measured at 11 further down. With another font the natural widths computed here would be
    // off.
    kit::TextStyle style;
    style.font = kit::Font::rounded(12, kit::FontWeight::medium);
    const std::vector<std::string> titles { "реакции", "сообщение", "вместе" };
    const auto widths = ActionButton::share(titles, 232, 8, false);
    ASSERT_EQ(widths.size(), 3u);
    // Three buttons have two gaps between them, so the widths themselves add up to 232 - 16 = 216.
    EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0) + 2 * 8, 232, 1e-9);
    // Each gets the same share of what is left over its natural width.
    std::vector<double> spare;
    // A natural width is the text's width rounded up plus 16 points of padding. What remains is
    // the extra each button was given.
    for (size_t i = 0; i < titles.size(); ++i)
        spare.push_back(widths[i] - (std::ceil(kit::measureText(titles[i], style).width) + 16));
    // Makes sure there was space to share, otherwise three equal zeros would satisfy the checks
    // below.
    EXPECT_GT(spare[0], 0);
    EXPECT_NEAR(spare[0], spare[1], 1e-9);
    EXPECT_NEAR(spare[1], spare[2], 1e-9);

    // Too long for the row: natural widths, wider than the total.
    const std::vector<std::string> long_ { "очень длинное название", "ещё одно длинное название" };
    const auto natural = ActionButton::share(long_, 232, 8, true);
    style.font = kit::Font::rounded(11, kit::FontWeight::medium);
    // Exact comparison, as nothing is divided here: the natural widths come back unchanged and the
    // row is allowed to overflow.
    for (size_t i = 0; i < long_.size(); ++i)
        EXPECT_EQ(natural[i], std::ceil(kit::measureText(long_[i], style).width) + 16);
    EXPECT_GT(natural[0] + natural[1] + 8, 232);

    // A single button has no gap to subtract and takes the whole row; an empty list gives an empty
    // result.
    EXPECT_EQ(ActionButton::share({ "удалить" }, 232, 8, true), std::vector<double> { 232 });
    EXPECT_TRUE(ActionButton::share({}, 232, 8, false).empty());
}

TEST_F(ProfileControlsTest, ButtonsAndChipsLook)
{
    auto normal = ActionButton::create("сообщение", 80, false);
    auto subdued = ActionButton::create("заблокировать навсегда и больше не показывать", 70, true);
    EXPECT_EQ(normal->frame().size, (kit::Size { 80, 30 }));
    EXPECT_EQ(normal->layer()->backgroundColor(), kit::Color::white(0.09));
    EXPECT_EQ(subdued->layer()->backgroundColor(), kit::Color::white(0.045));
    EXPECT_EQ(normal->layer()->cornerRadius(), 12);
    // A title too long for its button is cut, 6 points inside either edge.
    const auto& label = *std::dynamic_pointer_cast<kit::Label>(subdued->subviews().at(0));
    // The label has a fixed width of 58 whatever the title's length, so a long title cannot push
    // past the button's edges.
    EXPECT_EQ(label.frame().width(), 70 - 12);
    EXPECT_EQ(label.frame().minX(), 6);
    EXPECT_EQ(label.textColor(), kit::Color::white(0.5));
    EXPECT_EQ(label.font(), kit::Font::rounded(11, kit::FontWeight::medium));
    // Needed because the window does not hold the keyboard: the first click has to act on the
    // button and not merely activate the window.
    EXPECT_TRUE(normal->acceptsFirstMouse({}));

    auto on = ProfileStatusChip::create("не беспокоить", true);
    auto off = ProfileStatusChip::create("не беспокоить", false);
    // The static width must agree with the frame of a real chip, so that a layout can reserve
    // space before the chip exists.
    EXPECT_EQ(on->frame().size, (kit::Size { ProfileStatusChip::width("не беспокоить"), 22 }));
    EXPECT_LT(ProfileStatusChip::width("тихо"), ProfileStatusChip::width("не беспокоить"));
    EXPECT_EQ(on->layer()->backgroundColor(), kit::Color::fromRGB255(255, 179, 122, 0.18));
    EXPECT_EQ(off->layer()->backgroundColor(), kit::Color::white(0.08));
    const auto& word = *std::dynamic_pointer_cast<kit::Label>(on->subviews().at(0));
    EXPECT_EQ(word.textColor(), kit::Color::fromRGB255(255, 196, 154));
    EXPECT_EQ(word.frame().minX(), 9);
    // 9 points of padding on the left and 9 on the right of the word.
    EXPECT_EQ(on->frame().width(), word.frame().width() + 18);

    // The chip reports its tap and keeps its state: its owner rebuilds it.
    int taps = 0;
    off->onTap = [&taps] { ++taps; };
    mountOnPlate(off);
    click(*off);
    EXPECT_EQ(taps, 1);
    // The tap was counted, yet neither the flag nor the colour below has changed.
    EXPECT_FALSE(off->isActive());
    EXPECT_EQ(off->layer()->backgroundColor(), kit::Color::white(0.08));
}

// A card under the scrim, the scrim over the whole window.
class ProfileScrimTest : public test::PanelStage {
protected:
    // The scrim is added after the card and so lies above it. Both are children of a root that
    // fills the window, which lets a card's frame be used directly as a hole and as a click
    // position.
    void SetUp() override
    {
        auto root = kit::View::create({ 0, 0, 600, 400 });
        card = CardView::create(0);
        card->setFrameOrigin({ 200, 120 });
        card->onTap = [this] { ++cardTaps; };
        root->addSubview(card);
        scrim = ProfileScrim::create({ 0, 0, 600, 400 });
        scrim->layer()->setBackgroundColor(kit::Color::black(0.45));
        scrim->onClick = [this] { ++scrimClicks; };
        root->addSubview(scrim);
        mount(root, { 600, 400 });
        host->panel().resignKey();
    }

    std::shared_ptr<CardView> card;
    std::shared_ptr<ProfileScrim> scrim;
    int cardTaps { 0 };
    int scrimClicks { 0 };
};

TEST_F(ProfileScrimTest, WithoutAHoleTheScrimTakesEveryClick)
{
    host->click(card->frame().center());
    host->click({ 20, 20 });
    EXPECT_EQ(scrimClicks, 2);
    EXPECT_EQ(cardTaps, 0);
    // No mask exists until a hole is set, so the plain scrim is drawn without one.
    EXPECT_EQ(scrim->layer()->mask(), nullptr);
}

TEST_F(ProfileScrimTest, AClickInTheHoleReachesTheCardBelow)
{
    scrim->setHole(card->frame(), 24);
    EXPECT_EQ(scrim->holeForTest(), card->frame());
    host->click(card->frame().center());
    EXPECT_EQ(cardTaps, 1);
    EXPECT_EQ(scrimClicks, 0);
    // Also in the hole's rounded-off corner, which the mask still dims.
    host->click({ card->frame().minX() + 1, card->frame().maxY() - 1 });
    // The point is 1 point in from both edges, about 32.5 points from the centre of the corner's
    // arc, whose radius is 24. Clicks are tested against the hole's full rectangle, while the
    // drawing follows the rounded shape.
    EXPECT_EQ(cardTaps, 2);
    EXPECT_EQ(scrimClicks, 0);
    // Just outside it the scrim takes the click.
    host->click({ card->frame().minX() - 1, card->frame().midY() });
    EXPECT_EQ(scrimClicks, 1);
    EXPECT_EQ(cardTaps, 2);

    // Without the hole the card is covered again.
    scrim->setHole(std::nullopt, 24);
    // Clearing must drop the rectangle used for clicks too, or the card would stay reachable
    // through a scrim that looks whole. The radius passed along has no effect.
    EXPECT_FALSE(scrim->holeForTest());
    host->click(card->frame().center());
    EXPECT_EQ(cardTaps, 2);
    EXPECT_EQ(scrimClicks, 2);
}

TEST_F(ProfileScrimTest, ThePressIsSwallowedAndTheReleaseAnywhereReports)
{
    host->mouseDown({ 20, 20 });
    // The press alone reports nothing; the callback waits for the release, wherever that happens.
    EXPECT_EQ(scrimClicks, 0);
    host->mouseUp({ 590, 390 });
    EXPECT_EQ(scrimClicks, 1);
    // A press that started on the scrim reports even when it is let go over the card.
    host->mouseDown({ 20, 20 });
    // The view that took the press also gets the release, so the card sees neither half of the
    // click.
    host->mouseUp(card->frame().center());
    EXPECT_EQ(scrimClicks, 2);
    EXPECT_EQ(cardTaps, 0);
}

TEST_F(ProfileScrimTest, TheHoleIsAnEvenOddMaskThatFollowsTheScrimsSize)
{
    const kit::Rect hole { 200, 120, 92, 112 };
    scrim->setHole(hole, 24);
    ASSERT_EQ(scrim->layer()->mask(), scrim->hole());
    // This reference is used to the end of the test, after a second hole and a new frame. It
    // relies on the scrim updating the same mask layer instead of replacing it.
    const auto& mask = *scrim->hole();
    EXPECT_EQ(mask.fillRule(), kit::FillRule::evenOdd);
    EXPECT_EQ(mask.fillColor(), kit::Color::black());
    ASSERT_TRUE(mask.path());
    // The path holds the scrim's rectangle and the hole inside it. A point outside the hole is
    // enclosed once and filled, a point inside it twice and left empty, which is what lets the
    // hole show through.
    EXPECT_TRUE(mask.path()->contains({ 20, 20 }, kit::FillRule::evenOdd));
    EXPECT_FALSE(mask.path()->contains(hole.center(), kit::FillRule::evenOdd));
    // A rounded-off corner of the hole stays dimmed.
    EXPECT_TRUE(mask.path()->contains({ hole.minX() + 1, hole.minY() + 1 }, kit::FillRule::evenOdd));

    // Drawn over a white ground: white through the hole, dimmed to 55 % around it and in its
    // rounded-off corners.
    const kit::Rect clear { 400, 40, 120, 100 };
    scrim->setHole(clear, 24);
    // Black at 0.45 over white leaves 1 - 0.45 = 0.55, the value expected wherever the scrim is
    // drawn.
    host->contentView().layer()->setBackgroundColor(kit::Color::white());
    auto image = host->render();
    ASSERT_TRUE(image);
    // One channel is enough, as black over white gives only greys. The image counts rows from the
    // top, so y is turned over: the hole's centre (460, 90) is read at pixel (920, 620).
    const auto red = [&](kit::Point p) {
        // Window points, y up, at the window's scale of 2.
        return image->colorAt(static_cast<int>(p.x * 2), static_cast<int>((400 - p.y) * 2)).red;
    };
    EXPECT_NEAR(red(clear.center()), 1, 0.01);
    // Samples 3 points to either side of the straight edge, clear of the pixels blended along it.
    EXPECT_NEAR(red({ clear.minX() + 3, clear.midY() }), 1, 0.01);
    EXPECT_NEAR(red({ clear.minX() - 3, clear.midY() }), 0.55, 0.02);
    EXPECT_NEAR(red({ clear.minX() + 1, clear.minY() + 1 }), 0.55, 0.02);
    EXPECT_NEAR(red({ 20, 380 }), 0.55, 0.02);

    // The mask grows with the scrim.
    scrim->setFrame({ 0, -100, 600, 500 });
    // The existing layer has to follow the new height of 500. A mask left at 400 would cut off the
    // added part of the scrim.
    EXPECT_EQ(mask.bounds().size, (kit::Size { 600, 500 }));
    // A height of 450 lies beyond the old path, so this passes only if the path was rebuilt and
    // not just the bounds.
    EXPECT_TRUE(mask.path()->contains({ 20, 450 }, kit::FillRule::evenOdd));
}

} // namespace
