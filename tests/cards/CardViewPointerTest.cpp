/*
 * Drives a CardView with simulated mouse events and checks whether a press ends as a tap, a drag,
 * a note tap or a delete. The fixture puts the card in a headless window under a router that hands
 * it the presses, and its callbacks append to one list of strings, so both the kind and the order
 * of the reports can be compared. Tests let time go by with pass or advance to reach the long
 * press. Those that loop over presses reuse one card, so each round clears the list and releases
 * the button before the next.
 */
#include "cards/CardTestSupport.h"
#include "cards/CardView.h"
#include "kit/headless/HeadlessWindowHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vidar::CardView;

// Stands in for the shelf's hit test, which routes presses over a swollen card or its note to the
// card: every press in the window goes to the card.
class Router final : public kit::View {
public:
    static std::shared_ptr<Router> create(const kit::Rect& frame)
    {
        return std::shared_ptr<Router>(new Router(frame));
    }
    kit::View* hitTest(kit::Point) override { return subviews().empty() ? this : subviews().front().get(); }

private:
    explicit Router(const kit::Rect& frame)
        : View(frame)
    {
    }
};

// A card at (100, 50) in a headless window, with every callback recorded in order.
class CardPointer : public test::CardTest {
protected:
    CardPointer()
    {
        card->setFrameOrigin(kOrigin);
        router->addSubview(card);
        host.contentView().addSubview(router);
        card->onTap = [this] { events.push_back("tap"); };
        card->onNoteTap = [this] { events.push_back("note"); };
        card->onDeleteSentNote = [this] { events.push_back("delete"); };
        // Records the request before answering, so a refused drag still leaves "begin" in the
        // list. allowDrag is read when the callback runs, not when it is set up.
        card->onDragBegin = [this] {
            events.push_back("begin");
            return allowDrag;
        };
        card->onDragMove = [this](double dx) { events.push_back("move " + std::to_string(int(dx))); };
        card->onDragEnd = [this] { events.push_back("end"); };
    }
    // The provider is static and outlives the card, so a replacement left in place would reach
    // later tests.
    ~CardPointer() override { CardView::setPressedLeftButtonProvider(defaultProvider); }

    // A point of the card's own space in window points.
    static kit::Point at(double x, double y) { return { kOrigin.x + x, kOrigin.y + y }; }

    void showNote(bool deletable)
    {
        auto note = kit::Layer::create();
        note->setBounds({ 0, 0, 60, 20 });
        card->setSentNote(note, deletable, vidar::Animate::no);
        card->advance(0);
    }

    static constexpr kit::Point kOrigin { 100, 50 };
    std::function<bool()> defaultProvider = CardView::pressedLeftButtonProvider();
    kit::HeadlessWindowHost host { { 400, 300 } };
    std::shared_ptr<Router> router = Router::create({ 0, 0, 400, 300 });
    std::shared_ptr<CardView> card = CardView::create(0);
    std::vector<std::string> events;
    bool allowDrag { true };
};

// The waits add up to 0.46 s and so straddle the 0.45 s delay: the first leaves a press, the
// second turns it into a drag.
TEST_F(CardPointer, ALongPressBecomesADragThatReportsHorizontalDistance)
{
    EXPECT_EQ(CardView::longPressDelay(), 0.45);
    host.mouseDown(at(40, 40));
    EXPECT_EQ(card->pressTarget(), 1);
    EXPECT_TRUE(card->hasPendingLongPress());
    pass(0.44);
    EXPECT_FALSE(card->isDraggingCard());
    pass(0.02);
    EXPECT_TRUE(card->isDraggingCard());
    EXPECT_EQ(card->pressTarget(), 0);
    EXPECT_EQ(card->dragLiftTarget(), 1);

    // Distances count from the press at x 40, not from the previous event: 70 − 40 = 30, then 15 −
    // 40 = −25, where the last position would give −55.
    host.dragMouse(at(70, 40));
    host.dragMouse(at(15, 90));
    host.mouseUp(at(15, 90));
    EXPECT_EQ(events, (std::vector<std::string> { "begin", "move 30", "move -25", "end" }));
    EXPECT_FALSE(card->isDraggingCard());
    EXPECT_EQ(card->dragLiftTarget(), 0);
    EXPECT_EQ(card->tiltTarget(), 0);
}

// The limit is a straight-line distance, and exactly 6 still counts as holding still: (3.6, 4.8)
// gives √(12.96 + 23.04) = 6 and stays armed, while adding the axes would give 8.4. A disarmed
// press still taps, because its release is on the card.
TEST_F(CardPointer, MovementBeyondSixPointsKeepsThePressAClick)
{
    struct Case {
        kit::Point to;
        bool stillArmed;
    };
    const Case cases[] = {
        { at(47, 40), false },
        { at(40, 33), false },
        { at(46, 40), true },
        // 3-4-5 times 1.2: exactly 6 points.
        { at(43.6, 44.8), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.to.x << ", " << c.to.y);
        events.clear();
        host.mouseDown(at(40, 40));
        host.dragMouse(c.to);
        EXPECT_EQ(card->hasPendingLongPress(), c.stillArmed);
        pass(0.5);
        EXPECT_EQ(card->isDraggingCard(), c.stillArmed);
        host.mouseUp(c.to);
        const std::vector<std::string> expected
            = c.stillArmed ? std::vector<std::string> { "begin", "end" } : std::vector<std::string> { "tap" };
        EXPECT_EQ(events, expected);
    }
}

// The move of 20 points after the refusal reports nothing, and the release, still inside the card,
// is a tap.
TEST_F(CardPointer, ARefusedLongPressStaysAPress)
{
    allowDrag = false;
    host.mouseDown(at(40, 40));
    pass(0.5);
    EXPECT_FALSE(card->isDraggingCard());
    EXPECT_EQ(card->pressTarget(), 1);
    host.dragMouse(at(60, 40));
    host.mouseUp(at(60, 40));
    EXPECT_EQ(events, (std::vector<std::string> { "begin", "tap" }));
}

TEST_F(CardPointer, WithoutADragBeginCallbackNoDragStarts)
{
    card->onDragBegin = nullptr;
    host.mouseDown(at(40, 40));
    pass(0.5);
    EXPECT_FALSE(card->isDraggingCard());
    host.mouseUp(at(40, 40));
    EXPECT_EQ(events, std::vector<std::string> { "tap" });
}

// No mouseUp is sent; the provider alone tells the card that the button is up. Not even "begin" is
// recorded, so the button is checked before onDragBegin is called.
TEST_F(CardPointer, ALongPressThatMaturesAfterTheButtonWentUpStartsNoDrag)
{
    CardView::setPressedLeftButtonProvider([] { return false; });
    host.mouseDown(at(40, 40));
    pass(0.5);
    EXPECT_FALSE(card->isDraggingCard());
    EXPECT_FALSE(card->hasPendingLongPress());
    EXPECT_TRUE(events.empty());
}

// The router and then the fixture let go of the card while its long press is pending; the wait
// then runs past the moment it would have matured.
TEST_F(CardPointer, ACardGoneBeforeItsLongPressLeavesNothingBehind)
{
    host.mouseDown(at(40, 40));
    card->removeFromSuperview();
    card.reset();
    pass(0.5);
    EXPECT_TRUE(events.empty());
}

// Cancelling reports no "end", and the release belonging to that drag is swallowed. A cancel with
// no drag under way must not arm the swallowing, or the last tap would be missing.
TEST_F(CardPointer, ACancelledDragSwallowsItsReleaseOnly)
{
    host.mouseDown(at(40, 40));
    pass(0.5);
    ASSERT_TRUE(card->isDraggingCard());
    card->cancelDrag();
    EXPECT_FALSE(card->isDraggingCard());
    EXPECT_EQ(card->dragLiftTarget(), 0);
    host.mouseUp(at(40, 40));
    EXPECT_EQ(events, std::vector<std::string> { "begin" });

    host.click(at(40, 40));
    EXPECT_EQ(events, (std::vector<std::string> { "begin", "tap" }));
    // Outside a drag, cancelling changes nothing.
    card->cancelDrag();
    host.click(at(40, 40));
    EXPECT_EQ(events, (std::vector<std::string> { "begin", "tap", "tap" }));
}

// The values fit 0.0025 per point of pull, held to ±0.06: −10 gives −0.025, while 40 would give
// 0.1 and so stops at the limit.
TEST_F(CardPointer, ADraggedCardLeansTowardsItsPullWithinLimits)
{
    host.mouseDown(at(40, 40));
    pass(0.5);
    ASSERT_TRUE(card->isDraggingCard());
    struct Case {
        double pull, tilt;
    };
    for (const auto& c : { Case { 40, 0.06 }, Case { -10, -0.025 }, Case { -100, -0.06 } }) {
        SCOPED_TRACE(c.pull);
        card->setSlideTarget(card->slide() + c.pull);
        card->advance(0);
        EXPECT_NEAR(card->tiltTarget(), c.tilt, 1e-12);
    }
    card->advance(0.05);
    EXPECT_GT(card->dragLift(), 0.02);
    EXPECT_EQ(card->layer()->zPosition(), 100);
}

// The note sits centred over the 92-point card, (92 − 60) / 2 = 16, and 6 points above its top,
// 112 + 6 = 118. The place of the release picks the callback.
TEST_F(CardPointer, PressesOnTheNoteNeverDragAndReleasesNameTheNoteOrItsMark)
{
    showNote(true);
    // The wrapper spans x 16...76, y 118...138; the mark's centre is at its top-right corner, (75, 137).
    ASSERT_EQ(card->noteWrapper()->frame(), (kit::Rect { 16, 118, 60, 20 }));
    struct Case {
        kit::Point press, release;
        std::string event;
    };
    // (79, 141) is 3 points outside the note but within reach of the mark, and the mark wins. 87.4
    // − 75 = 12.4 is just inside the mark's 12.5.
    const Case cases[] = {
        { at(40, 125), at(40, 125), "note" },
        // Within 6 points of the note.
        { at(12, 114), at(12, 114), "note" },
        { at(40, 125), at(79, 141), "delete" },
        // The mark's 15-point frame grown by 5: up to 5 + 7.5 from its centre.
        { at(40, 125), at(87.4, 137), "delete" },
        { at(40, 125), at(40, 40), "tap" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        events.clear();
        host.mouseDown(c.press);
        EXPECT_EQ(card->hasPendingLongPress(), c.press.y < kOrigin.y + 112);
        pass(0.5);
        EXPECT_FALSE(card->isDraggingCard());
        host.mouseUp(c.release);
        EXPECT_EQ(events, std::vector<std::string> { c.event });
    }

    // Without a mark, a release on its place is a note tap.
    showNote(false);
    events.clear();
    host.mouseDown(at(40, 125));
    host.mouseUp(at(75, 137));
    EXPECT_EQ(events, std::vector<std::string> { "note" });
}

// At 1.6 the width is 147.2, adding 27.6 on each side, while the height grows upwards only, from a
// fixed bottom edge. A release outside reports nothing at all.
TEST_F(CardPointer, TheReleaseTestUsesTheCardAsItShowsWhileHovered)
{
    struct Case {
        double hoverTarget;
        kit::Point release;
        bool tap;
    };
    const Case cases[] = {
        { 0, at(-20, 40), false },
        { 1, at(-20, 40), true },
        // Swollen by 1.6 the card reaches 27.6 points left and 179.2 up.
        { 1, at(-27, 170), true },
        { 1, at(-28, 40), false },
        { 1, at(40, 180), false },
        { 0, at(40, 111), true },
        { 0, at(40, -1), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hoverTarget << " at " << c.release.x << ", " << c.release.y);
        card->setHoverTarget(c.hoverTarget);
        // One second is enough for hover to reach its target, so each row tests a settled size,
        // even after a row that left the card swollen.
        card->advance(1);
        events.clear();
        host.mouseDown(at(40, 40));
        host.mouseUp(c.release);
        const std::vector<std::string> expected
            = c.tap ? std::vector<std::string> { "tap" } : std::vector<std::string> {};
        EXPECT_EQ(events, expected);
    }
}

} // namespace
