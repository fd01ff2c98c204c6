#include "panels/OnboardingPanel.h"

#include "kit/CurrentInput.h"
#include "kit/Window.h"
#include "kit/services/Panel.h"
#include "kit/services/Screens.h"
#include "panels/OnboardingView.h"

#include <optional>

namespace vidar {

namespace {

// The window's content: the onboarding view fills it, and a press on anything that does not take
// the press itself (the view's background, titles, boxes) drags the window along.
class OnboardingContentView final : public kit::View {
public:
    static std::shared_ptr<OnboardingContentView> create(const kit::Rect& frame)
    {
        return std::shared_ptr<OnboardingContentView>(new OnboardingContentView(frame));
    }

    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

protected:
    void mouseDown(const kit::MouseEvent& event) override
    {
        if (!window() || event.button != kit::MouseButton::left)
            return;
        m_drag = Drag { .pointer = window()->convertPointToScreen(event.locationInWindow),
            .windowOrigin = window()->frame().origin };
    }
    void mouseDragged(const kit::MouseEvent&) override
    {
        if (!m_drag || !window())
            return;
        // Followed on the screen: a point in a window that moves under the pointer is only as good as
        // the desktop's latest word on where the window is.
        const kit::Point pointer = kit::CurrentInput::pointerLocation();
        window()->setFrameOrigin(m_drag->windowOrigin + (pointer - m_drag->pointer));
    }
    void mouseUp(const kit::MouseEvent& event) override
    {
        if (!m_drag)
            return;
        mouseDragged(event);
        m_drag.reset();
    }

private:
    explicit OnboardingContentView(const kit::Rect& frame)
        : kit::View(frame)
    {
    }

    struct Drag {
        kit::Point pointer;
        kit::Point windowOrigin;
    };
    std::optional<Drag> m_drag;
};

} // namespace

OnboardingPanel::OnboardingPanel(
    const std::function<std::unique_ptr<kit::Panel>(const kit::Rect&)>& makePanel,
    const kit::ScreenService* screens)
    : m_onboarding(OnboardingView::create())
    , m_screens(screens)
{
    auto panel = makePanel({ { 0, 0 }, OnboardingView::size });
    panel->setLevel(kit::WindowLevel::modalPanel);
    // An ordinary window: a click on it gives it the keyboard, whatever had the focus in between.
    panel->setBecomesKeyOnlyIfNeeded(false);
    // Where the desktop cannot show through the window, its corners take the view's own colour.
    panel->setOpaqueFallbackColor(kit::Color::fromRGB255(18, 18, 24));
    m_window = kit::Window::create(std::move(panel));
    auto content = OnboardingContentView::create({ { 0, 0 }, OnboardingView::size });
    m_window->setContentView(content);
    m_onboarding->setFrame(content->bounds());
    content->addSubview(m_onboarding);

    m_onboarding->onResize = [this](kit::Size size) { resize(size); };
    m_onboarding->mainScreenVisibleHeight = [screens]() -> std::optional<double> {
        if (!screens)
            return std::nullopt;
        if (auto main = screens->mainScreen())
            return main->visibleFrame.size.height;
        return std::nullopt;
    };
}

OnboardingPanel::~OnboardingPanel()
{
    // The view may outlive its window (the frame clock or a callback may still hold it).
    m_onboarding->onResize = nullptr;
    m_onboarding->mainScreenVisibleHeight = nullptr;
    m_onboarding->clearPassword();
}

kit::Panel& OnboardingPanel::panel() const
{
    return m_window->panel();
}

void OnboardingPanel::resize(kit::Size size)
{
    m_window->setFrame({ m_window->frame().origin, size });
    if (const auto& content = m_window->contentView())
        content->setFrameSize(size);
    m_onboarding->setFrameSize(size);
    centerOnScreen();
}

void OnboardingPanel::centerOnScreen()
{
    if (!m_screens)
        return;
    std::optional<kit::Screen> screen = m_screens->mainScreen();
    if (!screen) {
        const auto all = m_screens->screens();
        if (all.empty())
            return;
        screen = all.front();
    }
    const kit::Rect visible = screen->visibleFrame;
    const kit::Size size = m_window->frame().size;
    m_window->setFrameOrigin({ visible.midX() - size.width / 2, visible.midY() - size.height / 2 });
}

void OnboardingPanel::makeKeyAndOrderFront()
{
    panel().orderFront();
    panel().makeKey();
}

void OnboardingPanel::orderOut()
{
    panel().orderOut();
    m_onboarding->clearPassword();
}

bool OnboardingPanel::isVisible() const
{
    return panel().isVisible();
}

} // namespace vidar
