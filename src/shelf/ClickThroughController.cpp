/*
 * Decides, whenever a pointer event arrives, whether the window takes the mouse or lets it
 * through. Both monitors and the first call from install() lead into evaluate(), which writes the
 * outcome to the panel through setIgnoresMouse(). Its checks run by precedence: pause, visibility,
 * reordering, window bounds, Command, then the scene's own resolution. The window and the scene
 * are locked anew for each evaluation, so either may go away before the controller.
 */
#include "shelf/ClickThroughController.h"

#include "kit/CurrentInput.h"
#include "kit/Window.h"
#include "kit/services/EventMonitors.h"
#include "kit/services/Panel.h"

namespace vidar {

namespace {
constexpr kit::EventMask kGlobalMask
    = kit::EventMask {}.with(kit::MonitoredEvent::mouseMoved).with(kit::MonitoredEvent::leftMouseDragged);
constexpr kit::EventMask kLocalMask = kGlobalMask.with(kit::MonitoredEvent::flagsChanged);
} // namespace

std::shared_ptr<ClickThroughController> ClickThroughController::create(std::weak_ptr<kit::Window> window,
    std::weak_ptr<ClickThroughScene> scene, kit::GlobalEventMonitor* globalMonitor)
{
    // The constructor is private, which rules out std::make_shared. install() has to wait until a
    // shared_ptr owns the object, because weak_from_this() yields an empty pointer before that.
    auto controller = std::shared_ptr<ClickThroughController>(
        new ClickThroughController(std::move(window), std::move(scene), globalMonitor));
    controller->install();
    return controller;
}

ClickThroughController::ClickThroughController(std::weak_ptr<kit::Window> window,
    std::weak_ptr<ClickThroughScene> scene, kit::GlobalEventMonitor* globalMonitor)
    : m_window(std::move(window))
    , m_scene(std::move(scene))
    , m_globalMonitorService(globalMonitor)
{
}

ClickThroughController::~ClickThroughController()
{
    if (m_globalMonitor && m_globalMonitorService)
        m_globalMonitorService->removeMonitor(*m_globalMonitor);
    if (m_localMonitor) {
        if (auto window = m_window.lock())
            window->removeEventMonitor(*m_localMonitor);
    }
}

void ClickThroughController::install()
{
    // The window starts fully click-through until an evaluation finds something to take.
    if (auto window = m_window.lock())
        setIgnoresMouse(*window, true);
    std::weak_ptr<ClickThroughController> weak = weak_from_this();
    // The handler captures a weak pointer, so a registered monitor does not keep the controller
    // alive and the destructor can run and remove it.
    auto handler = [weak](kit::MonitoredEvent) {
        if (auto controller = weak.lock())
            controller->evaluate();
    };
    if (m_globalMonitorService)
        m_globalMonitor = m_globalMonitorService->addMonitor(kGlobalMask, handler);
    if (auto window = m_window.lock())
        m_localMonitor = window->addEventMonitor(kLocalMask, handler);
    evaluate();
}

void ClickThroughController::setIgnoresMouse(kit::Window& window, bool ignores)
{
    if (window.panel().ignoresMouseEvents() != ignores)
        window.panel().setIgnoresMouseEvents(ignores);
}

void ClickThroughController::evaluate()
{
    if (m_paused)
        return;
    auto window = m_window.lock();
    auto scene = m_scene.lock();
    // With the panel hidden, the flag and the hover keep their last values until a later
    // evaluation.
    if (!window || !scene || !window->panel().isVisible())
        return;
    kit::Point pointer = kit::CurrentInput::pointerLocation();
    // The heads follow the pointer even outside the window.
    scene->updateLook(pointer);

    if (scene->isReordering()) {
        // A hub row carry whose button went up over another program is abandoned; a card drag ends
        // through the card's own mouse handling.
        if (!kit::CurrentInput::pressedMouseButtons().contains(kit::MouseButton::left))
            scene->cancelStuckRowCarry();
        // Asked again because the cancel may have ended the reordering; the pointer then goes
        // through the ordinary checks below in the same pass. A reordering that goes on keeps the
        // mouse even outside the frame, so this comes before the bounds check.
        if (scene->isReordering()) {
            setIgnoresMouse(*window, false);
            return;
        }
    }
    if (!window->frame().contains(pointer)) {
        setIgnoresMouse(*window, true);
        scene->clearHover();
        return;
    }
    // With Command held the whole window is a handle for moving it.
    if (kit::CurrentInput::modifierFlags().contains(kit::Modifier::command)) {
        scene->clearHover();
        setIgnoresMouse(*window, false);
        return;
    }
    bool takes = scene->resolvePointer(scene->scenePointFromScreen(pointer));
    setIgnoresMouse(*window, !takes);
}

} // namespace vidar
