#include "ProcessSupport.h"
#include "core/MainQueue.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/ProcessRelauncher.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

// A Wayland session's environment names a Wayland display and often asks GTK for Wayland: the program
// still starts, on X11 through XWayland (here the test's X display stands in for XWayland).
TEST(GtkDesktop, OpensOnX11WhateverTheSessionAsksOfGtk)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "DISPLAY is not set: this test needs an X server";
    kit::GlibMainQueue queue;
    struct Case {
        std::optional<std::string> backend;
    };
    const Case cases[] = { { std::nullopt }, { "wayland" }, { "wayland,x11" }, { "x11" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backend.value_or("(unset)"));
        auto environment = kit::ProcessRelauncher::currentEnvironment();
        environment["WAYLAND_DISPLAY"] = "vidar-test-no-such-wayland";
        environment["XDG_SESSION_TYPE"] = "wayland";
        environment["NO_AT_BRIDGE"] = "1";
        environment.erase("GDK_BACKEND");
        if (c.backend)
            environment["GDK_BACKEND"] = *c.backend;
        EXPECT_EQ(test::runProcess(queue, { KIT_DESKTOP_PROBE }, environment), 0);
    }
}
