/*
 * Moves a window's frame step by step from where it was to a target. start records a run, each
 * advance adds the elapsed time and sets an eased frame in between, and finish sets the exact
 * target and clears the run. Having a run stored is what counts as running.
 */
#include "app/WindowFrameAnimation.h"

#include "kit/TimingFunction.h"
#include "kit/Window.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vidar {

namespace {
constexpr double kSecondsPer150Points = 0.2;
constexpr double kLongest = 0.5;

double mix(double from, double to, double progress)
{
    return from + (to - from) * progress;
}
} // namespace

double WindowFrameAnimation::duration(const kit::Rect& from, const kit::Rect& to)
{
    const double change
        = std::max(std::abs(to.width() - from.width()), std::abs(to.height() - from.height()));
    // A width change of 300 points with a smaller height change takes 0.4 s; 600 points would take
    // 0.8 s and is cut to 0.5 s.
    return std::min(kLongest, kSecondsPer150Points * change / 150);
}

std::optional<kit::Rect> WindowFrameAnimation::target() const
{
    return m_run ? std::optional(m_run->to) : std::nullopt;
}

void WindowFrameAnimation::start(
    kit::Window& window, const kit::Rect& target, double duration, std::function<void()> onStep)
{
    // Comes before the frame is read below, so a new run begins at the old one's target.
    finish();
    m_run = Run { .window = &window,
        .from = window.frame(),
        .to = target,
        .duration = duration,
        .elapsed = 0,
        .onStep = std::move(onStep) };
    // Also keeps a zero duration away from the division in advance.
    if (duration <= 0 || m_run->from == target)
        finish();
}

void WindowFrameAnimation::finish()
{
    if (!m_run)
        return;
    // The run is taken out before the callback, which may then start a new animation without
    // having it cleared here.
    auto run = std::exchange(m_run, std::nullopt);
    run->window->setFrame(run->to);
    if (run->onStep)
        run->onStep();
}

void WindowFrameAnimation::advance(double seconds)
{
    if (!m_run)
        return;
    m_run->elapsed += seconds;
    if (m_run->elapsed >= m_run->duration) {
        finish();
        return;
    }
    const double progress = kit::TimingFunction::easeInEaseOut().evaluate(m_run->elapsed / m_run->duration);
    const kit::Rect& from = m_run->from;
    const kit::Rect& to = m_run->to;
    // Whole points, as the window takes them: no frame of the animation lands between pixels.
    const kit::Rect frame { std::round(mix(from.minX(), to.minX(), progress)),
        std::round(mix(from.minY(), to.minY(), progress)),
        std::round(mix(from.width(), to.width(), progress)),
        std::round(mix(from.height(), to.height(), progress)) };
    m_run->window->setFrame(frame);
    // The step's callback may finish or restart the animation.
    if (auto onStep = m_run->onStep)
        onStep();
}

} // namespace vidar
