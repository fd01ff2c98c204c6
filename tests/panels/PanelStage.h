#pragma once

#include "kit/Transaction.h"
#include "kit/View.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <memory>

namespace test {

// A popover in a headless window on virtual time: clicks, keys and wheel turns arrive through the
// window as a backend delivers them, and frames are stepped by hand.
class PanelStage : public AnimationTimeTest {
protected:
    // A window of `size` points with the view added to it.
    void mount(const std::shared_ptr<kit::View>& view, kit::Size size = { 1000, 700 })
    {
        host = std::make_unique<kit::HeadlessWindowHost>(size);
        host->contentView().addSubview(view);
        kit::Transaction::flush();
    }

    // Steps `seconds` of frames at 60 a second: the main queue, then the animations.
    void run(double seconds)
    {
        const double dt = 1.0 / 60;
        for (double t = 0; t < seconds; t += dt) {
            time.advance(dt);
            time.engine.evaluate(time.now());
            time.queue.drain();
        }
    }

    // A point of a view, given in its own coordinates, in the window's.
    static kit::Point inWindow(const kit::View& view, kit::Point point)
    {
        return view.convertPointToView(point, nullptr);
    }
    static kit::Point centreOf(const kit::View& view) { return inWindow(view, view.bounds().center()); }

    void click(const kit::View& view) { host->click(centreOf(view)); }

    std::unique_ptr<kit::HeadlessWindowHost> host;
};

} // namespace test
