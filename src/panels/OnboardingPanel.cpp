#include "panels/OnboardingPanel.h"

namespace vidar {

OnboardingPanel::OnboardingPanel()
    : m_onboarding(OnboardingView::create())
{
}

void OnboardingPanel::makeKeyAndOrderFront()
{
    m_calls.add("makeKeyAndOrderFront()");
    m_visible = true;
}

void OnboardingPanel::orderOut()
{
    m_calls.add("orderOut()");
    m_visible = false;
}

} // namespace vidar
