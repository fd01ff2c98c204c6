/*
 * Checks how X11 input state becomes the kit's modifiers, buttons and pointer position. The first
 * test feeds hand-made state masks to the two static converters and needs no display. The desktop
 * tests drive the server with xdotool and then read the session's input object, so each injection
 * must succeed before its reading means anything.
 */
#include "kit/gtk/X11InputState.h"

#include "DesktopFixture.h"

#include <gtest/gtest.h>

#include <X11/X.h>

using kit::Modifier;
using kit::ModifierFlags;
using kit::MouseButton;
using kit::MouseButtons;
using kit::X11InputState;

TEST(X11InputState, ReadsTheServersStateBits)
{
    struct Case {
        unsigned state;
        ModifierFlags modifiers;
        MouseButtons buttons;
    };
    // Each mask goes through both converters, so a row also proves that button bits don't leak
    // into the modifiers or the reverse. Mod1 reads as option and Mod4 as command.
    const Case cases[] = {
        { 0, {}, {} },
        { Mod4Mask, ModifierFlags {}.with(Modifier::command), {} },
        { ShiftMask | ControlMask | Mod1Mask,
            ModifierFlags {}.with(Modifier::shift).with(Modifier::control).with(Modifier::option), {} },
        { LockMask | Button1Mask, ModifierFlags {}.with(Modifier::capsLock),
            MouseButtons {}.with(MouseButton::left) },
        { Button2Mask | Button3Mask, {}, MouseButtons {}.with(MouseButton::middle).with(MouseButton::right) },
        // Num Lock (Mod2) and the other modifiers mean nothing here.
        { Mod2Mask | Mod3Mask | Mod5Mask, {}, {} },
    };
    for (const auto& c : cases) {
        // A failure prints the mask in decimal: Shift, Control and Mod1 together show as 13 (1 + 4
        // + 8).
        SCOPED_TRACE(c.state);
        EXPECT_EQ(X11InputState::modifierFlagsFromState(c.state), c.modifiers);
        EXPECT_EQ(X11InputState::mouseButtonsFromState(c.state), c.buttons);
    }
}

using X11InputStateDesktopTest = test::DesktopTest;

TEST_F(X11InputStateDesktopTest, PointerIsInYUpScreenPointsWhereverItIs)
{
    auto& input = desktop->input();
    ASSERT_TRUE(xdotool("mousemove 123 456"));
    EXPECT_EQ(input.pointerLocation(), (kit::Point { 123, rootHeight() - 456.0 }));
    ASSERT_TRUE(xdotool("mousemove 0 " + std::to_string(rootHeight() - 1)));
    // X counts rows down from the top, so the bottom row, rootHeight() - 1, flips to 1 and not 0.
    EXPECT_EQ(input.pointerLocation(), (kit::Point { 0, 1 }));
}

TEST_F(X11InputStateDesktopTest, HeldButtonsAndModifiersAreSeenWithoutAnyWindow)
{
    auto& input = desktop->input();
    struct Case {
        const char* keys;
        ModifierFlags modifiers;
    };
    const Case cases[] = {
        { "super", ModifierFlags {}.with(Modifier::command) },
        { "shift+alt", ModifierFlags {}.with(Modifier::shift).with(Modifier::option) },
        { "ctrl", ModifierFlags {}.with(Modifier::control) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(xdotool(std::string("keydown ") + c.keys));
        EXPECT_EQ(input.modifierFlags(), c.modifiers);
        ASSERT_TRUE(xdotool(std::string("keyup ") + c.keys));
        // The server keeps keys down until they are released, so a leftover here would add itself
        // to the next case.
        EXPECT_EQ(input.modifierFlags(), ModifierFlags {});
    }

    ASSERT_TRUE(xdotool("mousemove 700 700 mousedown 1"));
    EXPECT_EQ(input.pressedMouseButtons(), MouseButtons {}.with(MouseButton::left));
    ASSERT_TRUE(xdotool("mousedown 3"));
    // Button 1 is still down, so both must show; X numbers the right button 3, and 2 is the middle
    // one.
    EXPECT_EQ(input.pressedMouseButtons(), MouseButtons {}.with(MouseButton::left).with(MouseButton::right));
    ASSERT_TRUE(xdotool("mouseup 3 mouseup 1"));
    EXPECT_EQ(input.pressedMouseButtons(), MouseButtons {});
}
