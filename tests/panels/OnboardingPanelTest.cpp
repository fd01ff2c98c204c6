/*
 * Drives the onboarding panel on a headless desktop and checks its size, placement, dragging and
 * clean-up on closing. make() hands the panel a factory for its native window and keeps a plain
 * pointer to what the factory built, so tests can read the window from the desktop's side. mouse()
 * sets the global pointer state before delivering an event, and drag() strings such events into a
 * press, four moves and a release. Tests reach later steps of the view through goNext() rather
 * than by clicking.
 */
#include "panels/OnboardingPanel.h"

#include "kit/CurrentInput.h"
#include "kit/Label.h"
#include "kit/TextField.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessInputState.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessScreens.h"
#include "panels/OnboardingButton.h"
#include "panels/OnboardingView.h"
#include "rig/AppearanceEditorView.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using vidar::OnboardingPanel;
using vidar::OnboardingView;

// The visible frame runs from y 40 to 1050, so its centre is (960, 545).
const kit::Screen kScreen { .name = "A",
    .frame = { 0, 0, 1920, 1080 },
    // A dock of 40 points at the bottom and a bar of 30 at the top.
    .visibleFrame = { 0, 40, 1920, 1010 },
    .displayUUID = std::nullopt };

// Screens whose main one is unknown while others exist.
class NoMainScreen final : public kit::ScreenService {
public:
    std::vector<kit::Screen> screens() const override { return { kScreen }; }
    std::optional<kit::Screen> mainScreen() const override { return std::nullopt; }
};

class OnboardingPanelTest : public test::AnimationTimeTest {
protected:
    OnboardingPanelTest() { kit::CurrentInput::setSource(&input); }
    ~OnboardingPanelTest() override
    {
        // The panel goes first, while the input source is still set. The source is then cleared
        // because it points to a member of this fixture.
        panel.reset();
        kit::CurrentInput::setSource(nullptr);
    }

    // The service may be null. One that is given must outlive the panel, since centring happens
    // after construction. On a second call the new panel is built before the old one is destroyed,
    // and desktop then points to the new window.
    void make(const kit::ScreenService* service)
    {
        panel = std::make_unique<OnboardingPanel>(
            [this](const kit::Rect& frame) {
                auto made = std::make_unique<kit::HeadlessPanel>(frame);
                desktop = made.get();
                return made;
            },
            service);
    }
    // A pointer event at a window point, delivered as the desktop would.
    void mouse(kit::MouseEvent::Type type, kit::Point inWindow)
    {
        kit::MouseEvent event;
        event.type = type;
        event.locationInWindow = inWindow;
        event.button = kit::MouseButton::left;
        event.clickCount = type == kit::MouseEvent::Type::dragged ? 0 : 1;
        // Code that asks for the current pointer or buttons must get the same answer as the event
        // gives, so both are set before delivery. On a release the buttons are already empty.
        input.setPointerLocation(panel->window().convertPointToScreen(inWindow));
        input.setPressedMouseButtons(type == kit::MouseEvent::Type::up
                ? kit::MouseButtons {}
                : kit::MouseButtons {}.with(kit::MouseButton::left));
        desktop->deliver(event);
    }
    // Presses at `from` and drags by `by` on the screen, releasing there.
    void drag(kit::Point from, kit::Point by)
    {
        mouse(kit::MouseEvent::Type::down, from);
        // The window may move under the pointer: each point is where the pointer is on the screen now.
        const kit::Point screenFrom = panel->window().convertPointToScreen(from);
        // For a drag by (120, -60) the pointer steps by (30, -15). From (40, 660) in a window at
        // (680, 195), the first move is at (750, 840) on the screen and (70, 645) in the window.
        // Once the window has followed to (710, 180), the second, at (780, 825), is (70, 645) in
        // the window again.
        for (int i = 1; i <= 4; ++i) {
            const kit::Point onScreen { screenFrom.x + by.x * i / 4, screenFrom.y + by.y * i / 4 };
            mouse(kit::MouseEvent::Type::dragged, panel->window().convertPointFromScreen(onScreen));
        }
        mouse(kit::MouseEvent::Type::up, panel->window().convertPointFromScreen(screenFrom + by));
    }

    kit::HeadlessInputState input;
    kit::HeadlessScreens screens { { kScreen } };
    // Borrowed: the panel owns the window, so this dangles once the panel is reset.
    kit::HeadlessPanel* desktop { nullptr };
    std::unique_ptr<OnboardingPanel> panel;
};

TEST_F(OnboardingPanelTest, IsA560By700PanelAtTheModalLevelWithTheViewFillingIt)
{
    make(&screens);
    ASSERT_TRUE(desktop);
    EXPECT_EQ(desktop->frame().size, (kit::Size { 560, 700 }));
    EXPECT_EQ(desktop->level(), kit::WindowLevel::modalPanel);
    EXPECT_EQ(static_cast<int>(kit::WindowLevel::modalPanel), 8);
    const auto& content = panel->window().contentView();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->frame(), (kit::Rect { 0, 0, 560, 700 }));
    EXPECT_EQ(panel->onboarding()->superview(), content.get());
    EXPECT_EQ(panel->onboarding()->frame(), content->bounds());
    EXPECT_FALSE(panel->isVisible());

    panel->makeKeyAndOrderFront();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(desktop->isKey());
}

TEST_F(OnboardingPanelTest, CentresOnTheMainScreensVisibleFrameElseTheFirstElseStays)
{
    make(&screens);
    panel->centerOnScreen();
    // Half of 1010 is 505, so the bottom edge is 545 - 350 = 195; the left edge is 960 - 280 =
    // 680.
    EXPECT_EQ(desktop->frame(), (kit::Rect { 680, 40 + 505 - 350, 560, 700 }));

    NoMainScreen noMain;
    make(&noMain);
    panel->centerOnScreen();
    EXPECT_EQ(desktop->frame().origin, (kit::Point { 680, 195 }));

    kit::HeadlessScreens none;
    make(&none);
    desktop->setFrame({ 12, 34, 560, 700 });
    panel->centerOnScreen();
    EXPECT_EQ(desktop->frame().origin, (kit::Point { 12, 34 }));
    // No service at all leaves the window in place too. This call also replaces the panel that was
    // given a local service, before those locals go out of scope ahead of the fixture.
    make(nullptr);
    desktop->setFrame({ 12, 34, 560, 700 });
    panel->centerOnScreen();
    EXPECT_EQ(desktop->frame().origin, (kit::Point { 12, 34 }));
}

TEST_F(OnboardingPanelTest, FollowsTheQuickEditorsSizeAndCentresAgain)
{
    make(&screens);
    panel->centerOnScreen();
    auto& view = *panel->onboarding();
    view.goNext();
    view.goNext();
    // The editor asks for its rows plus 260, but gets at most the visible height less 40, which is
    // 970 here. Rows of 500 would give 760, rows of 800 the cap.
    const double height = std::min(1010.0 - 40, view.appearanceEditor()->rowsHeight() + 260);
    const kit::Size grown { 640, height };
    EXPECT_EQ(view.frame().size, grown);
    EXPECT_EQ(desktop->frame(), (kit::Rect { 640, 40 + 505 - height / 2, 640, height }));
    EXPECT_EQ(panel->window().contentView()->frame().size, grown);
    // Laid out for the window it is in: the next button keeps its place from the bottom right.
    EXPECT_EQ(view.nextButton()->frame(), (kit::Rect { 440, 72, 160, 46 }));

    view.goNext();
    EXPECT_EQ(desktop->frame(), (kit::Rect { 680, 195, 560, 700 }));
    EXPECT_EQ(view.frame().size, OnboardingView::size);
}

TEST_F(OnboardingPanelTest, MovesByItsBackgroundButNotByItsControls)
{
    make(&screens);
    panel->centerOnScreen();
    panel->makeKeyAndOrderFront();
    auto& view = *panel->onboarding();
    const kit::Point start = desktop->frame().origin;

    // Above the title: the view's own background.
    drag({ 40, 660 }, { 120, -60 });
    EXPECT_EQ(desktop->frame().origin, (start + kit::Point { 120, -60 }));

    // On the title too.
    const kit::Point moved = desktop->frame().origin;
    auto title = view.label("VidaR");
    ASSERT_TRUE(title);
    drag(title->frame().center(), { -20, 10 });
    EXPECT_EQ(desktop->frame().origin, (moved + kit::Point { -20, 10 }));

    // A button keeps its press, its drag and its release.
    const kit::Point before = desktop->frame().origin;
    auto apple = view.button("Continue with Apple");
    ASSERT_TRUE(apple);
    // Even this one point would show if the window moved. The step stays at 1, so pressing this
    // button does not by itself go on to the next one.
    drag(apple->frame().center(), { 1, 1 });
    EXPECT_EQ(desktop->frame().origin, before);
    EXPECT_EQ(view.step(), 1);
}

TEST_F(OnboardingPanelTest, ATextFieldKeepsItsDragToSelect)
{
    make(&screens);
    panel->makeKeyAndOrderFront();
    auto& view = *panel->onboarding();
    view.goNext();
    view.goNext();
    view.goNext();
    view.nameField()->setText("Вика");
    const kit::Point before = desktop->frame().origin;
    // Converting to nullptr gives window coordinates, which drag() expects, however deep the field
    // is nested.
    const kit::Rect field = view.nameField()->convertRectToView(view.nameField()->bounds(), nullptr);
    drag({ field.origin.x + 2, field.midY() }, { 60, 0 });
    EXPECT_EQ(desktop->frame().origin, before);
    EXPECT_TRUE(view.nameField()->isEditing());
}

TEST_F(OnboardingPanelTest, ClosingForgetsThePasswordAndAViewThatOutlivesItsWindowIsSafe)
{
    make(&screens);
    panel->makeKeyAndOrderFront();
    auto view = panel->onboarding();
    view->passwordField()->setText("correct horse");
    view->emailField()->setText("vika@example.com");
    panel->orderOut();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(view->passwordField()->text(), "");
    EXPECT_EQ(view->emailField()->text(), "vika@example.com");

    // The panel is already hidden, so only its destruction is left to clear this second password.
    view->passwordField()->setText("again, typed");
    panel.reset();
    EXPECT_EQ(view->passwordField()->text(), "");
    // Growing for the editor no longer reaches the window that is gone.
    view->goNext();
    view->goNext();
    EXPECT_EQ(view->frame().size.width, 640);
    EXPECT_FALSE(view->onResize);
}

} // namespace
