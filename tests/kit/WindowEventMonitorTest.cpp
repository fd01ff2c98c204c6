/*
 * Registers handlers on a headless window, drives the mouse and modifiers through the host, and
 * compares the events recorded. A handler is told just the kinds set in its mask, and the id
 * returned by registration is what removes it.
 */
#include "kit/Window.h"
#include "kit/headless/HeadlessWindowHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace kit {
namespace {

TEST(WindowEventMonitor, TellsMovesDragsAndModifierChangesBeforeTheViews)
{
    HeadlessWindowHost host({ 200, 100 });
    std::vector<MonitoredEvent> seen;
    auto all = EventMask {}
                   .with(MonitoredEvent::mouseMoved)
                   .with(MonitoredEvent::leftMouseDragged)
                   .with(MonitoredEvent::flagsChanged);
    host.window().addEventMonitor(all, [&](MonitoredEvent event) { seen.push_back(event); });
    // Records a blank event as its own mark, which shows that handlers run in the order they were
    // added.
    uint64_t movesOnly = host.window().addEventMonitor(
        EventMask {}.with(MonitoredEvent::mouseMoved), [&](MonitoredEvent) { seen.push_back({}); });

    host.moveMouse({ 10, 10 });
    EXPECT_EQ(seen, (std::vector<MonitoredEvent> { MonitoredEvent::mouseMoved, MonitoredEvent {} }));
    seen.clear();
    host.window().removeEventMonitor(movesOnly);

    host.mouseDown({ 10, 10 });
    host.dragMouse({ 20, 10 });
    host.mouseUp({ 20, 10 });
    EXPECT_EQ(seen, (std::vector<MonitoredEvent> { MonitoredEvent::leftMouseDragged }));
    seen.clear();

    // A change of the held modifiers is told once, before the event that carries it.
    host.setModifierFlags(ModifierFlags {}.with(Modifier::command));
    host.moveMouse({ 30, 10 });
    host.moveMouse({ 40, 10 });
    EXPECT_EQ(seen,
        (std::vector<MonitoredEvent> {
            MonitoredEvent::flagsChanged, MonitoredEvent::mouseMoved, MonitoredEvent::mouseMoved }));
}

TEST(WindowEventMonitor, AHandlerMayRemoveItself)
{
    HeadlessWindowHost host({ 200, 100 });
    int calls = 0;
    uint64_t id = 0;
    // The id is captured by reference, since it is known only once registration returns. The
    // removal happens while the window is telling its handlers, so that walk must bear a changing
    // list.
    id = host.window().addEventMonitor(EventMask {}.with(MonitoredEvent::mouseMoved), [&](MonitoredEvent) {
        ++calls;
        host.window().removeEventMonitor(id);
    });
    host.moveMouse({ 10, 10 });
    host.moveMouse({ 20, 10 });
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace kit
