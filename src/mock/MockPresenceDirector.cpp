/*
 * Runs a small roster of friends through working, idling, being away and sleeping on a clock of
 * simulated minutes, and publishes a snapshot of each after every step. The constructor places
 * each friend by local hour; after that advance moves the clock, sends friends to bed, ends phases
 * that are due, tops up the statuses and publishes, in that order. The random draws share one
 * seeded generator, so a run repeats with the same seed, starting hour, time scale and steps.
 * Adding, removing or reordering a draw changes what follows it.
 */
#include "mock/MockPresenceDirector.h"

#include "model/Calendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <span>

namespace vidar {

namespace {

struct RosterEntry {
    std::string_view name;
    // Hours relative to the viewer: at the viewer's noon a friend with -8 is at four in the
    // morning and asleep.
    double tzOffset;
};

// The position here is the friend's index in the snapshots, so the order is part of the contract
// with the code that reads them.
constexpr std::array<RosterEntry, 5> kRoster { {
    { "Аня", 0 },
    { "Крис", -8 },
    { "Мия", +1 },
    { "Лев", +3 },
    { "Тэо", 0 },
} };

// The order inside a row matters: a draw picks a text by its index.
constexpr std::array<std::string_view, 3> kCodingTexts { "пилит фичу", "в дедлайне", "ищет баг" };
constexpr std::array<std::string_view, 2> kDrawingTexts { "рисует макет", "в потоке" };
constexpr std::array<std::string_view, 1> kGamingTexts { "катает вечерок" };
constexpr std::array<std::string_view, 1> kListeningTexts { "под музычку" };
constexpr std::array<std::string_view, 2> kOtherTexts { "разбирает почту", "в звонках" };

// No category and the neutral one share the general row. The span points at constants that live as
// long as the program, so it may be returned.
std::span<const std::string_view> statusTexts(std::optional<AppCategory> category)
{
    if (!category)
        return kOtherTexts;
    switch (*category) {
    case AppCategory::coding:
        return kCodingTexts;
    case AppCategory::drawing:
        return kDrawingTexts;
    case AppCategory::gaming:
        return kGamingTexts;
    case AppCategory::listening:
        return kListeningTexts;
    case AppCategory::neutral:
        break;
    }
    return kOtherTexts;
}

// The whole-number part of a value for a log line. A clock run far enough (or a huge time scale)
// leaves the range of the integer; the text then shows the nearest end instead of undefined garbage.
int64_t truncatedForLog(double value)
{
    // NaN fails both comparisons below and would reach the cast, so it goes first.
    if (std::isnan(value))
        return 0;
    // A double holds 2^63 exactly but not the largest int64_t, which is one less. The upper test
    // therefore includes the limit, while the lower one lets -2^63 through because that value
    // fits.
    constexpr double kLimit = 9223372036854775808.0; // 2^63
    if (value >= kLimit)
        return std::numeric_limits<int64_t>::max();
    if (value < -kLimit)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

} // namespace

MockPresenceDirector::MockPresenceDirector(
    uint64_t seed, std::optional<double> viewerHour, core::LogSink diary, DateSource now)
    : m_rng(seed)
    , m_diary(std::move(diary))
{
    // Set before the loop, since the sleep test for each friend depends on it.
    m_viewerStartHour = viewerHour ? *viewerHour : Calendar::current().hourOfDay(now ? now() : systemDate());

    for (const auto& entry : kRoster) {
        // One draw moves both ends of the night, so its length stays 8.5 hours. A draw of 0.25
        // gives -0.5, and the friend sleeps from 22.5 to 7.0.
        const double jitter = 2 * m_rng.nextUniform() - 1;
        Friend person {
            .name = std::string(entry.name),
            .tzOffset = entry.tzOffset,
            .sleepStart = 23 + jitter,
            .sleepEnd = 7.5 + jitter,
        };
        if (isInSleepWindow(person)) {
            // Asleep already: the night so far counts as time away, so waking up later is a return.
            person.phase = { PhaseKind::sleeping, 0 };
            // Between 60 and 300 minutes, above the 35 that wake asks for, so the first morning
            // counts as an appearance even if it comes soon.
            person.awayMinutes = 60 + 240 * m_rng.nextUniform();
        } else {
            enterWorking(person);
        }
        m_friends.push_back(std::move(person));
    }

    // Has to run before the loop below, which moves the start of each status back; a status added
    // afterwards would look brand new.
    ensureStatusFloor();
    // The statuses a run starts with were set a while ago, not at the first frame.
    for (auto& person : m_friends) {
        // A negative start lies before the clock's zero, so these statuses begin 3 to 90 minutes
        // old.
        if (person.status)
            person.statusSince = -(3 + 87 * m_rng.nextUniform());
    }
    // Makes the snapshots available to readers before the first step.
    publish();
}

void MockPresenceDirector::setTimescale(double timescale)
{
    // A bad value leaves the previous scale in place. Zero is accepted and freezes simulated time;
    // a negative one would run the clock backwards.
    if (!std::isfinite(timescale) || timescale < 0)
        return;
    m_timescale = timescale;
}

double MockPresenceDirector::localHour(const Friend& person) const
{
    // fmod keeps the sign of its first argument: a viewer hour of 2 with an offset of -8 gives -6,
    // which the next step turns into 18.
    double hour = std::fmod(m_viewerStartHour + person.tzOffset + m_simMinutes / 60, 24.0);
    if (hour < 0)
        hour += 24;
    return hour;
}

bool MockPresenceDirector::isInSleepWindow(const Friend& person) const
{
    const double hour = localHour(person);
    // A window inside one day needs both bounds at once. One that crosses midnight, such as 22.5
    // to 7.0, is met by either: 23 passes the first test and 3 the second. The end hour itself
    // counts as awake.
    if (person.sleepStart < person.sleepEnd)
        return person.sleepStart <= hour && hour < person.sleepEnd;
    return hour >= person.sleepStart || hour < person.sleepEnd;
}

void MockPresenceDirector::setStatus(Friend& person, const std::string& text)
{
    // Choosing the same text again keeps its old start, so the age shown to the owner goes on
    // growing.
    if (person.status == text)
        return;
    person.status = text;
    person.statusSince = m_simMinutes;
}

void MockPresenceDirector::clearStatus(Friend& person)
{
    if (!person.status)
        return;
    person.status.reset();
    person.statusSince = m_simMinutes;
}

void MockPresenceDirector::enterWorking(Friend& person)
{
    const double u1 = m_rng.nextUniform();
    // A stretch of work lasts 12 to 50 simulated minutes, 31 for a draw of 0.5.
    person.phase = { PhaseKind::working, m_simMinutes + 12 + 38 * u1 };
    person.music = m_rng.nextUniform() < 0.45;

    const double u3 = m_rng.nextUniform();
    // About two stretches in three have a category. Within those, coding takes 45 percent,
    // listening and drawing 20 each and gaming 15. The second draw happens just in this branch, so
    // the number of draws varies from one stretch to the next.
    if (u3 < 0.65) {
        const double u4 = m_rng.nextUniform();
        if (u4 < 0.45) {
            person.now = AppCategory::coding;
        } else if (u4 < 0.65) {
            person.now = AppCategory::listening;
            // Listening implies music, whatever the earlier draw said.
            person.music = true;
        } else if (u4 < 0.85) {
            person.now = AppCategory::drawing;
        } else {
            person.now = AppCategory::gaming;
        }
    } else {
        person.now.reset();
    }

    // Each stretch of work decides the status anew, and a friend left without one may get it back
    // from ensureStatusFloor at the end of the step.
    if (m_rng.nextUniform() < 0.35)
        setStatus(person, pickStatus(person.now, {}));
    else
        clearStatus(person);

    std::vector<std::string> parts;
    if (person.now)
        parts.push_back("now=" + std::string(person.now->rawValue()));
    if (person.music)
        parts.emplace_back("музыка");
    if (person.status)
        parts.push_back("«" + *person.status + "»");
    std::string line = "за компьютером";
    if (!parts.empty()) {
        line += " (";
        for (size_t i = 0; i < parts.size(); ++i) {
            if (i > 0)
                line += ", ";
            line += parts[i];
        }
        line += ")";
    }
    log(person.name, line);
}

void MockPresenceDirector::enterAway(Friend& person)
{
    const bool isLongBreak = m_rng.nextUniform() < 0.3;
    const double u2 = m_rng.nextUniform();
    // A long break takes 35 to 120 minutes and a short one 4 to 25, so a draw of 0.5 means 77.5 or
    // 14.5. Long ones start at the very mark from which wake reports an appearance.
    const double minutes = isLongBreak ? 35 + 85 * u2 : 4 + 21 * u2;
    person.phase = { PhaseKind::away, m_simMinutes + minutes };
    person.awayMinutes = 0;
    // The status is left alone here, so a friend who steps away keeps it; going to sleep is what
    // removes it.
    person.now.reset();
    person.music = false;
    log(person.name, "отошёл");
}

// Ends an absence or a night and puts the friend back to work. The time away must be judged and
// logged before it is reset.
void MockPresenceDirector::wake(Friend& person, std::string_view reason)
{
    // What was measured decides, so a short break stretched by one large step also counts as long.
    person.appearedPulse = person.awayMinutes >= 35;
    std::string line(reason);
    line += " после " + std::to_string(truncatedForLog(person.awayMinutes)) + " мин";
    line += person.appearedPulse ? " — «появился»" : " — тихий возврат";
    log(person.name, line);
    person.awayMinutes = 0;
    enterWorking(person);
}

std::string MockPresenceDirector::pickStatus(
    std::optional<AppCategory> category, const std::vector<std::string>& excluding)
{
    const auto row = statusTexts(category);
    std::vector<std::string_view> candidates;
    for (auto text : row) {
        if (std::find(excluding.begin(), excluding.end(), text) == excluding.end())
            candidates.push_back(text);
    }
    // With every text of the row taken, texts repeat rather than leave the friend without one.
    if (candidates.empty())
        candidates.assign(row.begin(), row.end());
    // The draw is scaled to the list and cut down: with three candidates 0.5 gives 1.5 and so
    // index 1. The minimum keeps a product that reaches the count from pointing past the end.
    const double count = static_cast<double>(candidates.size());
    const auto index = std::min(candidates.size() - 1, static_cast<size_t>(m_rng.nextUniform() * count));
    return std::string(candidates[index]);
}

void MockPresenceDirector::ensureStatusFloor()
{
    auto count = std::count_if(
        m_friends.begin(), m_friends.end(), [](const Friend& person) { return person.status.has_value(); });
    if (count >= 2)
        return;
    // Texts already in use are avoided, including those handed out in the loop below, so two
    // friends get different ones as long as the row allows it.
    std::vector<std::string> excluding;
    for (const auto& person : m_friends) {
        if (person.status)
            excluding.push_back(*person.status);
    }
    for (auto& person : m_friends) {
        if (count >= 2)
            break;
        // Sleepers are passed over, so at night fewer than two statuses may remain. The rest are
        // filled in roster order, friends who are away included.
        if (person.status || isInSleepWindow(person))
            continue;
        std::string text = pickStatus(person.now, excluding);
        person.status = text;
        person.statusSince = m_simMinutes;
        excluding.push_back(std::move(text));
        ++count;
    }
}

void MockPresenceDirector::advance(double seconds)
{
    // Real seconds become simulated minutes: one second at a time scale of 60 is one minute.
    const double delta = seconds / 60 * m_timescale;
    m_simMinutes += delta;

    for (auto& person : m_friends) {
        // Cleared at the start of each step, so a return is visible in the snapshots of one step
        // and a reader has to catch it there.
        person.appearedPulse = false;

        // Bedtime overrides whatever phase is running, and the time away starts again from zero.
        // It is tested before the switch, which then counts this step as the first of the night.
        if (isInSleepWindow(person) && person.phase.kind != PhaseKind::sleeping) {
            const double hour = localHour(person);
            // An hour just below zero can round to exactly 24 when wrapped, and the remainder
            // shows that as 00.
            const int64_t wholeHours = truncatedForLog(hour) % 24;
            const int64_t minutes = truncatedForLog((hour - std::floor(hour)) * 60);
            char clock[32];
            std::snprintf(clock, sizeof clock, "%02lld:%02lld", static_cast<long long>(wholeHours),
                static_cast<long long>(minutes));
            log(person.name, std::string("ушёл спать (у него ") + clock + ")");
            // The zero is not a deadline: sleep ends when the local hour leaves the window.
            person.phase = { PhaseKind::sleeping, 0 };
            person.awayMinutes = 0;
            person.now.reset();
            person.music = false;
            clearStatus(person);
        }

        // A friend ends at most one phase per step, and the next is timed from the new clock. One
        // very long step therefore does not play out the phases it skipped.
        switch (person.phase.kind) {
        case PhaseKind::away:
            person.awayMinutes += delta;
            if (m_simMinutes >= person.phase.until)
                wake(person, "вернулся");
            break;
        case PhaseKind::sleeping:
            person.awayMinutes += delta;
            if (!isInSleepWindow(person))
                wake(person, "проснулся");
            break;
        case PhaseKind::idling:
            if (m_simMinutes >= person.phase.until) {
                if (m_rng.nextUniform() < 0.5)
                    enterWorking(person);
                else
                    enterAway(person);
            }
            break;
        case PhaseKind::working:
            if (m_simMinutes >= person.phase.until) {
                // A little over half of the work stretches end in a pause of 1 to 4 minutes, the
                // others in a break away from the desk.
                if (m_rng.nextUniform() < 0.55) {
                    // A pause at the desk: the category, the music and the status stay.
                    person.phase = { PhaseKind::idling, m_simMinutes + 1 + 3 * m_rng.nextUniform() };
                } else {
                    enterAway(person);
                }
            }
            break;
        }
    }

    // Waits until the whole roster has been stepped, because any friend may have lost a status,
    // and comes before publishing so that the snapshots include the additions.
    ensureStatusFloor();
    publish();
}

void MockPresenceDirector::publish()
{
    // The list is rebuilt from nothing each time, so references to its elements must not be kept
    // across a step.
    m_snapshots.clear();
    m_snapshots.reserve(m_friends.size());
    for (const auto& person : m_friends) {
        FriendSnapshot::Activity activity = FriendSnapshot::Activity::active;
        switch (person.phase.kind) {
        case PhaseKind::working:
            activity = FriendSnapshot::Activity::active;
            break;
        case PhaseKind::idling:
            activity = FriendSnapshot::Activity::idle;
            break;
        case PhaseKind::away:
            activity = FriendSnapshot::Activity::away;
            break;
        case PhaseKind::sleeping:
            activity = FriendSnapshot::Activity::night;
            break;
        }
        std::optional<double> statusAge;
        // A status set at -30 is 40 minutes old when the clock reads 10. The lower bound keeps an
        // age from going negative.
        if (person.status)
            statusAge = std::max(0.0, m_simMinutes - person.statusSince);
        m_snapshots.push_back({
            .name = person.name,
            .activity = activity,
            .now = person.now,
            .music = person.music,
            .minutesAway = person.awayMinutes,
            .appeared = person.appearedPulse,
            .status = person.status,
            .statusAgeMinutes = statusAge,
        });
    }
}

void MockPresenceDirector::log(std::string_view name, std::string_view text)
{
    // The stamp is the simulated clock in whole minutes, cut down: at 75.9 a line reads "[mock
    // +75м] Мия: отошёл".
    std::string line = "[mock +" + std::to_string(truncatedForLog(m_simMinutes)) + "м] ";
    line += name;
    line += ": ";
    line += text;
    m_diary(line);
}

} // namespace vidar
