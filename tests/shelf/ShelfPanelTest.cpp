/*
 * Checks how the shelf window keeps its card row on a screen and which clicks it takes. The clamp
 * is tested first through static functions, then on a headless window through Command drags, moves
 * by the desktop and constrainFrameRect. The slack differs by edge: 78 points at the sides, 166 at
 * the top of a 420-point window, and at the bottom the smaller of 142 plus the bottom inset and
 * 35% of the height. Modifiers and pointer come from a shared input source, so a test sets them
 * before the event that depends on them.
 */
#include "shelf/ShelfPanel.h"

#include "kit/CurrentInput.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessInputState.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessScreens.h"
#include "rig/InteractiveZone.h"

#include <gtest/gtest.h>

namespace vidar {
namespace shelf_panel_test {

const kit::Rect kScreen { 0, 0, 1440, 900 };

// The visible area equals the frame, so no result here depends on which of the two the clamp uses.
kit::Screen screen(const kit::Rect& frame, std::string name = "A")
{
    return { .name = std::move(name), .frame = frame, .visibleFrame = frame, .displayUUID = std::nullopt };
}

TEST(ShelfPanel, ClampKeepsTheCardRowOnTheScreen)
{
    struct Case {
        const char* name;
        kit::Rect proposed;
        double bottomInset;
        kit::Rect clamped;
    };
    // At the bottom 142 is less than 147, 35% of 420, so it sets the limit. Grown by 40 the window
    // could claim 182 but gets 161, 35% of 460. In the too-wide row the left bound is -78 and the
    // right one -482, and the frame ends at -482.
    const Case cases[] = {
        { "inside", { 100, 100, 992, 420 }, 0, { 100, 100, 992, 420 } },
        // The top slack (420 - 254 = 166) may rise above the screen's top.
        { "top", { 100, 2000, 992, 420 }, 0, { 100, 900 - 420 + 166, 992, 420 } },
        // The band under the row may sink: the row rests on the screen's bottom edge.
        { "bottom", { 100, -500, 992, 420 }, 0, { 100, -142, 992, 420 } },
        // A grown window sinks by at most 35% of its height.
        { "grown bottom", { 100, -500, 992, 460 }, 40, { 100, -161, 992, 460 } },
        // The side margins may leave the screen.
        { "left", { -500, 100, 992, 420 }, 0, { -78, 100, 992, 420 } },
        { "right", { 1000, 100, 992, 420 }, 0, { 1440 - 992 + 78, 100, 992, 420 } },
        // Wider than the screen and both slacks: the right bound wins.
        { "too wide", { -500, 100, 2000, 420 }, 0, { 1440 - 2000 + 78, 100, 2000, 420 } },
        // The compact window: no top slack, sinks by 35% of 168.
        { "compact", { 100, -500, 430, 168 }, 0, { 100, -0.35 * 168, 430, 168 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShelfPanel::clamp(c.proposed, kScreen, 78, 78, c.bottomInset), c.clamped);
    }
    // Without a screen there is nothing to clamp to, and the frame comes back as proposed.
    EXPECT_EQ(ShelfPanel::clampFrame({ -500, -500, 992, 420 }, std::nullopt, 78, 78, 0),
        kit::Rect(-500, -500, 992, 420));
}

TEST(ShelfPanel, DragClampFollowsTheScreenUnderThePointer)
{
    // The pointer picks the screen, not the proposed origin: the same x of 5000 ends at 2446 over
    // B and at 526 over A.
    kit::HeadlessScreens screens({ screen(kScreen, "A"), screen({ 1440, 0, 1920, 1080 }, "B") });
    // Over the second screen the window may go as far as that screen's right edge.
    EXPECT_EQ(ShelfPanel::clampDrag({ 5000, 100 }, { 992, 420 }, 78, 78, 0, &screens, { 2000, 500 }),
        (kit::Point { 1440 + 1920 - 992 + 78, 100 }));
    // Over the first, its own right edge.
    EXPECT_EQ(ShelfPanel::clampDrag({ 5000, 100 }, { 992, 420 }, 78, 78, 0, &screens, { 500, 500 }),
        (kit::Point { 1440 - 992 + 78, 100 }));
    // Off every screen: the main screen.
    EXPECT_EQ(ShelfPanel::clampDrag({ 5000, 100 }, { 992, 420 }, 78, 78, 0, &screens, { -50, -50 }),
        (kit::Point { 1440 - 992 + 78, 100 }));
    kit::HeadlessScreens none;
    // An empty screen list leaves the proposed origin as it is.
    EXPECT_EQ(ShelfPanel::clampDrag({ 5000, 100 }, { 992, 420 }, 78, 78, 0, &none, { 0, 0 }),
        (kit::Point { 5000, 100 }));
}

// A view and a zone at once, so it can stand in the view tree and also say whether it takes
// clicks. The answer is fixed at creation.
class ZoneView final : public kit::View, public InteractiveZone {
public:
    static std::shared_ptr<ZoneView> create(const kit::Rect& frame, bool interactive)
    {
        // The constructor is private and std::make_shared could not reach it, hence the plain new.
        return std::shared_ptr<ZoneView>(new ZoneView(frame, interactive));
    }
    bool isInteractiveNow() const override { return m_interactive; }

private:
    ZoneView(const kit::Rect& frame, bool interactive)
        : kit::View(frame)
        , m_interactive(interactive)
    {
    }
    bool m_interactive;
};

class ShelfPanelWindowTest : public ::testing::Test {
protected:
    ShelfPanelWindowTest()
    {
        // Set before the shelf is made and cleared in the destructor, whose body runs before the
        // members go. Otherwise the shared source would keep pointing to an input object that no
        // longer exists.
        kit::CurrentInput::setSource(&input);
        shelf = ShelfPanel::create(
            5, [](const kit::Rect& frame) { return std::make_unique<kit::HeadlessPanel>(frame); }, &screens);
    }
    ~ShelfPanelWindowTest() override { kit::CurrentInput::setSource(nullptr); }

    // shelf is declared last and so destroyed first, while the screen list whose address it was
    // given still exists.
    kit::HeadlessInputState input;
    kit::HeadlessScreens screens { { screen(kScreen) } };
    std::unique_ptr<ShelfPanel> shelf;
};

TEST_F(ShelfPanelWindowTest, MadeAtTheFullShelfSizeOnTheFloatingLevel)
{
    EXPECT_EQ(shelf->window().frame().size, (kit::Size { 992, 420 }));
    EXPECT_EQ(shelf->contentView().frame(), kit::Rect(0, 0, 992, 420));
    EXPECT_EQ(shelf->panel().level(), kit::WindowLevel::floating);
    EXPECT_EQ(shelf->contentLeftInset(), 78);
    EXPECT_EQ(shelf->contentRightInset(), 78);
    EXPECT_EQ(shelf->contentBottomInset(), 0);
    EXPECT_TRUE(shelf->contentView().acceptsFirstMouse({}));
}

TEST_F(ShelfPanelWindowTest, HitTestTakesTheResolverThenInteractiveZonesOnly)
{
    auto& content = shelf->contentView();
    // A plain view, not a zone: without the resolver it would be refused like the one at x 600.
    auto card = kit::View::create({ 100, 142, 92, 112 });
    auto openZone = ZoneView::create({ 300, 0, 200, 200 }, true);
    auto inOpenZone = kit::View::create({ 10, 10, 50, 50 });
    openZone->addSubview(inOpenZone);
    // A closed zone inside an open one: the nearest zone decides.
    auto closedZone = ZoneView::create({ 100, 100, 80, 80 }, false);
    auto inClosedZone = kit::View::create({ 0, 0, 40, 40 });
    closedZone->addSubview(inClosedZone);
    openZone->addSubview(closedZone);
    auto plain = kit::View::create({ 600, 0, 100, 100 });
    content.addSubview(card);
    content.addSubview(openZone);
    content.addSubview(plain);
    // Points arrive in content coordinates, the same space as the card's frame, so they need no
    // conversion. The lambda refers to a local and may be called only within this test.
    content.cardHitResolver = [&](kit::Point point) -> kit::View* {
        return card->frame().contains(point) ? card.get() : nullptr;
    };

    EXPECT_EQ(content.hitTest({ 120, 150 }), card.get());
    // The open zone starts at x 300, so 320, 20 is its local 20, 20 and falls in the inner view.
    // At 480, 20 no child is hit and the zone itself answers. At 410, 110 the closed zone is
    // nearer, so its child is refused despite the open parent.
    EXPECT_EQ(content.hitTest({ 320, 20 }), inOpenZone.get());
    EXPECT_EQ(content.hitTest({ 480, 20 }), openZone.get());
    EXPECT_EQ(content.hitTest({ 410, 110 }), nullptr);
    EXPECT_EQ(content.hitTest({ 650, 50 }), nullptr);
    EXPECT_EQ(content.hitTest({ 900, 400 }), nullptr);

    // With Command held the content claims a card's point and an empty one alike, so the press
    // reaches the window drag instead of a card.
    input.setModifierFlags(kit::ModifierFlags {}.with(kit::Modifier::command));
    EXPECT_EQ(content.hitTest({ 120, 150 }), &content);
    EXPECT_EQ(content.hitTest({ 900, 400 }), &content);
}

TEST_F(ShelfPanelWindowTest, CommandDragMovesTheWindowWithinTheClamp)
{
    shelf->window().setFrameOrigin({ 200, 100 });
    const auto command = kit::ModifierFlags {}.with(kit::Modifier::command);
    input.setModifierFlags(command);
    auto send = [&](kit::MouseEvent::Type type, kit::Point screenPoint) {
        // The pointer is kept in screen coordinates. The window point is worked out afresh for
        // each event, because the window's frame changes as the drag goes on.
        input.setPointerLocation(screenPoint);
        shelf->window().sendEvent(kit::MouseEvent {
            .type = type,
            .locationInWindow = shelf->window().convertPointFromScreen(screenPoint),
            .clickCount = type == kit::MouseEvent::Type::dragged ? 0 : 1,
            .modifiers = command,
        });
    };
    send(kit::MouseEvent::Type::down, { 500, 300 });
    send(kit::MouseEvent::Type::dragged, { 540, 280 });
    // The origin moves by the pointer's way since the press: from 500, 300 to 540, 280 is 40, -20,
    // added to 200, 100.
    EXPECT_EQ(shelf->window().frame().origin, (kit::Point { 240, 80 }));
    // Far down and right: the card row stops on the bottom edge, the right margin at the edge.
    send(kit::MouseEvent::Type::dragged, { 5000, -1000 });
    // Unclamped the origin would be 4700, -1200. The pointer is off the screen by now, so the main
    // screen's bounds apply.
    EXPECT_EQ(shelf->window().frame().origin, (kit::Point { 1440 - 992 + 78, -142 }));
    send(kit::MouseEvent::Type::up, { 5000, -1000 });
    // A press without Command moves nothing.
    input.setModifierFlags({});
    shelf->window().setFrameOrigin({ 200, 100 });
    input.setPointerLocation({ 500, 300 });
    shelf->window().sendEvent(kit::MouseEvent { .type = kit::MouseEvent::Type::down,
        .locationInWindow = { 300, 200 },
        .clickCount = 1,
        .modifiers = {} });
    // A 200-point pull to the right, so a drag started by the plain press would show in the
    // origin.
    input.setPointerLocation({ 700, 300 });
    shelf->window().sendEvent(kit::MouseEvent {
        .type = kit::MouseEvent::Type::dragged, .locationInWindow = { 500, 200 }, .modifiers = {} });
    EXPECT_EQ(shelf->window().frame().origin, (kit::Point { 200, 100 }));
}

TEST_F(ShelfPanelWindowTest, TheDesktopsOwnMovesPassTheClampToo)
{
    auto& panel = static_cast<kit::HeadlessPanel&>(shelf->panel());
    struct Case {
        const char* name;
        double bottomInset;
        kit::Rect proposed;
        kit::Rect taken;
    };
    const Case cases[] = {
        { "a place inside the screen", 0, { 300, 200, 992, 420 }, { 300, 200, 992, 420 } },
        { "the card row below the bottom edge", 0, { 300, -400, 992, 420 }, { 300, -142, 992, 420 } },
        { "above the top edge", 0, { 300, 800, 992, 420 }, { 300, kScreen.maxY() - 420 + 166, 992, 420 } },
        { "far to the right", 0, { 5000, 200, 992, 420 }, { kScreen.maxX() - 992 + 78, 200, 992, 420 } },
        { "a grown window keeps its band", 40, { 300, -500, 992, 460 }, { 300, -161, 992, 460 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The clamp depends on this inset, so it is set before the move: without the 40 points the
        // last case would stop at -142, not -161.
        shelf->setContentBottomInset(c.bottomInset);
        // Puts the window at 300, 200 before onMove is set, so this step is not counted. A case
        // that ends on that same origin then reports no move.
        shelf->window().setFrame({ 300, 200, c.proposed.width(), c.proposed.height() });
        int moves = 0;
        shelf->window().onMove = [&] { ++moves; };
        panel.setFrameFromDesktop(c.proposed);
        EXPECT_EQ(shelf->window().frame(), c.taken);
        EXPECT_EQ(moves, (c.taken.origin == kit::Point { 300, 200 }) ? 0 : 1);
        // The callback refers to moves, which ends with this pass of the loop, so it is taken off
        // here.
        shelf->window().onMove = nullptr;
    }
}

TEST_F(ShelfPanelWindowTest, ConstrainUsesTheInsetsAndFallsBackToTheMainScreen)
{
    shelf->setContentBottomInset(40);
    // The headless panel has no screen of its own: the main screen serves.
    EXPECT_EQ(shelf->constrainFrameRect({ 0, -500, 992, 460 }, std::nullopt), kit::Rect(0, -161, 992, 460));
    // The screen passed in starts at y -100, so the lowest origin is -100 - 161 = -261. x 0 lies
    // between the bounds -78 and 86 and stays.
    EXPECT_EQ(shelf->constrainFrameRect({ 0, -500, 992, 460 }, screen({ 0, -100, 1000, 1000 })),
        kit::Rect(0, -261, 992, 460));
}

} // namespace shelf_panel_test
} // namespace vidar
