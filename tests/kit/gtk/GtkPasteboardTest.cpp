/*
 * Copies text to the desktop's pasteboard, then reads it back both directly and through a second
 * client, so each copy is checked from both sides.
 */
#include "kit/gtk/GtkPasteboard.h"

#include "DesktopFixture.h"

#include <gtest/gtest.h>

using GtkPasteboardTest = test::DesktopTest;

TEST_F(GtkPasteboardTest, AnotherProgramPastesWhatWasCopied)
{
    auto& pasteboard = desktop->pasteboard();
    const std::string link = "Заходи ко мне на полку: https://vidar.example/join/AB12CD";
    pasteboard.clearContents();
    pasteboard.setString(link);
    EXPECT_EQ(pasteboard.string(), link);

    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    other.requestClipboardText();
    // An X11 selection is served by its owner, so the loop has to run before the other client can
    // get its answer.
    ASSERT_TRUE(runUntil([&] { return other.clipboardAnswer().has_value(); }));
    EXPECT_EQ(*other.clipboardAnswer(), std::optional<std::string>(link));

    // Copying again replaces the text, for us and for everybody else.
    pasteboard.setString("второй");
    other.requestClipboardText();
    ASSERT_TRUE(runUntil([&] { return other.clipboardAnswer().has_value(); }));
    EXPECT_EQ(*other.clipboardAnswer(), std::optional<std::string>("второй"));
    EXPECT_EQ(pasteboard.string(), "второй");

    pasteboard.clearContents();
    // Either no string or an empty one passes as cleared.
    EXPECT_EQ(pasteboard.string().value_or(""), "");
}
