#include "kit/gtk/TimerDisplayLink.h"

#include "DesktopFixture.h"
#include "kit/gtk/GlibMainQueue.h"
#include "support/Patience.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using kit::GlibMainQueue;
using kit::TimerDisplayLink;

namespace {

// Whether `seconds` lies on a boundary of `rate` refreshes per second, to the microsecond the loop
// schedules with.
bool onBoundary(double seconds, double rate)
{
    const double periods = seconds * rate;
    return std::abs(periods - std::round(periods)) * (1e6 / rate) <= 1.0;
}

} // namespace

TEST(TimerDisplayLink, FiresOnRefreshBoundariesWithTheirTimestamps)
{
    GlibMainQueue queue;
    TimerDisplayLink link(100);
    std::vector<double> stamps;
    std::vector<double> firedAt;
    link.onFrame = [&](double timestamp) {
        stamps.push_back(timestamp);
        firedAt.push_back(queue.now());
    };
    link.start();
    ASSERT_TRUE(queue.runUntil([&] { return stamps.size() >= 10; }, test::kPatience));
    for (size_t i = 0; i < stamps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(onBoundary(stamps[i], 100)) << stamps[i];
        // A frame is reported once its moment has come, never ahead of it.
        EXPECT_LE(stamps[i], firedAt[i] + 1e-6);
        if (i > 0) {
            EXPECT_GE(stamps[i] - stamps[i - 1], 0.01 - 1e-6);
        }
    }
}

TEST(TimerDisplayLink, PausedLinkIsSilentAndResumesOnTheNextRefresh)
{
    GlibMainQueue queue;
    TimerDisplayLink link(200);
    int frames = 0;
    double lastStamp = 0;
    link.onFrame = [&](double timestamp) {
        ++frames;
        lastStamp = timestamp;
    };
    link.start();
    ASSERT_TRUE(queue.runUntil([&] { return frames >= 2; }, test::kPatience));
    link.setPaused(true);
    EXPECT_TRUE(link.isPaused());
    const int before = frames;
    // Paused, the link arms nothing: the loop comes to rest without another frame.
    ASSERT_TRUE(test::runUntilLoopIsQuiet(nullptr, test::kPatience));
    EXPECT_EQ(frames, before);

    const double resumedAt = queue.now();
    link.setPaused(false);
    ASSERT_TRUE(queue.runUntil([&] { return frames > before; }, test::kPatience));
    // No stale frame from the paused time is delivered after resuming.
    EXPECT_GT(lastStamp, resumedAt);
}

TEST(TimerDisplayLink, LinksOfOneRateFireTogetherInPriorityOrder)
{
    GlibMainQueue queue;
    TimerDisplayLink late(50, 10);
    TimerDisplayLink early(50, 0);
    std::vector<std::pair<char, double>> calls;
    late.onFrame = [&](double t) { calls.push_back({ 'L', t }); };
    early.onFrame = [&](double t) { calls.push_back({ 'E', t }); };
    late.start();
    early.start();
    // On a busy machine a refresh may pass between the two starts, so the late link can fire alone
    // first; from the first refresh both saw, every refresh fires both, the early one first.
    const auto firstShared = [&] {
        return std::find_if(calls.begin(), calls.end(), [](const auto& call) { return call.first == 'E'; });
    };
    ASSERT_TRUE(queue.runUntil([&] { return calls.end() - firstShared() >= 8; }, test::kPatience));
    const auto shared = std::vector(firstShared(), calls.end());
    for (size_t i = 0; i + 1 < 8; i += 2) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shared[i].first, 'E');
        EXPECT_EQ(shared[i + 1].first, 'L');
        EXPECT_EQ(shared[i].second, shared[i + 1].second);
    }
    // Only a refresh before the early link started may have fired the late one alone.
    for (auto call = calls.begin(); call != firstShared(); ++call)
        EXPECT_EQ(call->first, 'L');
    EXPECT_LE(firstShared() - calls.begin(), 1);
}

TEST(TimerDisplayLink, HandlerMayDestroyItsOwnLink)
{
    GlibMainQueue queue;
    auto link = std::make_unique<TimerDisplayLink>(120);
    int frames = 0;
    link->onFrame = [&](double) {
        ++frames;
        link.reset();
    };
    link->start();
    ASSERT_TRUE(queue.runUntil([&] { return !link; }, test::kPatience));
    ASSERT_TRUE(test::runUntilLoopIsQuiet(nullptr, test::kPatience));
    EXPECT_EQ(frames, 1);
}

TEST(TimerDisplayLink, StoppedLinkStaysStopped)
{
    GlibMainQueue queue;
    TimerDisplayLink link(120);
    int frames = 0;
    link.onFrame = [&](double) {
        ++frames;
        link.stop();
        link.onFrame = nullptr;
    };
    link.start();
    ASSERT_TRUE(queue.runUntil([&] { return frames == 1; }, test::kPatience));
    link.start();
    link.setPaused(false);
    ASSERT_TRUE(test::runUntilLoopIsQuiet(nullptr, test::kPatience));
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(link.isRunning());
}

TEST(TimerDisplayLink, UnusableRatesFallBackToSixty)
{
    for (double rate : { 0.0, -5.0, std::nan("") }) {
        SCOPED_TRACE(rate);
        EXPECT_EQ(TimerDisplayLink(rate).refreshRate(), 60.0);
    }
}

TEST(TimerDisplayLink, APausedLinkDeliversEachRequestedFrameOnce)
{
    GlibMainQueue queue;
    TimerDisplayLink link(100);
    std::vector<double> stamps;
    link.onFrame = [&](double timestamp) { stamps.push_back(timestamp); };
    link.setPaused(true);
    link.requestFrame(); // before start: nothing to deliver from
    link.start();
    link.requestFrame();
    link.requestFrame(); // the same request
    ASSERT_TRUE(queue.runUntil([&] { return stamps.size() == 1; }, test::kPatience));
    EXPECT_TRUE(onBoundary(stamps[0], 100)) << stamps[0];
    EXPECT_LE(stamps[0], queue.now() + 1e-6);
    // Delivered, the request arms nothing more.
    ASSERT_TRUE(test::runUntilLoopIsQuiet(nullptr, test::kPatience));
    EXPECT_EQ(stamps.size(), 1u);
    EXPECT_TRUE(link.isPaused());

    // A second request after that refresh comes on a later one.
    link.requestFrame();
    ASSERT_TRUE(queue.runUntil([&] { return stamps.size() == 2; }, test::kPatience));
    EXPECT_GE(stamps[1] - stamps[0], 0.01 - 1e-6);
}

TEST(TimerDisplayLink, AFrameRequestedDuringARefreshComesInThatRefresh)
{
    GlibMainQueue queue;
    TimerDisplayLink tick(50, 0);
    TimerDisplayLink draw(50, 10);
    std::vector<std::pair<char, double>> calls;
    draw.onFrame = [&](double t) { calls.push_back({ 'D', t }); };
    draw.setPaused(true);
    draw.start();
    tick.onFrame = [&](double t) {
        calls.push_back({ 'T', t });
        if (calls.size() < 6)
            draw.requestFrame();
    };
    tick.start();
    ASSERT_TRUE(queue.runUntil([&] { return calls.size() >= 6; }, test::kPatience));
    for (size_t i = 0; i + 1 < 6; i += 2) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].first, 'T');
        EXPECT_EQ(calls[i + 1].first, 'D');
        EXPECT_EQ(calls[i].second, calls[i + 1].second);
    }
}

TEST(TimerDisplayLink, APreferredRateWakesOnlyOnTheRefreshesItNeeds)
{
    GlibMainQueue queue;
    TimerDisplayLink link(240);
    link.setPreferredFrameRate(60);
    std::vector<double> stamps;
    link.onFrame = [&](double timestamp) { stamps.push_back(timestamp); };
    link.start();
    ASSERT_TRUE(queue.runUntil([&] { return stamps.size() >= 12; }, test::kPatience));
    // Still the display's refreshes, but only one for each multiple of 1/60 s that passed (a late
    // wake-up may bring the next one closer, never add one).
    for (size_t i = 0; i < stamps.size(); ++i)
        EXPECT_TRUE(onBoundary(stamps[i], 240)) << i << ": " << stamps[i];
    const double span = stamps.back() - stamps.front();
    EXPECT_LE(static_cast<double>(stamps.size() - 1), span * 60 + 1);

    // Back to every refresh: two frames come closer together than 1/60 s, as soon as the loop is woken
    // in time for two refreshes in a row (however late a busy machine wakes it meanwhile).
    link.setPreferredFrameRate(0);
    const size_t before = stamps.size();
    auto sawAdjacent = [&] {
        for (size_t i = before + 1; i < stamps.size(); ++i)
            if (stamps[i] - stamps[i - 1] < 1.0 / 60 - 1e-6)
                return true;
        return false;
    };
    EXPECT_TRUE(queue.runUntil(sawAdjacent, test::kPatience));
}

namespace {

// Counts the turns of the default main loop: each turn polls once.
struct PollCounter {
    static inline GPollFunc original = nullptr;
    static inline long polls = 0;
    static gint poll(GPollFD* fds, guint count, gint timeout)
    {
        ++polls;
        return original(fds, count, timeout);
    }
    PollCounter()
    {
        original = g_main_context_get_poll_func(nullptr);
        g_main_context_set_poll_func(nullptr, &PollCounter::poll);
    }
    ~PollCounter() { g_main_context_set_poll_func(nullptr, original); }
};

} // namespace

TEST(TimerDisplayLink, AGroupRunsAFramesStagesInOneTurnOfTheLoop)
{
    GlibMainQueue queue;
    PollCounter counter;
    kit::RefreshGroup group;
    // Made in the reverse order of their stages: the priorities order them.
    TimerDisplayLink draw(50, kit::FrameStage::draw, &group);
    TimerDisplayLink animation(50, kit::FrameStage::animation, &group);
    TimerDisplayLink tick(50, kit::FrameStage::tick, &group);
    struct Call {
        char stage;
        double timestamp;
        long turn;
    };
    std::vector<Call> calls;
    draw.onFrame = [&](double t) { calls.push_back({ 'D', t, PollCounter::polls }); };
    animation.onFrame = [&](double t) {
        calls.push_back({ 'A', t, PollCounter::polls });
        draw.requestFrame();
    };
    tick.onFrame = [&](double t) {
        calls.push_back({ 'T', t, PollCounter::polls });
        if (calls.size() < 9)
            animation.requestFrame();
    };
    draw.setPaused(true);
    animation.setPaused(true);
    draw.start();
    animation.start();
    tick.start();
    ASSERT_TRUE(queue.runUntil([&] { return calls.size() >= 9; }, 5.0));
    for (size_t i = 0; i + 2 < 9; i += 3) {
        SCOPED_TRACE(i);
        EXPECT_EQ(calls[i].stage, 'T');
        EXPECT_EQ(calls[i + 1].stage, 'A');
        EXPECT_EQ(calls[i + 2].stage, 'D');
        EXPECT_EQ(calls[i + 1].timestamp, calls[i].timestamp);
        EXPECT_EQ(calls[i + 2].timestamp, calls[i].timestamp);
        // No poll between the stages of a frame.
        EXPECT_EQ(calls[i + 1].turn, calls[i].turn);
        EXPECT_EQ(calls[i + 2].turn, calls[i].turn);
        if (i > 0) {
            EXPECT_GT(calls[i].turn, calls[i - 1].turn);
        }
    }
}

TEST(TimerDisplayLink, AGroupMemberMayGoWhileTheGroupRuns)
{
    GlibMainQueue queue;
    kit::RefreshGroup group;
    auto survivor = std::make_unique<TimerDisplayLink>(100, kit::FrameStage::draw, &group);
    auto doomed = std::make_unique<TimerDisplayLink>(100, kit::FrameStage::animation, &group);
    auto first = std::make_unique<TimerDisplayLink>(100, kit::FrameStage::tick, &group);
    std::vector<double> firstFrames, doomedFrames, survivorFrames;
    survivor->onFrame = [&](double t) { survivorFrames.push_back(t); };
    doomed->onFrame = [&](double t) { doomedFrames.push_back(t); };
    first->onFrame = [&](double t) {
        firstFrames.push_back(t);
        // All three are due at this refresh: the one that would fire next goes, and so does this one;
        // the third still fires in the same refresh.
        doomed.reset();
        first.reset();
    };
    survivor->start();
    doomed->start();
    first->start();
    ASSERT_TRUE(queue.runUntil([&] { return !first; }, 5.0));
    ASSERT_EQ(firstFrames.size(), 1u);
    EXPECT_TRUE(doomedFrames.empty());
    ASSERT_FALSE(survivorFrames.empty());
    EXPECT_EQ(survivorFrames.front(), firstFrames.front());
}

TEST(TimerDisplayLink, EveryMemberOfAPassShowsTheSameFrameHoweverLongTheOnesBeforeItTake)
{
    GlibMainQueue queue;
    kit::RefreshGroup group;
    TimerDisplayLink tick(100, kit::FrameStage::tick, &group);
    TimerDisplayLink draw(100, kit::FrameStage::draw, &group);
    std::vector<double> ticks, draws;
    tick.onFrame = [&](double t) {
        ticks.push_back(t);
        // A slow stage: the draw after it runs more than two refreshes later, in the same pass.
        const int64_t until = g_get_monotonic_time() + 25'000;
        while (g_get_monotonic_time() < until) { }
    };
    draw.onFrame = [&](double t) { draws.push_back(t); };
    tick.start();
    draw.start();
    ASSERT_TRUE(queue.runUntil([&] { return !draws.empty(); }, 5.0));
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(draws.front(), ticks.front());
}

TEST(TimerDisplayLink, AGroupOfPausedLinksSleeps)
{
    GlibMainQueue queue;
    kit::RefreshGroup group;
    TimerDisplayLink draw(200, kit::FrameStage::draw, &group);
    TimerDisplayLink tick(200, kit::FrameStage::tick, &group);
    int frames = 0;
    draw.onFrame = [&](double) { ++frames; };
    tick.onFrame = [&](double) { ++frames; };
    draw.setPaused(true);
    tick.setPaused(true);
    draw.start();
    tick.start();
    PollCounter counter;
    queue.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(frames, 0);
    // The loop waits for its own timeout (and turns a few times for what earlier tests left behind); a
    // group that woke at every refresh would turn it some forty times.
    EXPECT_LE(PollCounter::polls, 10);

    // A request wakes it for that one refresh.
    draw.requestFrame();
    ASSERT_TRUE(queue.runUntil([&] { return frames == 1; }, 5.0));
    queue.runUntil([] { return false; }, 0.05);
    EXPECT_EQ(frames, 1);
}

// A clock whose frames matter only for what goes on unseen wakes at its resting rate while nothing
// shown moves, and at its preferred rate again as soon as a window of the group shows motion.
TEST(TimerDisplayLink, AStillGroupWakesARestingLinkOnlyAtItsRestingRate)
{
    GlibMainQueue queue;
    kit::RefreshGroup group;
    const double made = queue.now();
    TimerDisplayLink link(60, kit::FrameStage::tick, &group);
    TimerDisplayLink eager(60, kit::FrameStage::tick, &group);
    link.setPreferredFrameRate(24);
    link.setRestingFrameRate(2);
    eager.setPreferredFrameRate(24);
    std::vector<double> stamps;
    std::vector<double> eagerStamps;
    link.onFrame = [&](double timestamp) { stamps.push_back(timestamp); };
    eager.onFrame = [&](double timestamp) { eagerStamps.push_back(timestamp); };
    link.start();
    eager.start();
    auto gap = [&](size_t i) { return stamps[i] - stamps[i - 1]; };

    // Nothing shown has moved since the group was made: for a second the link keeps its preferred
    // rate, then it slows down.
    ASSERT_TRUE(queue.runUntil([&] { return queue.now() >= made + 1.2; }, test::kPatience));
    EXPECT_GE(stamps.size(), 6u);
    const size_t resting = stamps.size() + 2;
    const size_t eagerBefore = eagerStamps.size();
    ASSERT_TRUE(queue.runUntil([&] { return stamps.size() >= resting + 2; }, test::kPatience));
    for (size_t i = resting; i < stamps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(gap(i), 0.5 - 1.0 / 60 - 1e-6);
    }
    // A link without a resting rate keeps its preferred one all along.
    EXPECT_GE(eagerStamps.size() - eagerBefore, 12u);

    // Something shown moves: the next frames come at the preferred rate.
    group.noteShownMotion();
    const size_t moved = stamps.size();
    ASSERT_TRUE(queue.runUntil([&] { return stamps.size() >= moved + 6; }, test::kPatience));
    EXPECT_LT(stamps[moved + 5] - stamps[moved], 1.0);
    // Each frame after the first falls on a later multiple of the preferred period than the one before
    // (a late wake-up may show a refresh just short of one, and the next frame then comes a refresh
    // later), so five frames span at least four periods: far more than five refreshes at 60.
    EXPECT_GE(stamps[moved + 5] - stamps[moved], 4.0 / 24 - 1e-6);
}
