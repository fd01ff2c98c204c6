#pragma once

#include "kit/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace kit {
class GlobalEventMonitor;
class Window;
} // namespace kit

namespace vidar {

// What the click-through controller asks of the shelf scene on each pointer evaluation.
class ClickThroughScene {
public:
    virtual ~ClickThroughScene() = default;

    // Lets the nearest head look at the pointer (screen points), or at nothing.
    virtual void updateLook(std::optional<kit::Point> screenLocation) = 0;
    // A card is being dragged or a hub row is being carried.
    virtual bool isReordering() const = 0;
    // Abandons a hub row carry whose button was released outside the window.
    virtual void cancelStuckRowCarry() = 0;
    // Updates the hover state for a point in the scene's coordinates and answers whether the window
    // should take mouse events there.
    virtual bool resolvePointer(kit::Point point) = 0;
    // Drops the hover when the pointer has left the window.
    virtual void clearHover() = 0;
    // A screen point in the scene's coordinates.
    virtual kit::Point scenePointFromScreen(kit::Point screenPoint) const = 0;
};

// Keeps the shelf window transparent to the mouse except where the shelf needs the pointer: over the
// surfaces the scene's pointer resolution reports, while a reordering runs, and everywhere while
// Command is held with the pointer inside the window. On every pointer movement, anywhere on the
// desktop, it re-decides the window's flag, lets the nearest head look at the pointer, and clears the
// hover when the pointer leaves the window. It holds neither the window nor the scene; its monitors
// reach it weakly and are removed when it goes. Made once by the application shell; main thread only.
class ClickThroughController : public std::enable_shared_from_this<ClickThroughController> {
public:
    // Starts the window click-through, installs the desktop-wide monitor (moves and left drags over
    // other programs) and the window's own monitor (moves, left drags and modifier changes), then
    // evaluates once. A monitor that cannot be installed is done without. `globalMonitor` may be none
    // and must outlive the controller.
    static std::shared_ptr<ClickThroughController> create(std::weak_ptr<kit::Window> window,
        std::weak_ptr<ClickThroughScene> scene, kit::GlobalEventMonitor* globalMonitor);
    ~ClickThroughController();
    ClickThroughController(const ClickThroughController&) = delete;
    ClickThroughController& operator=(const ClickThroughController&) = delete;

    // One pointer evaluation; also after a window move or a change of the displays.
    void evaluate();

    // While set, evaluations do nothing: the flag, the hover and the heads' look stay as they are.
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }

    bool hasGlobalMonitor() const { return m_globalMonitor.has_value(); }
    bool hasLocalMonitor() const { return m_localMonitor.has_value(); }

private:
    ClickThroughController(std::weak_ptr<kit::Window> window, std::weak_ptr<ClickThroughScene> scene,
        kit::GlobalEventMonitor* globalMonitor);
    void install();
    // Writes the window's flag only when it changes.
    static void setIgnoresMouse(kit::Window& window, bool ignores);

    std::weak_ptr<kit::Window> m_window;
    std::weak_ptr<ClickThroughScene> m_scene;
    kit::GlobalEventMonitor* m_globalMonitorService;
    std::optional<uint64_t> m_globalMonitor;
    std::optional<uint64_t> m_localMonitor;
    bool m_paused { false };
};

} // namespace vidar
