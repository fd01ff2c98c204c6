/*
 * Runs the director that simulates five friends' days and checks both of its outputs, the friends'
 * snapshots and the diary lines. Some tests step it side by side with test::ReferenceDays, built
 * from the same seed and hour, and demand equal results. The others check rules that must hold
 * after a step, whatever the seed. Most go through Simulation, which collects the diary through
 * the director's callback and keeps the last step's lines apart, so that a line can be held
 * against the snapshots it describes. Simulated minutes are real seconds / 60 * timescale, so at
 * timescale 60 one second is one minute.
 */
#include "mock/MockPresenceDirector.h"

#include "ReferenceDays.h"
#include "model/Calendar.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using vidar::AppCategory;
using vidar::FriendSnapshot;
using vidar::MockPresenceDirector;
using Activity = FriendSnapshot::Activity;

// The offset is in hours from the viewer's clock: with the viewer at 12:00, −8 means 04:00 for
// that friend.
struct RosterEntry {
    const char* name;
    double tzOffset;
};
// The order matters: entry i is compared with snapshots()[i] throughout.
const std::array<RosterEntry, 5> kRoster { { { "Аня", 0 }, { "Крис", -8 }, { "Мия", 1 }, { "Лев", 3 },
    { "Тэо", 0 } } };

// A director whose diary is kept, with the lines of the last step apart.
struct Simulation {
    // The director already writes diary lines while it is being constructed, so this callback runs
    // before the constructor body. It holds this, so a Simulation must stay where it was built: a
    // copy would go on writing into the first object.
    explicit Simulation(uint64_t seed, double hour)
        : director(seed, hour, [this](std::string_view line) {
            lines.emplace_back(line);
            lastStep.emplace_back(line);
        })
    {
    }
    void step(double seconds)
    {
        // Cleared before the director moves, so lastStep holds one step's lines only. Until the
        // first step it holds the lines of the construction.
        lastStep.clear();
        director.advance(seconds);
    }
    // This is the director's live state, which the next step changes. Tests that compare across
    // steps take a copy first.
    const std::vector<FriendSnapshot>& snapshots() const { return director.snapshots(); }

    std::vector<std::string> lines;
    std::vector<std::string> lastStep;
    // Must stay declared after both vectors: members are initialised in order of declaration, and
    // the callback fills the vectors during this one's construction.
    MockPresenceDirector director;
};

// prefix(90, "Аня") gives "[mock +90м] Аня: ".
std::string prefix(int64_t minute, const char* name)
{
    return "[mock +" + std::to_string(minute) + "м] " + name + ": ";
}

// The lines of one friend among some lines, without the prefix.
std::vector<std::string> linesOf(const std::vector<std::string>& lines, const char* name)
{
    std::vector<std::string> found;
    // The marker starts at the end of the minute stamp, so a name is matched only as the line's
    // subject. From "[mock +90м] Аня: отошёл" it leaves "отошёл".
    const std::string marker = std::string("м] ") + name + ": ";
    for (const auto& line : lines) {
        const auto at = line.find(marker);
        if (line.starts_with("[mock +") && at != std::string::npos)
            found.push_back(line.substr(at + marker.size()));
    }
    return found;
}

bool contains(const std::string& text, std::string_view part)
{
    return text.find(part) != std::string::npos;
}

// What a friend's start of work says in the diary, from what the snapshot shows.
std::string workingText(const FriendSnapshot& snapshot)
{
    // The parts keep the diary's order: category, music, status. Music and the status «кофе» alone
    // give "за компьютером (музыка, «кофе»)"; with no parts the brackets are left out too.
    std::vector<std::string> parts;
    if (snapshot.now)
        parts.push_back("now=" + std::string(snapshot.now->rawValue()));
    if (snapshot.music)
        parts.emplace_back("музыка");
    if (snapshot.status)
        parts.push_back("«" + *snapshot.status + "»");
    std::string text = "за компьютером";
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? " (" : ", ") + parts[i];
    return parts.empty() ? text : text + ")";
}

TEST(MockPresenceDirector, ConstructionDrawsInTheFixedOrder)
{
    // The seeds include both ends of the 64-bit range.
    const uint64_t seeds[] = { 0, 1, 42, 2024, 0xdeadbeef, UINT64_MAX };
    // 12:00 puts Крис (−8 h) to sleep; at 03:00 most are asleep; 07:45 sits inside some windows only.
    const double hours[] = { 12, 3, 23.5, 0, 7.75, 18.2 };
    int sleepers = 0;
    for (uint64_t seed : seeds) {
        for (double hour : hours) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " hour " << hour);
            Simulation run(seed, hour);
            const test::ReferenceDays reference(seed, hour);
            EXPECT_EQ(run.lines, reference.lines);
            const auto expected = reference.snapshots();
            // Stops here on a wrong size, because the loop below indexes five snapshots.
            ASSERT_EQ(run.snapshots().size(), 5u);
            for (size_t i = 0; i < 5; ++i) {
                SCOPED_TRACE(kRoster[i].name);
                EXPECT_EQ(run.snapshots()[i].name, kRoster[i].name);
                EXPECT_EQ(run.snapshots()[i], expected[i]);
                sleepers += expected[i].activity == Activity::night;
            }
        }
    }
    // The table reaches both kinds of start.
    EXPECT_GT(sleepers, 0);
    // 6 seeds times 6 hours make 36 runs of 5 friends; reaching 180 would mean that nobody ever
    // started awake.
    EXPECT_LT(sleepers, 5 * 36);
}

// Both simulations get the same frames and are compared after every one, so a difference is
// reported at the step where it first shows and not days later.
TEST(MockPresenceDirector, EveryStepDrawsInTheFixedOrder)
{
    struct Case {
        uint64_t seed;
        double hour;
        double timescale;
        std::vector<double> frames;
    };
    // The frame lists are cycled. In the third case 0.05 s at timescale 600 is half a minute and 2
    // s is 20 minutes; in the last, 400 s at timescale 60 is 400 minutes in one step.
    const Case cases[] = {
        { 0, 12, 60, { 1.0 } },
        { 3, 22.9, 10, { 1 / 24.0, 1 / 60.0, 0.5, 3.0 } },
        { 1234567, 6.5, 600, { 0.05, 2.0 } },
        // One frame can span hours: phases end late, sleep and wake fall into one step.
        { 0xfeedface, 17, 60, { 0.5, 400.0, 1.0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        Simulation run(c.seed, c.hour);
        test::ReferenceDays reference(c.seed, c.hour);
        run.director.setTimescale(c.timescale);
        size_t frame = 0;
        while (reference.minutes < 3 * 24 * 60) {
            const double seconds = c.frames[frame++ % c.frames.size()];
            run.step(seconds);
            reference.advance(seconds, c.timescale);
            ASSERT_EQ(run.snapshots(), reference.snapshots()) << "minute " << reference.minutes;
            // Only the count is compared inside the loop; the texts are compared once, after the
            // three days.
            ASSERT_EQ(run.lines.size(), reference.lines.size()) << "minute " << reference.minutes;
        }
        EXPECT_EQ(run.lines, reference.lines);
        EXPECT_GT(run.lines.size(), 30u);
    }
}

TEST(MockPresenceDirector, SleepersStartAtNightWithHoursCountedAndWakeAppearing)
{
    // At 03:00 Аня is inside her sleep window (at the latest 22:00 to 06:30) whatever the jitter.
    for (uint64_t seed : { 3u, 11u, 500u }) {
        SCOPED_TRACE(seed);
        Simulation run(seed, 3.0);
        // A copy, since the starting minutes are needed after the steps below have changed the
        // live snapshot.
        const FriendSnapshot start = run.snapshots()[0];
        EXPECT_EQ(start.activity, Activity::night);
        EXPECT_GE(start.minutesAway, 60);
        EXPECT_LT(start.minutesAway, 300);
        EXPECT_EQ(start.now, std::nullopt);
        EXPECT_FALSE(start.music);
        // A friend who starts asleep gets no diary line for it; the first line about her is the
        // waking.
        EXPECT_TRUE(linesOf(run.lines, "Аня").empty());

        run.director.setTimescale(60); // one simulated minute per real second
        int steps = 0;
        // Bounded to one simulated day, so a friend who never wakes fails the assertion below
        // instead of looping forever.
        while (run.snapshots()[0].activity == Activity::night && steps < 24 * 60) {
            run.step(1.0);
            ++steps;
        }
        ASSERT_NE(run.snapshots()[0].activity, Activity::night);
        const auto woke = linesOf(run.lastStep, "Аня");
        // Waking writes at least two lines in one step: the return itself, then what she does
        // next.
        ASSERT_GE(woke.size(), 2u);
        // She slept from before the start: the counted hours and every minute since.
        const int64_t away = static_cast<int64_t>(start.minutesAway + steps);
        EXPECT_TRUE(woke[0] == "проснулся после " + std::to_string(away) + " мин — «появился»"
            || woke[0] == "проснулся после " + std::to_string(away - 1) + " мин — «появился»")
            << woke[0];
        EXPECT_TRUE(run.snapshots()[0].appeared);
        EXPECT_EQ(run.snapshots()[0].minutesAway, 0);
        // The pulse lasts exactly one step.
        run.step(1.0);
        EXPECT_FALSE(run.snapshots()[0].appeared);
    }
}

TEST(MockPresenceDirector, OneSeedAlwaysGivesOneDay)
{
    // Irregular frame times, as a real frame clock gives them, repeated exactly for both runs.
    const double frames[] = { 1 / 24.0, 0.05, 1 / 60.0, 0.3, 1 / 24.0, 2.0 };
    for (uint64_t seed : { 0ULL, 77ULL, 123456789ULL }) {
        SCOPED_TRACE(seed);
        Simulation first(seed, 9.25);
        Simulation second(seed, 9.25);
        first.director.setTimescale(600);
        second.director.setTimescale(600);
        // Six frames add up to 2.45 s, so 6000 steps are 2450 s, or 24500 simulated minutes at
        // timescale 600: about 17 days.
        for (int k = 0; k < 6000; ++k) {
            const double seconds = frames[k % 6];
            first.step(seconds);
            second.step(seconds);
            ASSERT_EQ(first.snapshots(), second.snapshots()) << "step " << k;
        }
        EXPECT_EQ(first.lines, second.lines);
        EXPECT_GT(first.lines.size(), 100u);
    }

    // Neighbouring seeds must give different days too. At the default timescale of 10 these 2000
    // seconds cover about five and a half hours.
    Simulation one(5, 9.25);
    Simulation other(6, 9.25);
    for (int k = 0; k < 2000; ++k) {
        one.step(1.0);
        other.step(1.0);
    }
    EXPECT_NE(one.lines, other.lines);
}

// Two simulated days checked after every step: the status floor, the status ages, the appeared
// pulses and what each diary line says against what the snapshots then show.
TEST(MockPresenceDirector, StepsKeepTheFloorThePulseAndTheDiaryInStep)
{
    struct Case {
        uint64_t seed;
        double hour;
        double timescale;
        std::vector<double> frames;
    };
    const Case cases[] = {
        { 1, 9, 60, { 0.5 } },
        { 7, 21.5, 60, { 0.25, 1.0, 0.1 } },
        // Large steps: breaks get stretched, and one step can both end a break and start another.
        { 99, 2, 600, { 3.0, 0.2 } },
        { 31337, 15, 10, { 6.0, 60.0 } },
    };
    // These count how often each kind of change came up, so that the checks inside the branches
    // can't pass by never being reached.
    int appeared = 0;
    int quietReturns = 0;
    int fellAsleep = 0;
    int idles = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        Simulation run(c.seed, c.hour);
        run.director.setTimescale(c.timescale);
        std::vector<FriendSnapshot> previous = run.snapshots();
        size_t frame = 0;
        while (run.director.simMinutes() < 2 * 24 * 60) {
            const double seconds = c.frames[frame++ % c.frames.size()];
            // The simulated minutes of this one step, needed below for a friend who has just gone
            // to bed.
            const double delta = seconds / 60 * c.timescale;
            run.step(seconds);
            const auto& now = run.snapshots();
            ASSERT_EQ(now.size(), 5u);
            const int64_t minute = static_cast<int64_t>(run.director.simMinutes());

            int awake = 0;
            int withStatus = 0;
            for (size_t i = 0; i < 5; ++i) {
                SCOPED_TRACE(kRoster[i].name);
                const auto& snapshot = now[i];
                awake += snapshot.activity != Activity::night;
                withStatus += snapshot.status.has_value();
                ASSERT_EQ(snapshot.status.has_value(), snapshot.statusAgeMinutes.has_value());
                if (snapshot.statusAgeMinutes) {
                    ASSERT_GE(*snapshot.statusAgeMinutes, 0);
                }

                const auto lines = linesOf(run.lastStep, kRoster[i].name);
                // linesOf strips the prefix, so the minute is checked on the raw lines: each must
                // carry the minute at the end of the step, with the fraction dropped.
                for (const auto& line : run.lastStep) {
                    if (contains(line, std::string("] ") + kRoster[i].name + ": ")) {
                        ASSERT_TRUE(line.starts_with(prefix(minute, kRoster[i].name))) << line;
                    }
                }
                // A return is looked for only in the friend's first line of the step, since what
                // they do next is written after it.
                const bool appearedLine = !lines.empty() && contains(lines.front(), " — «появился»");
                ASSERT_EQ(snapshot.appeared, appearedLine);
                appeared += appearedLine;
                quietReturns += !lines.empty() && contains(lines.front(), " — тихий возврат");
                if (!lines.empty() && contains(lines.front(), " после ")) {
                    // Returns after 35 measured minutes or more appear; shorter ones are quiet.
                    const auto& line = lines.front();
                    const auto at = line.find(" после ") + std::string(" после ").size();
                    // stoll stops at the first character that is no digit, so "проснулся после 412
                    // мин" yields 412.
                    const long long away = std::stoll(line.substr(at));
                    EXPECT_EQ(away >= 35, appearedLine) << line;
                }
                if (lines.empty()) {
                    // No phase change but perhaps a pause at the desk, which keeps what was shown.
                    if (snapshot.activity == Activity::idle && previous[i].activity == Activity::active) {
                        ++idles;
                        EXPECT_EQ(snapshot.now, previous[i].now);
                        EXPECT_EQ(snapshot.music, previous[i].music);
                        // Compared only if there was a status before: a friend without one may
                        // have just been given one by the floor.
                        if (previous[i].status) {
                            EXPECT_EQ(snapshot.status, previous[i].status);
                        }
                    } else if (snapshot.activity != Activity::idle) {
                        // Becoming active, away or asleep without a diary line fails here.
                        ASSERT_EQ(snapshot.activity, previous[i].activity);
                    }
                    continue;
                }
                // One step can write several lines for a friend, and only the last describes the
                // state the snapshot now shows.
                const std::string& last = lines.back();
                if (last == "отошёл") {
                    EXPECT_EQ(snapshot.activity, Activity::away);
                    EXPECT_EQ(snapshot.now, std::nullopt);
                    EXPECT_FALSE(snapshot.music);
                    EXPECT_EQ(snapshot.minutesAway, 0);
                } else if (last.starts_with("ушёл спать (у него ")) {
                    ++fellAsleep;
                    // Going to bed is the friend's only line of the step; it is not mixed with a
                    // return or a start of work.
                    EXPECT_EQ(lines.size(), 1u);
                    EXPECT_EQ(snapshot.activity, Activity::night);
                    EXPECT_EQ(snapshot.now, std::nullopt);
                    EXPECT_FALSE(snapshot.music);
                    EXPECT_EQ(snapshot.status, std::nullopt);
                    // The step that sends a friend to bed already counts as time away.
                    EXPECT_DOUBLE_EQ(snapshot.minutesAway, delta);
                    double local
                        = std::fmod(c.hour + kRoster[i].tzOffset + run.director.simMinutes() / 60, 24.0);
                    // fmod keeps the sign of its first argument: a viewer at 02:00 and an offset
                    // of −8 give −6, which becomes 18.
                    if (local < 0)
                        local += 24;
                    char clock[16];
                    // Minutes are cut, not rounded: 22.75 gives "22:45".
                    std::snprintf(clock, sizeof clock, "%02d:%02d", static_cast<int>(local),
                        static_cast<int>((local - std::floor(local)) * 60));
                    EXPECT_EQ(last, std::string("ушёл спать (у него ") + clock + ")");
                    EXPECT_TRUE(local >= 22 || local < 8.5) << last;
                } else {
                    EXPECT_TRUE(last.starts_with("за компьютером")) << last;
                    EXPECT_EQ(snapshot.activity, Activity::active);
                    EXPECT_EQ(snapshot.minutesAway, 0);
                    // The floor may have given a status after the line was written.
                    if (contains(last, "«") || !snapshot.status) {
                        EXPECT_EQ(last, workingText(snapshot));
                    } else {
                        // The line was written without a status but the snapshot has one, so it is
                        // taken out of a copy before the expected text is built.
                        auto withoutStatus = snapshot;
                        withoutStatus.status.reset();
                        EXPECT_EQ(last, workingText(withoutStatus));
                    }
                }
            }
            // With five awake at least two must have a status; with one awake, that one must; with
            // none, nothing is asked.
            ASSERT_GE(withStatus, std::min(2, awake)) << "minute " << minute;
            previous = now;
        }
    }
    // The days went through every kind of change.
    EXPECT_GT(appeared, 0);
    EXPECT_GT(quietReturns, 0);
    EXPECT_GT(fellAsleep, 0);
    EXPECT_GT(idles, 0);
}

TEST(MockPresenceDirector, StatusFloorHandsOutDifferentTextsWhileTheRowHasThem)
{
    // Over many starts, whenever the floor gave both statuses at construction (nobody drew one of
    // their own), two friends of one category carry different texts unless the row has one text.
    int checked = 0;
    for (uint64_t seed = 0; seed < 400; ++seed) {
        const test::ReferenceDays reference(seed, 12);
        bool anyDrawn = false;
        for (const auto& line : reference.lines)
            anyDrawn = anyDrawn || contains(line, "«");
        // A «…» in the construction lines means somebody drew a status, so the two holders might
        // not both come from the floor. Such seeds are skipped.
        if (anyDrawn)
            continue;
        Simulation run(seed, 12);
        // The pointers lead into the director's own list, which holds still because this run is
        // never stepped.
        std::vector<const FriendSnapshot*> holders;
        for (const auto& snapshot : run.snapshots()) {
            if (snapshot.status)
                holders.push_back(&snapshot);
        }
        ASSERT_EQ(holders.size(), 2u) << seed;
        const auto& a = *holders[0];
        const auto& b = *holders[1];
        const auto row = test::ReferenceDays::row(a.now);
        // Rows are told apart by the address of their data, so two categories sharing a row count
        // as one. Equal texts are expected only when both friends use the same row and it has a
        // single text.
        if (row.size() > 1 || test::ReferenceDays::row(b.now).data() != row.data()) {
            EXPECT_NE(a.status, b.status) << seed;
            ++checked;
        } else {
            EXPECT_EQ(a.status, b.status) << seed;
        }
    }
    // Guards against the filter above leaving too few seeds for the test to mean anything.
    EXPECT_GT(checked, 10);
}

TEST(MockPresenceDirector, TimescaleZeroFreezesTheClockButClearsThePulse)
{
    Simulation run(8, 3.0);
    run.director.setTimescale(60);
    int steps = 0;
    auto anyAppeared = [&] {
        for (const auto& snapshot : run.snapshots()) {
            if (snapshot.appeared)
                return true;
        }
        return false;
    };
    while (!anyAppeared() && steps < 48 * 60) {
        run.step(1.0);
        ++steps;
    }
    ASSERT_TRUE(anyAppeared());
    const double minutes = run.director.simMinutes();
    // The expected state is a copy with only the pulse cleared; everything else, ages and minutes
    // away included, must stay as it was.
    auto frozen = run.snapshots();
    for (auto& snapshot : frozen)
        snapshot.appeared = false;

    run.director.setTimescale(0);
    EXPECT_EQ(run.director.timescale(), 0);
    // The first frozen step clears the pulse, the others must change nothing. At timescale 60 each
    // would have moved the clock by 30 minutes.
    for (int k = 0; k < 100; ++k) {
        run.step(30.0);
        EXPECT_EQ(run.director.simMinutes(), minutes);
        EXPECT_TRUE(run.lastStep.empty());
        EXPECT_EQ(run.snapshots(), frozen);
    }
}

TEST(MockPresenceDirector, TimescaleIgnoresValuesThatAreNotFiniteOrNegative)
{
    Simulation run(1, 12);
    EXPECT_EQ(run.director.timescale(), 10);
    // NaN needs its own refusal because every ordered comparison with it is false, so a test for
    // value < 0 alone would let it through. A refused value leaves the former timescale in place.
    for (double wrong : { -1.0, -1e-300, std::nan(""), double(INFINITY), -double(INFINITY) }) {
        SCOPED_TRACE(wrong);
        run.director.setTimescale(wrong);
        EXPECT_EQ(run.director.timescale(), 10);
    }
    run.director.setTimescale(60);
    EXPECT_EQ(run.director.timescale(), 60);
    run.step(2.0);
    // 2 s / 60 * 60 is 2 minutes, which shows the accepted value is really used by the clock.
    EXPECT_DOUBLE_EQ(run.director.simMinutes(), 2.0);
}

TEST(MockPresenceDirector, DiaryNumbersSaturateOnAHugeClock)
{
    Simulation run(4, 3.0);
    // One second now moves the clock by about 1.7e298 minutes, far past the int64 maximum of
    // 9223372036854775807. Converting such a double directly is undefined in C++, so the diary has
    // to print the maximum instead.
    run.director.setTimescale(1e300);
    run.step(1.0);
    ASSERT_FALSE(run.lastStep.empty());
    for (const auto& line : run.lastStep) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(line.starts_with("[mock +9223372036854775807м] "));
        if (contains(line, " после ")) {
            EXPECT_TRUE(contains(line, " после 9223372036854775807 мин — «появился»"));
        }
    }
}

TEST(MockPresenceDirector, ViewerHourDefaultsToTheLocalTimeOfNow)
{
    const auto date = vidar::Date::fromUnixTime(1715289000);
    MockPresenceDirector director(
        1, std::nullopt, [](std::string_view) {}, [&] { return date; });
    // The hour depends on the time zone of the machine, so the expected value is worked out
    // through the calendar and not written as a number.
    EXPECT_EQ(director.viewerStartHour(), vidar::Calendar::current().hourOfDay(date));
    MockPresenceDirector given(
        1, 4.5, [](std::string_view) {}, [&] { return date; });
    // A given hour wins over the clock, even when a clock is passed too.
    EXPECT_EQ(given.viewerStartHour(), 4.5);
}

TEST(MockPresenceDirector, DiaryGoesToStandardOutputByDefault)
{
    // Capturing must begin before the director exists, because the lines are printed by its
    // constructor.
    testing::internal::CaptureStdout();
    std::vector<std::string> kept;
    {
        MockPresenceDirector director(2024, 12.0);
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    MockPresenceDirector director(2024, 12.0, [&](std::string_view line) { kept.emplace_back(line); });
    std::string expected;
    for (const auto& line : kept)
        expected += line + "\n";
    // Without this, two empty diaries would count as equal.
    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(printed, expected);
}

} // namespace
