#pragma once

#include "kit/Geometry.h"

#include <functional>
#include <memory>

namespace kit {
class Panel;
class ScreenService;
class Window;
} // namespace kit

namespace vidar {

class OnboardingView;

// The first-run window: a borderless 560 x 700 panel at the modal-panel level, on every workspace,
// that moves by its background and takes the keyboard for its text fields. It hosts one onboarding
// view that fills it, follows the view's size (step 2 is larger) and centres itself on the main
// screen again each time. Closing it forgets the typed password. Made by the application shell for
// the first run or the sign-in and dropped when the shelf comes back; main thread only.
class OnboardingPanel final {
public:
    // The window is made by `makePanel` for its content rectangle; `screens` (which must outlive the
    // panel) says where the main screen is, and may be none.
    OnboardingPanel(const std::function<std::unique_ptr<kit::Panel>(const kit::Rect&)>& makePanel,
        const kit::ScreenService* screens);
    ~OnboardingPanel();
    OnboardingPanel(const OnboardingPanel&) = delete;
    OnboardingPanel& operator=(const OnboardingPanel&) = delete;

    const std::shared_ptr<OnboardingView>& onboarding() const { return m_onboarding; }
    kit::Window& window() const { return *m_window; }
    kit::Panel& panel() const;

    // The window's origin becomes the centre of the main screen's visible frame (else the first
    // screen's) less half its size; with no screen at all it stays.
    void centerOnScreen();
    // Gives it the keyboard and puts it in front.
    void makeKeyAndOrderFront();
    // Takes it off the screen and forgets the typed password.
    void orderOut();
    bool isVisible() const;

private:
    // Sizes the window, its content and the view to `size`, then centres it again.
    void resize(kit::Size size);

    std::shared_ptr<kit::Window> m_window;
    std::shared_ptr<OnboardingView> m_onboarding;
    const kit::ScreenService* m_screens;
};

} // namespace vidar
