#pragma once

#include "kit/services/Panel.h"

#include <optional>

namespace kit {

// A Panel with no display: it keeps its frame, level, key status and root layer, shows nothing and
// delivers only the events a test hands to it with deliver(). The keyboard focus moves exactly as
// makeKey() and resignKey() say. For tests and the headless window host; main thread only.
class HeadlessPanel final : public Panel {
public:
    explicit HeadlessPanel(const Rect& frame, double backingScaleFactor = 2);

    Rect frame() const override { return m_frame; }
    void setFrame(const Rect& frame) override;
    void orderFront() override { m_visible = true; }
    void orderOut() override { m_visible = false; }
    bool isVisible() const override { return m_visible; }
    bool isOnScreen() const override { return m_visible; }
    WindowLevel level() const override { return m_level; }
    void setLevel(WindowLevel level) override { m_level = level; }
    bool ignoresMouseEvents() const override { return m_ignoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores) override { m_ignoresMouseEvents = ignores; }
    double backingScaleFactor() const override { return m_backingScaleFactor; }
    std::optional<Screen> screen() const override { return m_screen; }
    bool isKey() const override { return m_key; }
    void makeKey() override;
    void resignKey() override;
    std::shared_ptr<Layer> rootLayer() const override { return m_root; }
    void setRootLayer(std::shared_ptr<Layer> layer) override { m_root = std::move(layer); }
    void setOpaqueFallbackColor(const Color&) override { }
    std::unique_ptr<DisplayLink> makeDisplayLink() override;

    void setBackingScaleFactor(double scale) { m_backingScaleFactor = scale; }
    void setScreen(std::optional<Screen> screen) { m_screen = std::move(screen); }
    // The desktop gave the focus to another window (or back to this one).
    void setKeyFromDesktop(bool key);
    // The desktop moves or resizes the panel on its own, as a window manager does; the frame goes
    // through constrainFrame first.
    void setFrameFromDesktop(const Rect& frame);

    // Hands an event to whoever listens, as a backend would; pointer events are dropped while the
    // panel ignores the mouse.
    void deliver(const MouseEvent& event);
    void deliver(const KeyEvent& event);

private:
    void setKey(bool key);

    Rect m_frame;
    double m_backingScaleFactor;
    bool m_visible { false };
    WindowLevel m_level { WindowLevel::normal };
    bool m_ignoresMouseEvents { false };
    std::optional<Screen> m_screen;
    bool m_key { false };
    std::shared_ptr<Layer> m_root;
};

} // namespace kit
