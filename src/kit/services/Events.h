#pragma once

#include "kit/Geometry.h"

#include <cstdint>
#include <string>

namespace kit {

// A keyboard modifier. Command is the Super key (Mod4) on this desktop, Option is Alt (Mod1).
enum class Modifier : uint32_t {
    shift = 1u << 0,
    control = 1u << 1,
    option = 1u << 2,
    command = 1u << 3,
    capsLock = 1u << 4,
};

// The modifiers held at one moment.
struct ModifierFlags {
    uint32_t bits { 0 };

    bool operator==(const ModifierFlags&) const = default;
    bool contains(Modifier modifier) const { return (bits & static_cast<uint32_t>(modifier)) != 0; }
    bool isEmpty() const { return bits == 0; }
    ModifierFlags with(Modifier modifier) const { return { bits | static_cast<uint32_t>(modifier) }; }
};

enum class MouseButton : uint32_t {
    left = 1u << 0,
    right = 1u << 1,
    middle = 1u << 2,
};

// The mouse buttons held at one moment.
struct MouseButtons {
    uint32_t bits { 0 };

    bool operator==(const MouseButtons&) const = default;
    bool contains(MouseButton button) const { return (bits & static_cast<uint32_t>(button)) != 0; }
    bool isEmpty() const { return bits == 0; }
    MouseButtons with(MouseButton button) const { return { bits | static_cast<uint32_t>(button) }; }
};

// One pointer event of a window, as its backend delivers it to the window's dispatcher.
struct MouseEvent {
    enum class Type {
        down,
        up,
        // The pointer moved with no button held.
        moved,
        // The pointer moved with `button` held.
        dragged,
        entered,
        exited,
        scrollWheel,
    };

    Type type { Type::moved };
    // In the window's points: origin at its lower-left corner, y up.
    Point locationInWindow;
    // The button that went down or up, or the lowest one held while dragging.
    MouseButton button { MouseButton::left };
    // 1 for a single click, 2 for the second click of a double click, and so on; 0 for events
    // that are not presses or releases.
    int clickCount { 0 };
    ModifierFlags modifiers;
    // Scroll events only: how far the wheel turned, in wheel notches (fractions for smooth
    // scrolling). Positive y scrolls towards the top of the content (wheel turned away from the
    // user), positive x towards its left edge.
    double scrollingDeltaX { 0 };
    double scrollingDeltaY { 0 };
    // Media-clock seconds at which the backend took the event.
    double timestamp { 0 };

    bool operator==(const MouseEvent&) const = default;
};

// Keys that editing and navigation tell apart; every other key is `other`, and its text, if any,
// is in `characters`.
enum class Key {
    // Text committed by the input method outside any key press (a finished compose sequence).
    none,
    other,
    enter,
    escape,
    tab,
    backspace,
    deleteForward,
    left,
    right,
    up,
    down,
    home,
    end,
    pageUp,
    pageDown,
};

// One keyboard event of a window.
struct KeyEvent {
    enum class Type {
        keyDown,
        keyUp,
    };

    Type type { Type::keyDown };
    Key key { Key::other };
    // The UTF-8 text this press typed, exactly as the input method committed it; empty for keys
    // that type nothing (arrows, Enter, shortcuts with Control or Command) and for releases.
    std::string characters;
    // The hardware key code, which does not depend on the keyboard layout.
    uint32_t keyCode { 0 };
    ModifierFlags modifiers;
    // A press produced by holding the key down.
    bool isRepeat { false };
    double timestamp { 0 };

    bool operator==(const KeyEvent&) const = default;
};

} // namespace kit
