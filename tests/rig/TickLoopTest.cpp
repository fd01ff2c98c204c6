/*
 * Exercises the clock that turns display refreshes into animation steps. A link, here fired by
 * hand, passes timestamps to the loop; a gate accumulates the time between them, and once a step
 * is due the registered objects are advanced in order. The profile sets the rate and pauses the
 * link when it is compact, and each switch makes the next timestamp a mere starting point.
 * Registered objects are held weakly, so the tests also cover objects that come and go between or
 * during steps. Log output is captured through two sinks and, in one test, through a real system
 * log socket.
 */
#include "rig/TickLoop.h"

#include "kit/DisplayLink.h"
#include "support/SystemLogListener.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vidar::TickLoop;

// A display link the test fires by hand.
class ManualDisplayLink final : public kit::DisplayLink {
public:
    // The loop owns the link, so its end can be reported just through a flag that lives outside
    // it.
    ~ManualDisplayLink() override
    {
        if (destroyedOut)
            *destroyedOut = true;
    }
    void start() override { started = true; }
    void stop() override
    {
        stopped = true;
        if (stoppedOut)
            *stoppedOut = true;
    }
    void setPaused(bool value) override { paused = value; }
    bool isPaused() const override { return paused; }

    // Delivers one refresh unless paused or stopped, as a real link would.
    void fire(double timestamp)
    {
        // All four conditions must hold. Attaching to a loop supplies the start and the handler;
        // without the paused check, the compact profile would keep receiving refreshes.
        if (started && !stopped && !paused && onFrame)
            onFrame(timestamp);
    }

    bool started { false };
    // Kept apart from started, so a link that ran and was stopped differs from one that never ran.
    bool stopped { false };
    bool paused { false };
    // Optional pointers to flags of the test, which must outlive the link since they are written
    // during its shutdown.
    bool* stoppedOut { nullptr };
    bool* destroyedOut { nullptr };
};

// Records each step and can act during it.
class Recorder final : public vidar::Tickable {
public:
    // Recorders that share one trace list write their names into it, which shows the order among
    // several objects.
    explicit Recorder(std::string name, std::vector<std::string>* trace = nullptr)
        : m_name(std::move(name))
        , m_trace(trace)
    {
    }
    void advance(double seconds) override
    {
        // Recorded before duringAdvance runs, so that callback can already count the current step.
        steps.push_back(seconds);
        if (m_trace)
            m_trace->push_back(m_name);
        if (duringAdvance)
            duringAdvance();
    }

    std::vector<double> steps;
    std::function<void()> duringAdvance;

private:
    std::string m_name;
    std::vector<std::string>* m_trace;
};

// The defaulted comparison lets whole lists of lines be compared at once, level and text together.
struct LogLine {
    core::LogLevel level;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

// Joins a loop, its hand-fired link and captured logs. The sinks capture this, so a fixture must
// stay where it was built and is not to be copied.
struct Fixture {
    Fixture()
    {
        auto created = std::make_unique<ManualDisplayLink>();
        // The raw pointer is taken before ownership moves into the loop. It stays valid as long as
        // the loop keeps that link.
        link = created.get();
        loop.attach(std::move(created));
    }

    // Declared before the loop, so both lists exist before it and are destroyed after it, and a
    // late log call still finds them.
    std::vector<LogLine> system;
    std::vector<std::string> output;
    // Two sinks: the first gets a level with the bare text, the second a finished line with its
    // own prefix.
    TickLoop loop { TickLoop::LogOutput {
        [this](core::LogLevel level, const std::string& text) {
            system.push_back({ level, text });
        },
        [this](const std::string& line) { output.push_back(line); },
    } };
    ManualDisplayLink* link { nullptr };
};

TEST(TickLoop, StartsAmbientAndAttachStartsTheLink)
{
    Fixture f;
    EXPECT_EQ(f.loop.profile(), TickLoop::Profile::ambient);
    EXPECT_EQ(f.loop.gate(), vidar::FrameGate(24));
    // No five-second window has been completed yet, so there is no rate to report.
    EXPECT_EQ(f.loop.measuredRate(), 0);
    EXPECT_TRUE(f.link->started);
    EXPECT_FALSE(f.link->paused);
    EXPECT_EQ(f.loop.link(), f.link);
}

TEST(TickLoop, FirstCallbackOnlyRecordsItsTimestamp)
{
    Fixture f;
    auto recorder = std::make_shared<Recorder>("a");
    f.loop.add(recorder);
    f.link->fire(100.0);
    EXPECT_TRUE(recorder->steps.empty());
    // A whole step must accumulate after the first callback.
    f.link->fire(100.0 + 1.0 / 60);
    EXPECT_TRUE(recorder->steps.empty());
    // By now 3/60 = 0.05 s has gathered, more than the 1/24 = 0.0417 s of an ambient step. The
    // object gets exactly 1/24, not the 0.05 that passed; at 1/60 s the gate was still short.
    f.link->fire(100.0 + 3.0 / 60);
    EXPECT_EQ(recorder->steps, std::vector<double> { 1.0 / 24 });
}

TEST(TickLoop, AdvancesInRegistrationOrderTwiceWhenRegisteredTwice)
{
    Fixture f;
    std::vector<std::string> trace;
    auto a = std::make_shared<Recorder>("a", &trace);
    auto b = std::make_shared<Recorder>("b", &trace);
    f.loop.add(a);
    f.loop.add(b);
    f.loop.add(a);
    // The first call just sets the start time. The second brings 0.25 s, well past one step, and
    // is handed on whole.
    f.loop.step(0);
    f.loop.step(0.25);
    // The list is not made unique: a second registration means a second advance in the same step,
    // at its own place in the order.
    EXPECT_EQ(trace, (std::vector<std::string> { "a", "b", "a" }));
    EXPECT_EQ(a->steps, (std::vector<double> { 0.25, 0.25 }));
}

TEST(TickLoop, StallIsDeliveredAsOneStep)
{
    Fixture f;
    auto recorder = std::make_shared<Recorder>("a");
    f.loop.add(recorder);
    f.loop.step(10.0);
    f.loop.step(10.0 + 1.0 / 60);
    f.loop.step(10.0 + 1.0 / 60 + 0.2);
    ASSERT_EQ(recorder->steps.size(), 1u);
    // The 1/60 s that was too short for a step is not lost: it is added to the stall, giving about
    // 0.217 s in one call instead of several catch-up steps.
    EXPECT_DOUBLE_EQ(recorder->steps[0], 0.2 + 1.0 / 60);
    // A stall leaves no remainder, so no extra step follows right after it.
    EXPECT_EQ(f.loop.gate().accumulated, 0);
}

TEST(TickLoop, SixtyHertzAmbientReportsItsRateEveryFiveSeconds)
{
    Fixture f;
    auto recorder = std::make_shared<Recorder>("a");
    f.loop.add(recorder);
    const double start = 50.0;
    f.loop.step(start);
    // 300 refreshes at 60 Hz take the clock to exactly five seconds after its start, the end of
    // the first measuring window.
    for (int refresh = 1; refresh <= 300; ++refresh)
        f.loop.step(start + refresh / 60.0);
    // Five seconds at 60 Hz: about 120 steps of exactly 1/24 s.
    EXPECT_GE(recorder->steps.size(), 119u);
    // 5 × 24 = 120 steps are due, one every 2.5 refreshes. Rounding of the timestamps may push the
    // last one past the end, hence 119 is accepted too.
    EXPECT_LE(recorder->steps.size(), 120u);
    for (double step : recorder->steps)
        ASSERT_EQ(step, 1.0 / 24);
    EXPECT_NEAR(f.loop.measuredRate(), 24.0, 0.25);
    EXPECT_EQ(
        f.system, (std::vector<LogLine> { { core::LogLevel::notice, "advance rate 24.0/s, target 24" } }));
    EXPECT_EQ(f.output, std::vector<std::string> { "[tickloop] advance 24.0/s (target 24)" });

    // The window starts again: nothing more is reported until another five seconds have passed.
    for (int refresh = 301; refresh <= 540; ++refresh)
        f.loop.step(start + refresh / 60.0);
    // 540 refreshes are 9 s, which is 4 s after the first report and so still inside the second
    // window.
    EXPECT_EQ(f.output.size(), 1u);
}

TEST(TickLoop, SwitchingProfilesLogsOnceAndRestartsTheTimestamps)
{
    Fixture f;
    auto recorder = std::make_shared<Recorder>("a");
    f.loop.add(recorder);
    f.loop.step(1.0);
    // Setting the profile already in force does nothing, so no line is logged.
    f.loop.setProfile(TickLoop::Profile::ambient);
    EXPECT_TRUE(f.system.empty());

    f.loop.setProfile(TickLoop::Profile::onset);
    EXPECT_EQ(f.system, (std::vector<LogLine> { { core::LogLevel::info, "profile → onset (60 fps)" } }));
    EXPECT_EQ(f.loop.gate().targetFPS, 60);
    // The next callback only records its time, however late it is.
    f.loop.step(3.0);
    EXPECT_TRUE(recorder->steps.empty());
    // Counted from 3.0, so 0.02 s has passed, enough for one step of 1/60 = 0.0167 s. The two
    // seconds between 1.0 and 3.0 are dropped with the switch.
    f.loop.step(3.02);
    EXPECT_EQ(recorder->steps, std::vector<double> { 1.0 / 60 });

    f.loop.setProfile(TickLoop::Profile::ownerIdle);
    EXPECT_EQ(f.system.back(), (LogLine { core::LogLevel::info, "profile → ownerIdle (3 fps)" }));
    // Two real switches, two lines; the repeated ambient at the start left none.
    EXPECT_EQ(f.system.size(), 2u);
}

TEST(TickLoop, TheSystemLogLinesCarryTheProgramsNameAndTheClocksCategory)
{
    test::SystemLogListener log;
    // Without an open socket there is nothing to read, so the test ends here.
    ASSERT_TRUE(log.isOpen());
    // The real sinks are used, pointed at the listener's socket. No link is attached: step can be
    // called directly.
    TickLoop loop(TickLoop::LogOutput::standard(log.path()));
    loop.setProfile(TickLoop::Profile::frozen);
    loop.step(0);
    for (int refresh = 1; refresh <= 300; ++refresh)
        loop.step(refresh / 60.0);
    const std::string from = "org.vidar.Vidar[" + std::to_string(::getpid()) + "]: [tickloop] ";
    // The number in brackets is the syslog priority, facility times 8 plus severity. With the user
    // facility, 1, info is 8 + 6 = 14 and notice is 8 + 5 = 13.
    EXPECT_EQ(log.datagrams(),
        (std::vector<std::string> {
            "<14>" + from + "profile → frozen (12 fps)", "<13>" + from + "advance rate 12.0/s, target 12" }));
}

TEST(TickLoop, CompactPausesTheLinkAndLeavingItResumes)
{
    Fixture f;
    auto recorder = std::make_shared<Recorder>("a");
    f.loop.add(recorder);
    f.link->fire(1.0);
    f.link->fire(1.5);
    ASSERT_EQ(recorder->steps.size(), 1u);

    f.loop.setProfile(TickLoop::Profile::compact);
    EXPECT_TRUE(f.link->paused);
    EXPECT_EQ(f.system.back().text, "profile → compact (0 fps)");
    // These refreshes are swallowed by the paused link itself and do not reach the loop.
    for (double t = 2.0; t < 20.0; t += 0.5)
        f.link->fire(t);
    // A callback that still arrives while compact advances nothing.
    f.loop.step(30.0);
    f.loop.step(31.0);
    EXPECT_EQ(recorder->steps.size(), 1u);
    EXPECT_EQ(f.loop.gate().accumulated, 0);

    f.loop.setProfile(TickLoop::Profile::ambient);
    EXPECT_FALSE(f.link->paused);
    f.link->fire(40.0);
    // 40.0 is the new starting point after the switch, and 0.25 s later comes the second step. The
    // long compact stretch is not made up for.
    f.link->fire(40.25);
    EXPECT_EQ(recorder->steps.size(), 2u);
}

TEST(TickLoop, MeasuredRateSurvivesAProfileSwitch)
{
    Fixture f;
    f.loop.step(0);
    // Each 0.25 s exceeds an ambient step and gives one advance, so 20 advances in 5 s make 4.0 a
    // second. These times are exact in binary, so the window closes precisely on the last one.
    for (int i = 1; i <= 20; ++i)
        f.loop.step(i * 0.25);
    EXPECT_DOUBLE_EQ(f.loop.measuredRate(), 4.0);
    f.loop.setProfile(TickLoop::Profile::night);
    // The last measured value stays until a new window completes; a switch does not reset it to 0.
    EXPECT_DOUBLE_EQ(f.loop.measuredRate(), 4.0);
}

TEST(TickLoop, ReleasedTickablesAreSkippedAndPurgedOnlyPastThirtyTwo)
{
    Fixture f;
    auto kept = std::make_shared<Recorder>("kept");
    auto released = std::make_shared<Recorder>("released");
    std::weak_ptr<Recorder> watch = released;
    f.loop.add(kept);
    f.loop.add(released);
    released.reset();
    // The loop did not keep the object alive, but its entry remains in the list and has to be
    // skipped in the steps below.
    EXPECT_TRUE(watch.expired());
    f.loop.step(0);
    f.loop.step(0.25);
    EXPECT_EQ(kept->steps.size(), 1u);

    // 33 entries (one of them dead) trigger a purge on the next registration.
    std::vector<std::shared_ptr<Recorder>> more;
    // Two entries are there already, so 31 more make 33, and the registration after this loop is
    // the one that purges.
    for (int i = 0; i < 31; ++i) {
        more.push_back(std::make_shared<Recorder>("more"));
        f.loop.add(more.back());
    }
    auto last = std::make_shared<Recorder>("last");
    f.loop.add(last);
    f.loop.step(0.5);
    EXPECT_EQ(last->steps.size(), 1u);
    // The purge may drop just the dead entry: the oldest live object is still advanced, and so is
    // the one whose registration caused it.
    EXPECT_EQ(kept->steps.size(), 2u);
}

TEST(TickLoop, HoldsNothingAlive)
{
    Fixture f;
    auto recorder = std::make_shared<Recorder>("a");
    std::weak_ptr<Recorder> watch = recorder;
    f.loop.add(recorder);
    recorder.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(TickLoop, ObjectRegisteredDuringAStepStartsOnTheNextOne)
{
    Fixture f;
    auto late = std::make_shared<Recorder>("late");
    auto registrar = std::make_shared<Recorder>("registrar");
    // Captures by reference; a copy of registrar stored inside itself would form a cycle and never
    // be freed.
    registrar->duringAdvance = [&] {
        // Registers on the first step only, as a further step would add the same object again.
        if (registrar->steps.size() == 1)
            f.loop.add(late);
    };
    f.loop.add(registrar);
    f.loop.step(0);
    f.loop.step(0.25);
    // The list grew while it was being walked, and the new entry must wait. It gets its first step
    // from the next call.
    EXPECT_TRUE(late->steps.empty());
    f.loop.step(0.5);
    EXPECT_EQ(late->steps.size(), 1u);
}

TEST(TickLoop, ObjectReleasedByAnEarlierOneInTheSameStepIsNotAdvanced)
{
    Fixture f;
    auto first = std::make_shared<Recorder>("first");
    auto second = std::make_shared<Recorder>("second");
    std::weak_ptr<Recorder> watch = second;
    // Drops the last strong reference while the loop is partway through its list. The loop must
    // therefore check each object when its turn comes, not gather strong references beforehand.
    first->duringAdvance = [&] { second.reset(); };
    f.loop.add(first);
    f.loop.add(second);
    f.loop.step(0);
    f.loop.step(0.25);
    EXPECT_EQ(first->steps.size(), 1u);
    EXPECT_TRUE(watch.expired());
}

TEST(TickLoop, DestroyingTheClockStopsAndReleasesItsLink)
{
    // Both flags live outside the inner scope, because they are written while the loop is being
    // destroyed.
    bool stopped = false;
    bool destroyed = false;
    {
        auto created = std::make_unique<ManualDisplayLink>();
        created->stoppedOut = &stopped;
        created->destroyedOut = &destroyed;
        // No sinks are needed, since this loop neither switches profile nor steps.
        TickLoop loop(TickLoop::LogOutput {});
        loop.attach(std::move(created));
        EXPECT_FALSE(stopped);
    }
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(destroyed);
}

TEST(TickLoopProfile, RawValuesRatesAndTitles)
{
    struct Case {
        TickLoop::Profile profile;
        const char* raw;
        double fps;
        const char* title;
    };
    // In the order of allCases, which the loop compares by index. compact has a rate of 0,
    // standing for a pause, so code that divides by the rate has to treat it apart.
    const Case cases[] = {
        { TickLoop::Profile::ambient, "ambient", 24, "Ambient · 24 fps" },
        { TickLoop::Profile::onset, "onset", 60, "Onset/hover · 60 fps" },
        { TickLoop::Profile::frozen, "frozen", 12, "Frozen · 12 fps" },
        { TickLoop::Profile::night, "night", 8, "Night · 8 fps" },
        { TickLoop::Profile::ownerIdle, "ownerIdle", 3, "Idle владельца · 3 fps" },
        { TickLoop::Profile::compact, "compact", 0, "Compact · пауза" },
    };
    // Must hold before indexing; it also fails when a profile is added without a row.
    ASSERT_EQ(TickLoop::Profile::allCases().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(TickLoop::Profile::allCases()[i], c.profile);
        EXPECT_EQ(c.profile.rawValue(), c.raw);
        EXPECT_EQ(TickLoop::Profile::fromRawValue(c.raw), c.profile);
        EXPECT_EQ(c.profile.fps(), c.fps);
        EXPECT_EQ(c.profile.titleRU(), c.title);
    }
    // Raw values are matched exactly, including case and spaces; the accepted spelling is
    // "ownerIdle", not "owner_idle".
    for (const char* wrong : { "Ambient", "AMBIENT", " ambient", "owner_idle", "" }) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(TickLoop::Profile::fromRawValue(wrong), std::nullopt);
    }
}

} // namespace

TEST(TickLoop, AsksItsLinkForTheProfileRate)
{
    Fixture f;
    EXPECT_EQ(f.link->preferredFrameRate(), 24);
    // compact sits in the middle, so the switch to night also shows that the link is resumed and
    // given a rate again after 0.
    const TickLoop::Profile profiles[] = { TickLoop::Profile::onset, TickLoop::Profile::ownerIdle,
        TickLoop::Profile::compact, TickLoop::Profile::night, TickLoop::Profile::ambient };
    for (TickLoop::Profile profile : profiles) {
        SCOPED_TRACE(std::string(profile.rawValue()));
        f.loop.setProfile(profile);
        EXPECT_EQ(f.link->preferredFrameRate(), profile.fps());
        EXPECT_EQ(f.link->paused, profile == TickLoop::Profile::compact);
        // While nothing shown moves, the link may wake only as often as what goes on unseen needs.
        EXPECT_EQ(f.link->restingFrameRate(), TickLoop::kRestingRate);
    }
}

// Resting, the link fires about twice a second: each refresh it gives is one step of all the time
// since the last, so what goes on unseen keeps its pace (the simulation applies its changes every half
// second) at a few wake-ups a second.
TEST(TickLoop, RestingStepsKeepThePaceAtTwoASecond)
{
    Fixture f;
    auto recorder = std::make_shared<Recorder>("unseen");
    f.loop.add(recorder);
    f.loop.step(100.0);
    // Each interval is far longer than an ambient step, so each is delivered whole, like a stall.
    for (int i = 1; i <= 20; ++i)
        f.loop.step(100.0 + i / TickLoop::kRestingRate);
    ASSERT_EQ(recorder->steps.size(), 20u);
    double advanced = 0;
    for (double step : recorder->steps) {
        advanced += step;
        // A tolerance is needed because the timestamps start at 100 and their differences carry
        // rounding errors.
        EXPECT_NEAR(step, 1 / TickLoop::kRestingRate, 1e-9);
    }
    // No time is lost over the 20 steps: their sum equals the 10 s that passed on the clock.
    EXPECT_NEAR(advanced, 10.0, 1e-9);
}

// A link that honours the preferred rate skips the refreshes on which the gate would only count time:
// it fires on the first refresh at or after each multiple of the step. The objects see the same steps
// as with every refresh: whole steps of the profile's length, as many per second.
TEST(TickLoop, ALinkAtThePreferredRateGivesTheSameSteps)
{
    struct Case {
        TickLoop::Profile profile;
        double refreshRate;
    };
    // compact cannot be listed, as its rate of 0 has no step length. The rates include steps that
    // fall between refreshes, such as 60 / 24 = 2.5, and whole ones, such as 144 / 8 = 18.
    const Case cases[] = {
        { TickLoop::Profile::ambient, 60 },
        { TickLoop::Profile::onset, 60 },
        { TickLoop::Profile::frozen, 60 },
        { TickLoop::Profile::night, 144 },
        { TickLoop::Profile::ownerIdle, 60 },
        { TickLoop::Profile::ambient, 144 },
    };
    constexpr double kSeconds = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile.rawValue()) + " on " + std::to_string(c.refreshRate) + " Hz");
        const double step = 1 / c.profile.fps();
        std::vector<double> everyRefresh;
        std::vector<double> preferred;
        // Runs the same ten seconds twice, each time with a new fixture, so that no time left in
        // the gate passes from one run to the other.
        for (auto* steps : { &everyRefresh, &preferred }) {
            Fixture f;
            f.loop.setProfile(c.profile);
            auto recorder = std::make_shared<Recorder>("a");
            f.loop.add(recorder);
            const auto refreshes = static_cast<int>(kSeconds * c.refreshRate);
            int nextWanted = 0;
            // The end is included: the first refresh yields no step, so one more than the count is
            // needed to span the full time.
            for (int j = 0; j <= refreshes; ++j) {
                if (steps == &preferred) {
                    // Multiples of the step, in refreshes: wake on the first refresh at or after each.
                    const double wanted = nextWanted * c.refreshRate * step;
                    // For ambient at 60 Hz the multiples are 0, 2.5, 5 and 7.5, so the link fires
                    // on refreshes 0, 3, 5 and 8. The small margin keeps rounding from delaying a
                    // multiple that falls right on a refresh.
                    if (j + 1e-9 < wanted)
                        continue;
                    // Moves on to the first multiple after this refresh; otherwise the one just
                    // served would let the next refresh through as well.
                    while (nextWanted * c.refreshRate * step <= j + 1e-9)
                        ++nextWanted;
                }
                f.link->fire(100 + j / c.refreshRate);
            }
            *steps = recorder->steps;
        }
        // The gaps between firings vary, yet the steps do not. For ambient at 60 Hz, 3/60 s gives
        // one step and leaves about 0.0083 s, which together with the next 2/60 s makes the
        // second.
        for (double seconds : preferred)
            EXPECT_DOUBLE_EQ(seconds, step);
        for (double seconds : everyRefresh)
            EXPECT_DOUBLE_EQ(seconds, step);
        // One step of leeway, because rounding may put the last step on either side of the end.
        EXPECT_NEAR(static_cast<double>(preferred.size()), kSeconds * c.profile.fps(), 1.0);
        EXPECT_NEAR(static_cast<double>(preferred.size()), static_cast<double>(everyRefresh.size()), 1.0);
    }
}
