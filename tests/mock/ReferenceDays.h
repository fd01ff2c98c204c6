/*
 * Simulates the days of five made-up friends from a seed and a starting hour, and keeps a text
 * diary of them. The constructor puts each person to sleep or to work; advance then moves the
 * shared clock and each person's phase, and snapshots converts the current state for comparison.
 * All randomness comes from one generator shared by everyone, so the order and number of draws are
 * part of the result: one draw added, dropped or moved changes what follows. Times are simulated
 * minutes since the start.
 */
#pragma once

#include "mock/FriendSnapshot.h"
#include "mock/SplitMix64.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace test {

// A second, deliberately plain reading of the rules of the simulated days, written step by step from
// the rules themselves, so that the director's draws, phases and diary can be compared with it
// step by step. Slow and simple on purpose; tests only.
class ReferenceDays {
public:
    struct Person {
        const char* name;
        double tz;
        double sleepStart = 0;
        double sleepEnd = 0;
        // "working", "idling", "away" or "sleeping"
        std::string phase = "working";
        double until = 0;
        std::optional<vidar::AppCategory> now {};
        bool music = false;
        double away = 0;
        // True only after the step in which the person came back from at least 35 minutes away;
        // the next advance clears it.
        bool pulse = false;
        std::optional<std::string> status {};
        // Minute of the last status change, removal included. It is negative for statuses held
        // from the start, which makes them older than the simulation.
        double since = 0;
    };

    ReferenceDays(uint64_t seed, double hour)
        : rng(seed)
        , viewerHour(hour)
    {
        const std::pair<const char*, double> roster[]
            = { { "Аня", 0 }, { "Крис", -8 }, { "Мия", 1 }, { "Лев", 3 }, { "Тэо", 0 } };
        for (const auto& [name, tz] : roster) {
            Person person { name, tz };
            // One draw shifts both ends of the night, so its length stays 8.5 hours. A draw of
            // 0.75 gives a jitter of 0.5 and a night from 23:30 to 8:00.
            const double jitter = 2 * u() - 1;
            person.sleepStart = 23 + jitter;
            person.sleepEnd = 7.5 + jitter;
            if (asleep(person)) {
                person.phase = "sleeping";
                person.away = 60 + 240 * u();
            } else {
                work(person);
            }
            people.push_back(person);
        }
        floor();
        // Backdates the opening statuses by 3 to 90 minutes, including those floor has just
        // stamped with minute 0, so this loop has to come after it.
        for (auto& person : people) {
            if (person.status)
                person.since = -(3 + 87 * u());
        }
    }

    void advance(double seconds, double timescale)
    {
        const double delta = seconds / 60 * timescale;
        minutes += delta;
        for (auto& person : people) {
            person.pulse = false;
            // Night overrides every other phase, even an unfinished absence, whose minutes are
            // dropped. The phase is already "sleeping" when the branches below run, so this step's
            // delta counts as the first minutes of sleep.
            if (asleep(person) && person.phase != "sleeping") {
                const double h = local(person);
                char clock[16];
                std::snprintf(clock, sizeof clock, "%02d:%02d", static_cast<int>(h) % 24,
                    static_cast<int>((h - std::floor(h)) * 60));
                log(person, std::string("ушёл спать (у него ") + clock + ")");
                person.phase = "sleeping";
                person.away = 0;
                person.now.reset();
                person.music = false;
                if (person.status) {
                    person.status.reset();
                    person.since = minutes;
                }
            }
            // A person takes at most one of these branches per step, and new deadlines count from
            // the current minute, so a long step does not catch up on the phases it jumped over.
            if (person.phase == "away") {
                person.away += delta;
                if (minutes >= person.until)
                    wake(person, "вернулся");
            } else if (person.phase == "sleeping") {
                person.away += delta;
                if (!asleep(person))
                    wake(person, "проснулся");
            } else if (person.phase == "idling") {
                if (minutes >= person.until) {
                    if (u() < 0.5)
                        work(person);
                    else
                        leave(person);
                }
            } else if (minutes >= person.until) {
                if (u() < 0.55) {
                    person.phase = "idling";
                    person.until = minutes + 1 + 3 * u();
                } else {
                    leave(person);
                }
            }
        }
        // Has to follow the loop, because falling asleep or starting work can remove a status.
        floor();
    }

    std::vector<vidar::FriendSnapshot> snapshots() const
    {
        using Activity = vidar::FriendSnapshot::Activity;
        std::vector<vidar::FriendSnapshot> result;
        for (const auto& person : people) {
            vidar::FriendSnapshot snapshot;
            snapshot.name = person.name;
            snapshot.activity = person.phase == "working" ? Activity::active
                : person.phase == "idling"                ? Activity::idle
                : person.phase == "away"                  ? Activity::away
                                                          : Activity::night;
            snapshot.now = person.now;
            snapshot.music = person.music;
            snapshot.minutesAway = person.away;
            snapshot.appeared = person.pulse;
            snapshot.status = person.status;
            if (person.status)
                snapshot.statusAgeMinutes = std::max(0.0, minutes - person.since);
            result.push_back(snapshot);
        }
        return result;
    }

    // The rows are static, so the returned span stays valid after the call. No category at all and
    // a category not tested here both get the last row.
    static std::span<const char* const> row(std::optional<vidar::AppCategory> category)
    {
        static const char* const coding[] = { "пилит фичу", "в дедлайне", "ищет баг" };
        static const char* const drawing[] = { "рисует макет", "в потоке" };
        static const char* const gaming[] = { "катает вечерок" };
        static const char* const listening[] = { "под музычку" };
        static const char* const other[] = { "разбирает почту", "в звонках" };
        if (category == vidar::AppCategory::coding)
            return coding;
        if (category == vidar::AppCategory::drawing)
            return drawing;
        if (category == vidar::AppCategory::gaming)
            return gaming;
        if (category == vidar::AppCategory::listening)
            return listening;
        return other;
    }

    std::vector<std::string> lines;
    std::vector<Person> people;
    double minutes = 0;

private:
    double u() { return rng.nextUniform(); }

    double local(const Person& person) const
    {
        // fmod keeps the sign of its first argument: hour 3 with an offset of -8 gives -5 at the
        // start, which becomes 19.
        double h = std::fmod(viewerHour + person.tz + minutes / 60, 24.0);
        return h < 0 ? h + 24 : h;
    }

    bool asleep(const Person& person) const
    {
        const double h = local(person);
        // The night wraps around midnight, hence the "or": from 23:00 to 7:30, both 23.5 and 2 are
        // asleep, while 12 is not.
        return h >= person.sleepStart || h < person.sleepEnd;
    }

    // Setting the text already shown keeps since, so the status goes on ageing.
    void set(Person& person, const std::string& text)
    {
        if (person.status != text) {
            person.status = text;
            person.since = minutes;
        }
    }

    // Takes four to six draws in a fixed order: duration, music, whether there is a category,
    // which one, whether there is a status, which text. The draws for "which" happen only when the
    // one before asks for them.
    void work(Person& person)
    {
        person.phase = "working";
        person.until = minutes + 12 + 38 * u();
        person.music = u() < 0.45;
        if (u() < 0.65) {
            const double u4 = u();
            if (u4 < 0.45) {
                person.now = vidar::AppCategory::coding;
            } else if (u4 < 0.65) {
                person.now = vidar::AppCategory::listening;
                person.music = true;
            } else if (u4 < 0.85) {
                person.now = vidar::AppCategory::drawing;
            } else {
                person.now = vidar::AppCategory::gaming;
            }
        } else {
            person.now.reset();
        }
        if (u() < 0.35) {
            set(person, pick(person.now, {}));
        } else if (person.status) {
            person.status.reset();
            person.since = minutes;
        }
        std::string parts;
        auto add = [&](const std::string& part) { parts += (parts.empty() ? "" : ", ") + part; };
        if (person.now)
            add("now=" + std::string(person.now->rawValue()));
        if (person.music)
            add("музыка");
        if (person.status)
            add("«" + *person.status + "»");
        log(person, parts.empty() ? "за компьютером" : "за компьютером (" + parts + ")");
    }

    void leave(Person& person)
    {
        // Both draws are taken whatever the length, so each absence uses two. With u2 = 0.2 a long
        // one is planned for 52 minutes and a short one for 8.2.
        const bool isLong = u() < 0.3;
        const double u2 = u();
        person.phase = "away";
        person.until = minutes + (isLong ? 35 + 85 * u2 : 4 + 21 * u2);
        person.away = 0;
        person.now.reset();
        person.music = false;
        log(person, "отошёл");
    }

    void wake(Person& person, const std::string& reason)
    {
        // away grows by whole steps, so an absence planned for 10 minutes but ended by a 40-minute
        // step counts as 40 and sets the pulse.
        person.pulse = person.away >= 35;
        log(person,
            reason + " после " + std::to_string(static_cast<long long>(person.away)) + " мин"
                + (person.pulse ? " — «появился»" : " — тихий возврат"));
        person.away = 0;
        work(person);
    }

    std::string pick(std::optional<vidar::AppCategory> category, const std::vector<std::string>& excluded)
    {
        std::vector<std::string> candidates;
        for (const char* text : row(category)) {
            if (std::find(excluded.begin(), excluded.end(), text) == excluded.end())
                candidates.emplace_back(text);
        }
        // With every text excluded, a repeat is accepted: gaming has a single text, so two gamers
        // can show the same one.
        if (candidates.empty()) {
            for (const char* text : row(category))
                candidates.emplace_back(text);
        }
        const double n = static_cast<double>(candidates.size());
        // Three candidates and a draw of 0.7 give 2.1, so index 2; the cap keeps the index inside
        // the list.
        return candidates[std::min(candidates.size() - 1, static_cast<size_t>(u() * n))];
    }

    // Hands out statuses in roster order until two people have one. Sleepers are skipped, so with
    // fewer than two people awake the count stays below two. Someone who is away can be chosen too
    // and, having no category, gets a text from the last row.
    void floor()
    {
        std::vector<std::string> held;
        for (const auto& person : people) {
            if (person.status)
                held.push_back(*person.status);
        }
        size_t count = held.size();
        for (auto& person : people) {
            if (count >= 2)
                break;
            if (person.status || asleep(person))
                continue;
            person.status = pick(person.now, held);
            person.since = minutes;
            held.push_back(*person.status);
            ++count;
        }
    }

    void log(const Person& person, const std::string& text)
    {
        lines.push_back(
            "[mock +" + std::to_string(static_cast<long long>(minutes)) + "м] " + person.name + ": " + text);
    }

    vidar::SplitMix64 rng;
    double viewerHour;
};

} // namespace test
