#include "panels/OnboardingView.h"

#include "rig/TickLoop.h"

namespace vidar {

std::shared_ptr<OnboardingView> OnboardingView::create()
{
    return std::shared_ptr<OnboardingView>(new OnboardingView);
}

OnboardingView::OnboardingView()
    : kit::View({})
{
}

void OnboardingView::registerIn(const std::shared_ptr<TickLoop>& clock)
{
    m_calls.add("register(in:)");
    if (clock)
        clock->add(std::static_pointer_cast<OnboardingView>(shared_from_this()));
}

void OnboardingView::goNext()
{
    m_calls.add("goNext()");
    // The finish may close the window that holds this view.
    const auto keep = shared_from_this();
    if (auto finish = onFinish)
        finish(result);
}

void OnboardingView::showCreatedInvite(const std::string& url, const std::string& code)
{
    m_calls.add("showCreatedInvite(" + url + ", " + code + ")");
}

} // namespace vidar
