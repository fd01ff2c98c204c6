/*
 * Checks when a window lets mouse events pass to what lies beneath it and when it takes them.
 * Tests set the simulated pointer, buttons and modifiers first, then post a global event or send
 * one to the window, which makes the controller evaluate that state. The controller asks the scene
 * what lies under the pointer and sets the panel's ignore flag. FakeScene records the questions,
 * so the tests also see which steps an evaluation skipped.
 */
#include "shelf/ClickThroughController.h"

#include "kit/CurrentInput.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessGlobalEventMonitor.h"
#include "kit/headless/HeadlessInputState.h"
#include "kit/headless/HeadlessPanel.h"

#include <gtest/gtest.h>

#include <vector>

namespace vidar {
namespace {

// A scene whose pointer resolution takes a fixed rectangle and which records what it was asked.
class FakeScene final : public ClickThroughScene {
public:
    explicit FakeScene(const kit::Window& window)
        : m_window(window)
    {
    }

    void updateLook(std::optional<kit::Point> location) override { looks.push_back(location); }
    bool isReordering() const override { return dragging || carrying; }
    // Clears the carry but leaves dragging alone, so isReordering can still be true after the
    // repair.
    void cancelStuckRowCarry() override
    {
        ++carryCancels;
        carrying = false;
    }
    bool resolvePointer(kit::Point point) override
    {
        resolved.push_back(point);
        hovering = interactive.contains(point);
        return hovering;
    }
    void clearHover() override
    {
        ++hoverClears;
        hovering = false;
    }
    // The scene fills the window 34 points up, as in a window grown down.
    kit::Point scenePointFromScreen(kit::Point screen) const override
    {
        return m_window.convertPointFromScreen(screen) - kit::Point { 0, 34 };
    }

    // Covers x from 100 to 192 and y from 142 to 254 in scene points. The tests use (120, 150) as
    // a hit and (400, 300) as a miss that is still inside the window.
    kit::Rect interactive { 100, 142, 92, 112 };
    bool dragging { false };
    bool carrying { false };
    bool hovering { false };
    int carryCancels { 0 };
    int hoverClears { 0 };
    std::vector<std::optional<kit::Point>> looks;
    std::vector<kit::Point> resolved;

private:
    const kit::Window& m_window;
};

class ClickThroughControllerTest : public ::testing::Test {
protected:
    ClickThroughControllerTest()
    {
        kit::CurrentInput::setSource(&input);
        auto headless = std::make_unique<kit::HeadlessPanel>(kit::Rect { 1000, 200, 992, 454 });
        panel = headless.get();
        panel->orderFront();
        window = kit::Window::create(std::move(headless));
        scene = std::make_shared<FakeScene>(*window);
    }
    // The source points at a member of this fixture, so it must be unset before that member is
    // destroyed.
    ~ClickThroughControllerTest() override { kit::CurrentInput::setSource(nullptr); }

    // Kept out of the constructor because creation already installs monitors and evaluates once; a
    // test can prepare the input or refuse monitors before that.
    void start() { controller = ClickThroughController::create(window, scene, &global); }
    // Moves the pointer to a point of the scene (window origin + 34 up) and tells the desktop.
    void moveTo(kit::Point scenePoint)
    {
        // Undoes scenePointFromScreen: scene (120, 150) becomes screen (1120, 384), which is (120,
        // 184) in the window and (120, 150) again after the 34 points are taken off.
        input.setPointerLocation(scenePoint + kit::Point { 1000, 234 });
        global.post(kit::MonitoredEvent::mouseMoved);
    }
    void moveToScreen(kit::Point screen)
    {
        input.setPointerLocation(screen);
        global.post(kit::MonitoredEvent::mouseMoved);
    }
    bool ignores() const { return panel->ignoresMouseEvents(); }

    kit::HeadlessInputState input;
    kit::HeadlessGlobalEventMonitor global;
    // Owned by the window, so it must not be used once the window is gone.
    kit::HeadlessPanel* panel { nullptr };
    std::shared_ptr<kit::Window> window;
    std::shared_ptr<FakeScene> scene;
    std::shared_ptr<ClickThroughController> controller;
};

TEST_F(ClickThroughControllerTest, StartsClickThroughAndEvaluatesOnce)
{
    input.setPointerLocation({ 10, 10 });
    start();
    EXPECT_TRUE(ignores());
    EXPECT_TRUE(controller->hasGlobalMonitor());
    EXPECT_TRUE(controller->hasLocalMonitor());
    ASSERT_EQ(scene->looks.size(), 1u);
    EXPECT_EQ(scene->looks.front(), (kit::Point { 10, 10 }));
    // The pointer is left of the window, so the look is updated but the scene is not asked to
    // resolve anything.
    EXPECT_TRUE(scene->resolved.empty());
}

TEST_F(ClickThroughControllerTest, TakesEventsOnlyWhereTheSceneResolvesSomething)
{
    start();
    moveTo({ 400, 300 });
    EXPECT_TRUE(ignores());
    ASSERT_FALSE(scene->resolved.empty());
    EXPECT_EQ(scene->resolved.back(), (kit::Point { 400, 300 }));

    moveTo({ 120, 150 });
    EXPECT_FALSE(ignores());
    EXPECT_TRUE(scene->hovering);
    // A click on the card reaches the window; over empty space the panel lets it pass.
    int clicks = 0;
    panel->onMouseEvent = [&](const kit::MouseEvent&) { ++clicks; };
    panel->deliver(
        kit::MouseEvent { .type = kit::MouseEvent::Type::down, .locationInWindow = {}, .modifiers = {} });
    EXPECT_EQ(clicks, 1);
    moveTo({ 400, 300 });
    panel->deliver(
        kit::MouseEvent { .type = kit::MouseEvent::Type::down, .locationInWindow = {}, .modifiers = {} });
    EXPECT_EQ(clicks, 1);
}

TEST_F(ClickThroughControllerTest, LeavingTheWindowClearsTheHoverAndLetsClicksThrough)
{
    start();
    moveTo({ 120, 150 });
    ASSERT_FALSE(ignores());
    // Remembered to show that a pointer outside the window clears the hover without another
    // resolution.
    size_t resolutions = scene->resolved.size();
    moveToScreen({ 10, 10 });
    EXPECT_TRUE(ignores());
    EXPECT_FALSE(scene->hovering);
    EXPECT_GE(scene->hoverClears, 1);
    EXPECT_EQ(scene->resolved.size(), resolutions);
    // The heads still follow the pointer outside the window.
    EXPECT_EQ(scene->looks.back(), (kit::Point { 10, 10 }));
}

TEST_F(ClickThroughControllerTest, CommandInsideTheWindowTakesEverythingAndClearsTheHover)
{
    start();
    moveTo({ 120, 150 });
    int clears = scene->hoverClears;
    size_t resolutions = scene->resolved.size();
    input.setModifierFlags(kit::ModifierFlags {}.with(kit::Modifier::command));
    // Nothing interactive lies here, so Command alone explains why the window takes events.
    moveTo({ 400, 300 });
    EXPECT_FALSE(ignores());
    EXPECT_EQ(scene->hoverClears, clears + 1);
    EXPECT_EQ(scene->resolved.size(), resolutions);
    // Pressing and releasing Command without moving re-evaluates through the window's own monitor.
    const auto command = kit::ModifierFlags {}.with(kit::Modifier::command);
    window->sendEvent(
        kit::KeyEvent { .type = kit::KeyEvent::Type::keyDown, .characters = {}, .modifiers = command });
    EXPECT_FALSE(ignores());
    // The simulated state changes before the key event is sent, because the event triggers the
    // evaluation. The pointer still rests on empty space, so the window lets events through again.
    input.setModifierFlags({});
    window->sendEvent(
        kit::KeyEvent { .type = kit::KeyEvent::Type::keyUp, .characters = {}, .modifiers = {} });
    EXPECT_TRUE(ignores());
}

TEST_F(ClickThroughControllerTest, ReorderingKeepsTheWindowTakingEventsAndRepairsAStuckCarry)
{
    start();
    scene->dragging = true;
    input.setPressedMouseButtons(kit::MouseButtons {}.with(kit::MouseButton::left));
    moveToScreen({ 10, 10 });
    EXPECT_FALSE(ignores());
    EXPECT_EQ(scene->carryCancels, 0);
    EXPECT_EQ(scene->hoverClears, 1); // the one of the first evaluation only

    // A card drag whose button is up: the carry repair runs, but the drag still holds the window.
    input.setPressedMouseButtons({});
    moveToScreen({ 20, 10 });
    EXPECT_EQ(scene->carryCancels, 1);
    EXPECT_FALSE(ignores());

    // A hub carry released over another program is abandoned, and the evaluation goes on.
    scene->dragging = false;
    scene->carrying = true;
    // The button is still up, so the repair ends the carry. Nothing is being reordered after that,
    // and the pointer outside the window gets the usual treatment.
    moveToScreen({ 30, 10 });
    EXPECT_EQ(scene->carryCancels, 2);
    EXPECT_TRUE(ignores());
}

TEST_F(ClickThroughControllerTest, PausedOrHiddenChangesNothing)
{
    start();
    moveTo({ 120, 150 });
    ASSERT_FALSE(ignores());
    size_t looks = scene->looks.size();
    controller->setPaused(true);
    moveToScreen({ 10, 10 });
    EXPECT_FALSE(ignores());
    EXPECT_TRUE(scene->hovering);
    EXPECT_EQ(scene->looks.size(), looks);

    controller->setPaused(false);
    // The pointer is already outside, so a stale flag here also shows that lifting the pause does
    // not evaluate by itself.
    panel->orderOut();
    moveToScreen({ 10, 10 });
    EXPECT_FALSE(ignores());
    EXPECT_EQ(scene->looks.size(), looks);
}

TEST_F(ClickThroughControllerTest, WorksWithTheWindowMonitorAloneAndGoesQuietWhenReleased)
{
    // Must come before start, since the global monitor is requested on creation.
    global.setRefusesMonitors(true);
    start();
    EXPECT_FALSE(controller->hasGlobalMonitor());
    // Without a global monitor a posted event would reach nobody, so the pointer is set by hand
    // and the move goes through the window.
    input.setPointerLocation(kit::Point { 120, 150 } + kit::Point { 1000, 234 });
    window->sendEvent(
        kit::MouseEvent { .type = kit::MouseEvent::Type::moved, .locationInWindow = {}, .modifiers = {} });
    EXPECT_FALSE(ignores());

    global.setRefusesMonitors(false);
    controller.reset();
    start();
    EXPECT_EQ(global.monitorCount(), 1u);
    size_t looks = scene->looks.size();
    controller.reset();
    EXPECT_EQ(global.monitorCount(), 0u);
    global.post(kit::MonitoredEvent::mouseMoved);
    window->sendEvent(
        kit::MouseEvent { .type = kit::MouseEvent::Type::moved, .locationInWindow = {}, .modifiers = {} });
    // Both routes were tried after the release, so an equal count means neither monitor still
    // evaluates.
    EXPECT_EQ(scene->looks.size(), looks);
}

TEST_F(ClickThroughControllerTest, AGoneSceneOrWindowMakesEvaluationsNoOps)
{
    start();
    moveTo({ 120, 150 });
    ASSERT_FALSE(ignores());
    scene.reset();
    moveToScreen({ 10, 10 });
    // The flag keeps its last value. Had the controller kept the scene alive, leaving the window
    // would have turned it to true.
    EXPECT_FALSE(ignores());
    window.reset();
    // With both gone the call must return without touching either, and the release below must cope
    // with a missing window too.
    controller->evaluate();
    controller.reset();
}

} // namespace
} // namespace vidar
