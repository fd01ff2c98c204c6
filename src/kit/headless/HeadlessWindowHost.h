#pragma once

#include "core/Expected.h"
#include "kit/Geometry.h"
#include "kit/Image.h"
#include "kit/Snapshot.h"
#include "kit/headless/HeadlessCursorStack.h"
#include "kit/headless/HeadlessInputState.h"
#include "kit/headless/HeadlessPasteboard.h"
#include "kit/services/Events.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace kit {

class CursorStack;
class HeadlessPanel;
class InputState;
class Pasteboard;
class View;
class Window;

// A fixed-size window with no display, for tests and sample tools: a Window on a HeadlessPanel, the
// pointer, buttons and keys driven by hand and delivered through the panel exactly as a backend
// delivers them, and a render of the whole view tree. While it lives it is the process's current
// input state, general pasteboard and cursor stack (the previous ones come back when it goes). Main
// thread only.
class HeadlessWindowHost {
public:
    // A window of `size` points at `origin` on the screen, with the keyboard focus.
    explicit HeadlessWindowHost(Size size, double backingScaleFactor = 2, Point origin = {});
    ~HeadlessWindowHost();
    HeadlessWindowHost(const HeadlessWindowHost&) = delete;
    HeadlessWindowHost& operator=(const HeadlessWindowHost&) = delete;

    Window& window() const { return *m_window; }
    const std::shared_ptr<Window>& sharedWindow() const { return m_window; }
    HeadlessPanel& panel() const { return *m_panel; }
    View& contentView() const;
    HeadlessInputState& input() { return m_input; }
    HeadlessPasteboard& pasteboard() { return m_pasteboard; }
    HeadlessCursorStack& cursors() { return m_cursors; }

    // Pointer events at window points. Drags and releases carry the button of the last press.
    void moveMouse(Point location);
    void mouseDown(Point location, MouseButton button = MouseButton::left, int clickCount = 1);
    void dragMouse(Point location);
    void mouseUp(Point location);
    void click(Point location, int clickCount = 1);
    // Wheel notches; positive y turns towards the top of the content.
    void scrollWheel(Point location, double deltaY, double deltaX = 0);
    // The pointer leaves the window.
    void leaveWindow();

    // Modifiers held from now on, for pointer and key events alike.
    void setModifierFlags(ModifierFlags flags);
    // Types the text one user-perceived character per key press, as an input method commits it.
    void typeText(std::string_view text);
    // Text committed by the input method outside a key press (the end of a compose sequence).
    void commitText(std::string_view text);
    // A key that types nothing (arrows, Enter, Escape, deletion), with the held modifiers.
    void pressKey(Key key);
    // A key by its place (KeyCode) with modifiers, as a shortcut arrives: no text.
    void pressShortcut(uint32_t keyCode, ModifierFlags modifiers);

    // Runs the window's pending layout and follows the pointer now.
    void settle();

    // The whole view tree, laid out first, at the window's scale factor.
    [[nodiscard]] core::Expected<Image, RenderError> render() const;
    [[nodiscard]] core::Expected<void, RenderError> renderToPNG(const std::filesystem::path& path) const;

private:
    void sendMouse(MouseEvent::Type type, Point location, int clickCount);
    void sendKey(KeyEvent event);
    double now() const;

    HeadlessInputState m_input;
    HeadlessPasteboard m_pasteboard;
    HeadlessCursorStack m_cursors;
    InputState* m_previousInput { nullptr };
    Pasteboard* m_previousPasteboard { nullptr };
    CursorStack* m_previousCursors { nullptr };
    HeadlessPanel* m_panel { nullptr };
    std::shared_ptr<Window> m_window;
    MouseButton m_button { MouseButton::left };
    ModifierFlags m_modifiers;
};

} // namespace kit
