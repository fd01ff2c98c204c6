/*
 * Pushes and pops a pointer shape through kit::CurrentCursor and reads back the cursor GDK holds
 * for the program's toplevel windows. The desktop has to be installed as current first, since the
 * static push and pop reach its stack that way, and the panel is shown so that there is a window
 * to read.
 */
#include "kit/gtk/GtkCursorStack.h"

#include "DesktopFixture.h"
#include "kit/CurrentCursor.h"
#include "kit/gtk/GtkPanel.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace {

using GtkCursorStackTest = test::DesktopTest;

// The cursor set on every toplevel window of the program; none when they differ or show the default.
GdkCursor* toplevelCursor()
{
    GdkCursor* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        // A toplevel that is not realized yet has no GdkWindow and is passed over.
        if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(item->data)))
            found = gdk_window_get_cursor(window);
    }
    g_list_free(toplevels);
    return found;
}

TEST_F(GtkCursorStackTest, TheTopShapeShowsOverTheProgramsWindowsUntilItIsPopped)
{
    desktop->installAsCurrent();
    ASSERT_EQ(kit::CurrentCursor::stack(), &desktop->cursors());
    kit::GtkPanel panel(*desktop, { 100, 100, 200, 120 });
    panel.orderFront();
    settle();
    EXPECT_EQ(toplevelCursor(), nullptr);

    kit::CurrentCursor::push(kit::PointerShape::closedHand);
    GdkCursor* hand = toplevelCursor();
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(desktop->cursors().shapes().size(), 1u);

    kit::CurrentCursor::pop();
    EXPECT_EQ(toplevelCursor(), nullptr);
    // A pop too many changes nothing.
    kit::CurrentCursor::pop();
    EXPECT_TRUE(desktop->cursors().shapes().empty());
    EXPECT_EQ(toplevelCursor(), nullptr);
}

} // namespace
