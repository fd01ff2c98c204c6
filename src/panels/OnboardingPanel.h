#pragma once

#include "core/CallRecord.h"
#include "panels/OnboardingView.h"

#include <memory>

namespace vidar {

// The borderless floating first-run window around its onboarding view. Until its window is built it
// is the least version the shell needs: it holds the view and records what it is asked to do. Main
// thread only.
class OnboardingPanel final {
public:
    OnboardingPanel();

    const std::shared_ptr<OnboardingView>& onboarding() const { return m_onboarding; }

    // Centres the window on the main screen's visible frame.
    void centerOnScreen() { m_calls.add("centerOnScreen()"); }
    // Gives it the keyboard and puts it in front.
    void makeKeyAndOrderFront();
    void orderOut();
    bool isVisible() const { return m_visible; }
    // Whether the first run has a window of its own on screen. Until it has, the shelf is not taken
    // off the screen for it, or a first launch would show nothing at all.
    static constexpr bool showsWindow = false;

    const core::CallRecord& calls() const { return m_calls; }

private:
    std::shared_ptr<OnboardingView> m_onboarding;
    bool m_visible { false };
    core::CallRecord m_calls;
};

} // namespace vidar
