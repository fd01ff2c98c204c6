/*
 * Covers the row of actions that opens by a card, from the widths of its cells to the taps it
 * reports. The actions given at creation fix the order: glyph buttons share cells of a third of
 * 118 points, and leave becomes a word at the end whose width follows its text. A pointer press
 * goes to a button, whose onTap the tray passes on through onAction. Geometry is read from trays
 * that are never shown, and presses, hovering and hiding run through a headless window.
 */
#include "cards/CardActionTray.h"

#include "cards/TrayButton.h"
#include "cards/TrayWordButton.h"
#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

namespace card_action_tray_test {

using vidar::CardActionTray;
using vidar::TrayButton;
using Action = CardActionTray::Action;

class CardActionTrayTest : public test::AnimationTimeTest { };

// Without leave in the list a tray has no word, and word() is null.
const std::vector<Action> kFriendActions { Action::ping, Action::message, Action::together };
// Leave is not among buttons(): they hold ping, message and invite at 0 to 2, and the word stands
// apart.
const std::vector<Action> kRoomActions { Action::ping, Action::message, Action::invite, Action::leave };

// Measures with the font of the tray's word, so the expected widths hold with whatever font is
// installed.
double wordWidth(const std::string& word)
{
    auto label = kit::Label::create(word);
    label->setFont(kit::Font::rounded(11, kit::FontWeight::medium));
    return label->fittingSize().width;
}

// Reads the horizontal scale alone, which is enough to tell a resting button (1) from a pressed
// one (0.9).
double scaleOf(const kit::View& view)
{
    return view.layer()->transform().m11;
}

TEST(CardActionTray, FriendTrayIsThreeCellsOf118Thirds)
{
    auto tray = CardActionTray::create(kFriendActions);
    EXPECT_DOUBLE_EQ(tray->frame().width(), 118);
    EXPECT_EQ(tray->frame().height(), 40);
    EXPECT_FALSE(tray->isShown());
    EXPECT_EQ(tray->alpha(), 0);
    EXPECT_EQ(tray->word(), nullptr);
    EXPECT_TRUE(tray->layer()->masksToBounds());
    EXPECT_EQ(tray->layer()->cornerRadius(), 11);
    ASSERT_EQ(tray->buttons().size(), 3u);
    // Cells start at 0, 39.33 and 78.67, and together they fill 118 exactly.
    const double xs[] = { 0, 118.0 / 3, 2 * 118.0 / 3 };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tray->buttons()[i]->action(), kFriendActions[i]);
        EXPECT_DOUBLE_EQ(tray->buttons()[i]->frame().minX(), xs[i]);
        EXPECT_DOUBLE_EQ(tray->buttons()[i]->frame().width(), 118.0 / 3);
        // The glyph's 22-point square sits in the middle of the cell.
        const kit::Rect glyph = tray->buttons()[i]->glyph()->frame();
        // The glyph's frame is relative to its own button, so the centre is 19.67 in each of the
        // three cells.
        EXPECT_DOUBLE_EQ(glyph.midX(), 118.0 / 6);
        EXPECT_DOUBLE_EQ(glyph.midY(), 20);
        EXPECT_EQ(glyph.width(), 22);
    }
    EXPECT_NEAR(xs[1], 39.33, 0.01);
    EXPECT_NEAR(xs[2], 78.67, 0.01);
}

TEST(CardActionTray, RoomTrayEndsInTheWord)
{
    auto tray = CardActionTray::create(kRoomActions);
    ASSERT_NE(tray->word(), nullptr);
    EXPECT_EQ(tray->word()->title(), "выйти");
    EXPECT_DOUBLE_EQ(tray->word()->frame().minX(), 118);
    // The 22 are insets of 11 on either side of the label.
    EXPECT_DOUBLE_EQ(tray->frame().width(), 118 + wordWidth("выйти") + 22);
    // The divider runs from 11 to 29, the middle of a height of 40.
    EXPECT_EQ(tray->word()->divider()->frame(), (kit::Rect { 0, 11, 1, 18 }));
    EXPECT_DOUBLE_EQ(tray->word()->label()->frame().minX(), 11);
}

TEST(CardActionTray, SetWordResizesOnlyOnAChange)
{
    auto tray = CardActionTray::create(kRoomActions);
    const double before = tray->frame().width();
    tray->setWord("выйти");
    EXPECT_EQ(tray->frame().width(), before);
    tray->setWord("войти в комнату");
    // The cells and insets are in both widths and cancel out, leaving the difference between the
    // words.
    EXPECT_NEAR(tray->frame().width() - before, wordWidth("войти в комнату") - wordWidth("выйти"), 1e-9);
    EXPECT_EQ(tray->word()->title(), "войти в комнату");

    auto friendTray = CardActionTray::create(kFriendActions);
    // A tray without a word ignores the call and doesn't gain one.
    friendTray->setWord("выйти");
    EXPECT_DOUBLE_EQ(friendTray->frame().width(), 118);
    EXPECT_EQ(friendTray->word(), nullptr);
}

TEST(CardActionTray, ButtonAtBoundariesBelongsToTheRightHandCell)
{
    auto tray = CardActionTray::create(kRoomActions);
    const double third = 118.0 / 3;
    const double width = tray->frame().width();
    struct Case {
        kit::Point point;
        kit::View* button;
    };
    // A cell owns its left edge but not its right one: 118 is the word's, while 117.99 is still
    // the third button's. The tray's right edge and y 40 are outside by the same rule.
    const Case cases[] = {
        { { 0, 0 }, tray->buttons()[0].get() },
        { { third, 20 }, tray->buttons()[1].get() },
        { { 2 * third, 20 }, tray->buttons()[2].get() },
        { { 118, 20 }, tray->word().get() },
        { { 117.99, 20 }, tray->buttons()[2].get() },
        { { width - 0.01, 39.99 }, tray->word().get() },
        { { width, 20 }, nullptr },
        { { 10, 40 }, nullptr },
        { { -0.01, 20 }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(tray->button(c.point), c.button);
    }
}

TEST(CardActionTray, ActionsNotOfferedAreHiddenAndTakeNeitherRoomNorClicks)
{
    auto tray = CardActionTray::create(kRoomActions);
    const double third = 118.0 / 3;
    const double word = wordWidth("выйти") + 22;

    // The set names leave first, yet the layout follows the order given at creation.
    tray->setOffered({ Action::leave, Action::invite });
    EXPECT_FALSE(tray->offers(Action::ping));
    EXPECT_TRUE(tray->offers(Action::invite));
    // Hidden buttons keep their places in buttons(), so invite is still at index 2 when it stands
    // first in the tray.
    EXPECT_TRUE(tray->buttons()[0]->isHidden());
    EXPECT_TRUE(tray->buttons()[1]->isHidden());
    // The tray's own order: "+" first, then the word, closed up.
    EXPECT_DOUBLE_EQ(tray->buttons()[2]->frame().minX(), 0);
    EXPECT_DOUBLE_EQ(tray->word()->frame().minX(), third);
    // One cell and the word remain: 39.33 plus the word's width. A point at 41.33, which was in
    // the second cell before, now hits the word.
    EXPECT_DOUBLE_EQ(tray->frame().width(), third + word);
    EXPECT_EQ(tray->button({ 5, 20 }), tray->buttons()[2].get());
    EXPECT_EQ(tray->button({ third + 2, 20 }), tray->word().get());

    // Offered again, the buttons come back where they stood; an action the tray lacks is ignored.
    tray->setOffered({ Action::ping, Action::message, Action::together, Action::invite, Action::leave });
    // Offering an action doesn't create it: together isn't among the room's actions.
    EXPECT_FALSE(tray->offers(Action::together));
    EXPECT_FALSE(tray->buttons()[0]->isHidden());
    EXPECT_DOUBLE_EQ(tray->word()->frame().minX(), 118);
    EXPECT_DOUBLE_EQ(tray->frame().width(), 118 + word);
    EXPECT_EQ(tray->button({ 5, 20 }), tray->buttons()[0].get());
}

TEST(CardActionTray, GlyphsDrawEachAction)
{
    const kit::Rect square { 0, 0, 22, 22 };
    // Smile: face, two eyes, mouth.
    const kit::Path ping = TrayButton::glyphPath(Action::ping, square);
    // The face leaves one point free on each side of the square: 1 to 21.
    EXPECT_EQ(ping.bounds(), (kit::Rect { 1, 1, 20, 20 }));
    // The bubble's tail reaches 4 points below it.
    const kit::Path message = TrayButton::glyphPath(Action::message, square);
    EXPECT_NEAR(message.bounds().minY(), 1, 1e-9);
    EXPECT_NEAR(message.bounds().maxY(), 20, 1e-9);
    const kit::Path together = TrayButton::glyphPath(Action::together, square);
    EXPECT_NEAR(together.bounds().width(), 19, 1e-9);
    // The plus is 14 points wide and centred: (22 - 14) / 2 = 4.
    EXPECT_EQ(TrayButton::glyphPath(Action::invite, square).bounds(), (kit::Rect { 4, 4, 14, 14 }));
    // Leave is drawn as a word, so it has no glyph.
    EXPECT_TRUE(TrayButton::glyphPath(Action::leave, square).isEmpty());
}

// A tray shown at (50, 50) in a window, with the actions it reports. The friend tray then spans x
// 50 to 168 and y 50 to 90, so the tests' y of 70 is its middle.
struct Window {
    kit::HeadlessWindowHost host { { 300, 200 } };
    std::shared_ptr<CardActionTray> tray;
    std::vector<Action> reported;

    explicit Window(const std::vector<Action>& actions)
        : tray(CardActionTray::create(actions))
    {
        host.contentView().addSubview(tray);
        tray->show({ 50, 50 });
        // The handler captures this, so the Window must not be moved.
        tray->onAction = [this](Action action) { reported.push_back(action); };
    }
};

// The press decides which button is meant, and the release may stray up to 3 points from its cell.
// At 92.23 the pointer is already over the second cell, yet ping is reported; at 93.33 nothing is.
// On the left, 47 is exactly 3 away and still counts.
TEST_F(CardActionTrayTest, ReleaseTapsWithinThreePoints)
{
    struct Case {
        double releaseX;
        bool taps;
    };
    // The first cell spans x 50 to 89.33 in the window.
    const Case cases[] = { { 70, true }, { 47, true }, { 46, false }, { 50 + 118.0 / 3 + 2.9, true },
        { 50 + 118.0 / 3 + 4, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.releaseX);
        Window window(kFriendActions);
        window.host.mouseDown({ 60, 70 });
        EXPECT_DOUBLE_EQ(scaleOf(*window.tray->buttons()[0]), 0.9);
        window.host.mouseUp({ c.releaseX, 70 });
        EXPECT_EQ(window.reported, c.taps ? std::vector<Action> { Action::ping } : std::vector<Action> {});
    }
}

TEST_F(CardActionTrayTest, ReleaseScaleDependsOnHover)
{
    Window window(kFriendActions);
    const auto& first = *window.tray->buttons()[0];
    // The pointer moves first because a hover needs to be in place before the press. Hovering
    // gives 1.15, and a release that stays on the button settles at the slightly smaller 1.12.
    window.host.moveMouse({ 60, 70 });
    ASSERT_TRUE(first.isHovered());
    EXPECT_DOUBLE_EQ(scaleOf(first), 1.15);
    EXPECT_EQ(first.glyph()->strokeColor(), kit::Color::white(1.0));
    window.host.mouseDown({ 60, 70 });
    window.host.mouseUp({ 60, 70 });
    EXPECT_DOUBLE_EQ(scaleOf(first), 1.12);

    // Released 4 points off the edge: no tap, and back to 1.
    window.host.mouseDown({ 60, 70 });
    // The release itself ends the hover, with no separate move: 46 is 4 points left of the cell's
    // edge at 50.
    window.host.mouseUp({ 46, 70 });
    EXPECT_FALSE(first.isHovered());
    EXPECT_DOUBLE_EQ(scaleOf(first), 1.0);
    EXPECT_EQ(first.glyph()->strokeColor(), kit::Color::white(0.9));
    // Only the first of the two releases was a tap.
    EXPECT_EQ(window.reported, std::vector<Action> { Action::ping });
}

TEST_F(CardActionTrayTest, WordTapsAndLightsUnderThePointer)
{
    Window window(kRoomActions);
    const auto& word = *window.tray->word();
    // The tray's origin, then the three cells before the word, then 10 points into it: x 178.
    const kit::Point inside { 50 + 118 + 10, 70 };
    window.host.moveMouse(inside);
    EXPECT_TRUE(word.isHovered());
    EXPECT_EQ(word.layer()->backgroundColor(), kit::Color::white(0.06));
    EXPECT_EQ(word.label()->textColor(), kit::Color::white(1.0));
    window.host.click(inside);
    EXPECT_EQ(window.reported, std::vector<Action> { Action::leave });
    window.host.moveMouse({ 10, 10 });
    // Leaving takes the background away altogether rather than making it transparent.
    EXPECT_EQ(word.layer()->backgroundColor(), std::nullopt);
    EXPECT_EQ(word.label()->textColor(), kit::Color::white(0.88));
}

TEST_F(CardActionTrayTest, ShowPopsInOnceAndHideFadesOnce)
{
    auto tray = CardActionTray::create(kFriendActions);
    kit::Transaction::flush();
    tray->show({ 20, 30 });
    EXPECT_TRUE(tray->isShown());
    EXPECT_EQ(tray->alpha(), 1);
    EXPECT_EQ(tray->frame().origin, (kit::Point { 20, 30 }));
    EXPECT_EQ(tray->layer()->anchorPoint(), (kit::Point { 0.5, 0 }));
    // With the anchor in the middle of the edge at y 0, the position is 20 + 118 / 2 = 79 across
    // and the origin's own 30 in y.
    EXPECT_EQ(tray->layer()->position(), (kit::Point { 79, 30 }));
    const auto* rise = dynamic_cast<const kit::SpringAnimation*>(tray->layer()->animation("rise"));
    ASSERT_NE(rise, nullptr);
    EXPECT_EQ(rise->damping, 17);
    EXPECT_EQ(rise->stiffness, 460);
    EXPECT_EQ(rise->mass, 0.8);
    // The tray starts at its full width but 70% of its height, shifted by -8 in y, and springs to
    // its place.
    EXPECT_EQ(std::get<kit::Transform3D>(*rise->fromValue),
        kit::Transform3D::makeScale(1, 0.7).concatenating(kit::Transform3D::makeTranslation(0, -8)));
    ASSERT_NE(tray->layer()->animation("fade"), nullptr);

    // Shown already: it only moves.
    tray->layer()->removeAllAnimations();
    tray->show({ 120, 30 });
    EXPECT_EQ(tray->frame().origin, (kit::Point { 120, 30 }));
    EXPECT_FALSE(tray->layer()->hasAnimations());

    tray->hide();
    EXPECT_FALSE(tray->isShown());
    // The alpha is 0 at once; the animation only makes the change visible over 0.1 s.
    EXPECT_EQ(tray->alpha(), 0);
    ASSERT_NE(tray->layer()->animation("opacity"), nullptr);
    EXPECT_DOUBLE_EQ(tray->layer()->animation("opacity")->duration, 0.1);
    tray->layer()->removeAllAnimations();
    // A second hide must not start another fade.
    tray->hide();
    EXPECT_FALSE(tray->layer()->hasAnimations());
}

TEST_F(CardActionTrayTest, HideTakesTheHoverFromGlyphButtonsOnly)
{
    Window window(kRoomActions);
    window.host.moveMouse({ 60, 70 });
    ASSERT_TRUE(window.tray->buttons()[0]->isHovered());
    // The pointer hasn't moved, so it is hide itself that ends the hover and returns the button to
    // scale 1.
    window.tray->hide();
    EXPECT_FALSE(window.tray->buttons()[0]->isHovered());
    EXPECT_DOUBLE_EQ(scaleOf(*window.tray->buttons()[0]), 1.0);

    // The same origin keeps the window points right for the word.
    window.tray->show({ 50, 50 });
    window.host.moveMouse({ 50 + 118 + 10, 70 });
    ASSERT_TRUE(window.tray->word()->isHovered());
    window.tray->hide();
    // Hide resets the glyph buttons but leaves the word's hover as it was.
    EXPECT_TRUE(window.tray->word()->isHovered());
}

TEST_F(CardActionTrayTest, ATapAfterTheTrayIsGoneReportsNothing)
{
    int reports = 0;
    // Holding the button outside the block lets it outlive its tray, which is released where the
    // block ends.
    std::shared_ptr<TrayButton> button;
    {
        auto tray = CardActionTray::create(kFriendActions);
        tray->onAction = [&](Action) { ++reports; };
        button = tray->buttons()[1];
    }
    // The handler has to be still set, or no reports would prove nothing. Calling it must find the
    // tray gone and do nothing.
    ASSERT_TRUE(button->onTap);
    button->onTap();
    EXPECT_EQ(reports, 0);
}

} // namespace card_action_tray_test
