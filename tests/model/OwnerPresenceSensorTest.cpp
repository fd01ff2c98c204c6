/*
 * Checks how the owner's presence is worked out from two readings: seconds since the last input
 * and the identifier of the front application. Idle time and local hour together give active with
 * an energy, dozing or night, and the identifier gives an application category or none. The sensor
 * takes both queries as functions plus a calendar for the local hour, so the tests feed it fixed
 * answers and dates. The pure functions state() and category() are tested with tables, and the
 * sensor is checked to agree with them.
 */
#include "model/OwnerPresenceSensor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

using vidar::AppCategory;
using vidar::Calendar;
using vidar::Date;
using vidar::OwnerPresence;
using vidar::OwnerPresenceSensor;
using State = OwnerPresence::State;

// An identifier of the front application and the category it should get.
struct CategoryCase {
    std::string identifier;
    // No value means the application belongs to no category, which is an expected answer and not
    // an error.
    std::optional<AppCategory> category;
};

// Both ways of asking: the classification itself and a sensor whose front application is the identifier.
template <size_t N> void expectCategories(const CategoryCase (&cases)[N])
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(OwnerPresenceSensor::category(c.identifier), c.category);
        // The idle query is left empty because only the front application is asked for. The lambda
        // refers to the current case, which outlives the sensor created within the same pass.
        const OwnerPresenceSensor sensor(
            {}, [&]() -> std::optional<std::string> { return c.identifier; }, *Calendar::withTimeZone("UTC"));
        EXPECT_EQ(sensor.frontmostCategory(), c.category);
    }
}

// Makes a failed comparison readable, since it includes the energy, which tells the active states
// apart.
std::string describe(const State& state)
{
    switch (state.kind()) {
    case State::Kind::active:
        return "active " + std::to_string(state.energy());
    case State::Kind::dozing:
        return "dozing";
    case State::Kind::night:
        return "night";
    }
    // Reached only for a value outside the enumeration; without it the function could end without
    // returning a string.
    return "?";
}

TEST(OwnerPresenceSensor, ClassifiesByIdleTimeThenHour)
{
    // The hour is a fraction of the day's 24, so 7.5 stands for 07:30 and 22 + 59 / 60.0 for
    // 22:59.
    struct Case {
        double idle;
        double hour;
        State state;
    };
    const double nan = std::nan("");
    // Idle time is tested first: under 90 seconds is fully active at any hour. From 90 on, the
    // night window decides before the longer bands, so 300 seconds at 23:00 is night although it
    // would be energy 0.6 by day. By day the energy is 0.8 below 180 and 0.6 below 420, and dozing
    // begins at exactly 420. Every comparison with a NaN hour is false, so a check such as "hour
    // >= 23 or hour < 7.5" would call it day; the last case guards against that.
    const Case cases[] = {
        // Recent input is active whatever the hour.
        { 0, 12, State::active(1.0) },
        { 89.9, 3, State::active(1.0) },
        { 89.9, nan, State::active(1.0) },
        { 90, 3, State::night() },
        { 90, 12, State::active(0.8) },
        { 179.9, 12, State::active(0.8) },
        { 180, 12, State::active(0.6) },
        { 419.9, 12, State::active(0.6) },
        { 420, 12, State::dozing() },
        { 1e9, 12, State::dozing() },
        // The night window: from 23:00 inclusive to 07:30 exclusive.
        { 300, 22 + 59 / 60.0, State::active(0.6) },
        { 300, 23, State::night() },
        { 300, 0, State::night() },
        { 600, 7 + 29 / 60.0, State::night() },
        { 600, 7.5, State::dozing() },
        { 100, 7.5, State::active(0.8) },
        // An hour that is not a number counts as night.
        { 100, nan, State::night() },
    };
    for (const auto& c : cases) {
        // The cases have no names, so the trace prints their two inputs instead.
        SCOPED_TRACE(testing::Message() << "idle " << c.idle << " hour " << c.hour);
        const State state = OwnerPresenceSensor::state(c.idle, c.hour);
        EXPECT_EQ(state, c.state) << describe(state);
    }
}

TEST(OwnerPresenceSensor, StatesCompareByKindAndActiveEnergy)
{
    EXPECT_EQ(State::active(0.8), State::active(0.8));
    // Both are active, so the energy has to take part in the comparison; the other two kinds need
    // no more than the kind itself.
    EXPECT_NE(State::active(0.8), State::active(0.6));
    EXPECT_NE(State::active(1.0), State::dozing());
    EXPECT_EQ(State::night(), State::night());
    EXPECT_NE(State::night(), State::dozing());
    // A reading is equal only if the idle seconds match too, so 500 and 501 differ although both
    // are dozing.
    const OwnerPresence reading { .state = State::dozing(), .idleSeconds = 500 };
    EXPECT_EQ(reading, (OwnerPresence { .state = State::dozing(), .idleSeconds = 500 }));
    EXPECT_NE(reading, (OwnerPresence { .state = State::dozing(), .idleSeconds = 501 }));
}

TEST(OwnerPresenceSensor, ReadsTheIdleTimeAtTheLocalHourOfNow)
{
    // 2024-05-09 21:10 UTC: 00:10 in Moscow, 21:10 in UTC.
    const Date date = Date::fromUnixTime(1715289000);
    // Captured by reference below, so changing it later changes what both sensors read.
    double idle = 300;
    int asked = 0;
    // Shared by the two sensors, which makes asked the total over both of them.
    auto idleQuery = [&] {
        ++asked;
        return idle;
    };
    const OwnerPresenceSensor moscow(idleQuery, {}, *Calendar::withTimeZone("Europe/Moscow"));
    const OwnerPresenceSensor utc(idleQuery, {}, *Calendar::withTimeZone("UTC"));

    // The same instant and the same 300 seconds give different states: 00:10 in Moscow lies inside
    // the night window, while 21:10 in UTC is still day and falls in the band from 180 to 420.
    EXPECT_EQ(moscow.read(date), (OwnerPresence { .state = State::night(), .idleSeconds = 300 }));
    EXPECT_EQ(utc.read(date), (OwnerPresence { .state = State::active(0.6), .idleSeconds = 300 }));
    // Two hours later it is night in UTC as well (23:10).
    EXPECT_EQ(utc.read(date + 2 * 3600), (OwnerPresence { .state = State::night(), .idleSeconds = 300 }));
    // Every reading asks afresh.
    idle = 5;
    // It is still 00:10 in Moscow, but 5 seconds is recent input, which outranks the night.
    EXPECT_EQ(moscow.read(date), (OwnerPresence { .state = State::active(1.0), .idleSeconds = 5 }));
    // Four readings and four queries: each read asks exactly once and nothing is kept from an
    // earlier one.
    EXPECT_EQ(asked, 4);
}

TEST(OwnerPresenceSensor, CalendarWithoutAnHourReadsAsMiddayNeverNight)
{
    // Moving the contents out into kept is what leaves calendar unable to give an hour, so the
    // order of these two moves matters.
    auto calendar = *Calendar::withTimeZone("UTC");
    Calendar kept = std::move(calendar);
    (void)kept;
    // A calendar that can give no hour: midday, so a long idle time dozes instead of sleeping.
    const OwnerPresenceSensor sensor([] { return 3600.0; }, {}, std::move(calendar));
    // An idle time of 3600 is past 420, so hour 12 gives dozing. Were the missing hour passed on
    // as NaN, the same idle time would read as night.
    EXPECT_EQ(sensor.read(Date::fromUnixTime(1715289000)).state, State::dozing());
}

TEST(OwnerPresenceSensor, MatchesTheFrontApplicationAgainstTheFragmentTable)
{
    // Matching ignores case and looks for a fragment anywhere in the identifier, taking the first
    // row that fits: "music-xcode" holds two fragments and is coding because that row comes
    // earlier. The cost of containment is kept on purpose in "Blazed", which matches through its
    // last three letters. Adding or moving a row can therefore change the category of names
    // already covered.
    const CategoryCase cases[] = {
        // Every row of the table, written as it might appear.
        { "com.apple.dt.Xcode", AppCategory::coding },
        { "jetbrains-idea", AppCategory::coding },
        { "jetbrains-pycharm-ce", AppCategory::coding },
        { "pycharm", AppCategory::coding },
        { "IntelliJ", AppCategory::coding },
        { "gnome-terminal-server.Gnome-terminal", AppCategory::coding },
        { "com.googlecode.iterm2", AppCategory::coding },
        { "com.microsoft.VSCode", AppCategory::coding },
        { "cursor.Cursor", AppCategory::coding },
        { "sublime_text.Sublime_text", AppCategory::coding },
        { "dev.zed.Zed", AppCategory::coding },
        { "figma-linux", AppCategory::drawing },
        { "com.bohemiancoding.sketch3", AppCategory::drawing },
        { "com.adobe.Photoshop", AppCategory::drawing },
        { "com.seriflabs.affinitydesigner2", AppCategory::drawing },
        { "com.pixelmatorteam.pixelmator.x", AppCategory::drawing },
        { "steam.Steam", AppCategory::gaming },
        { "com.epicgames.launcher", AppCategory::gaming },
        { "com.codeweavers.CrossOver", AppCategory::gaming },
        { "com.apple.Music", AppCategory::listening },
        { "spotify.Spotify", AppCategory::listening },
        // Capitals and mixed case still match.
        { "XCODE", AppCategory::coding },
        { "SpOtIfY", AppCategory::listening },
        // The earlier row wins.
        { "music-xcode", AppCategory::coding },
        { "steam-music", AppCategory::gaming },
        // Plain containment, so short rows match inside unrelated words.
        { "org.gnome.Nautilus.Zedless", AppCategory::coding },
        { "Blazed", AppCategory::coding },
        // Nothing in the table.
        { "firefox.Firefox", std::nullopt },
        { "org.gnome.Nautilus", std::nullopt },
        { "", std::nullopt },
        // Near misses.
        { "z e d", std::nullopt },
        { "musi", std::nullopt },
    };
    expectCategories(cases);
}

// Covers a second way of matching beside the fragments: whole window class names. Short names such
// as "code", "foot" or "st" would appear inside many unrelated words, so they must equal a
// complete name; "Decoder" contains "code" and still gets no category. The names may themselves
// contain dots, as in the wezterm case, so the identifier cannot simply be split at its first dot.
// Fragments still apply here, which is how "steam_app_570" counts as gaming.
TEST(OwnerPresenceSensor, ClassifiesTheWindowClassesALinuxDesktopReports)
{
    // WM_CLASS as the desktop joins it: instance, ".", class.
    const CategoryCase cases[] = {
        // Programs the fragments did not know by their Linux names.
        { "code.Code", AppCategory::coding },
        { "code-oss.Code - OSS", AppCategory::coding },
        { "code - insiders.Code - Insiders", AppCategory::coding },
        { "vscodium.VSCodium", AppCategory::coding },
        { "xterm.XTerm", AppCategory::coding },
        { "uxterm.UXTerm", AppCategory::coding },
        { "kitty.kitty", AppCategory::coding },
        { "Alacritty.Alacritty", AppCategory::coding },
        { "konsole.konsole", AppCategory::coding },
        { "foot.foot", AppCategory::coding },
        { "footclient.footclient", AppCategory::coding },
        { "org.wezfurlong.wezterm.org.wezfurlong.wezterm", AppCategory::coding },
        { "com.mitchellh.ghostty.com.mitchellh.ghostty", AppCategory::coding },
        { "tilix.Tilix", AppCategory::coding },
        { "terminator.Terminator", AppCategory::coding },
        { "terminology.terminology", AppCategory::coding },
        { "urxvt.URxvt", AppCategory::coding },
        { "rxvt.Rxvt", AppCategory::coding },
        { "st-256color.St", AppCategory::coding },
        { "guake.Guake", AppCategory::coding },
        { "yakuake.yakuake", AppCategory::coding },
        // Only one of the two names is there.
        { "kitty", AppCategory::coding },
        { "Code", AppCategory::coding },
        // Capitals anywhere.
        { "XTERM.XTERM", AppCategory::coding },
        // Linux names the fragments already classify keep their category.
        { "gnome-terminal-server.Gnome-terminal", AppCategory::coding },
        { "xfce4-terminal.Xfce4-terminal", AppCategory::coding },
        { "jetbrains-pycharm-ce.jetbrains-pycharm-ce", AppCategory::coding },
        { "sublime_text.Sublime_text", AppCategory::coding },
        { "dev.zed.Zed.dev.zed.Zed", AppCategory::coding },
        { "figma-linux.figma-linux", AppCategory::drawing },
        { "steam.Steam", AppCategory::gaming },
        { "steam_app_570.steam_app_570", AppCategory::gaming },
        { "spotify.Spotify", AppCategory::listening },
        { "org.gnome.Music.org.gnome.Music", AppCategory::listening },
        // Programs of no category.
        { "Navigator.firefox", std::nullopt },
        { "firefox.firefox", std::nullopt },
        { "telegram-desktop.TelegramDesktop", std::nullopt },
        { "org.gnome.Nautilus.org.gnome.Nautilus", std::nullopt },
        { "slack.Slack", std::nullopt },
        { "gimp-2.10.Gimp-2.10", std::nullopt },
        { "libreoffice.libreoffice-writer", std::nullopt },
        // A window class matches whole, never inside another name.
        { "com.belmoussaoui.Decoder.com.belmoussaoui.Decoder", std::nullopt },
        { "footballmanager.FootballManager", std::nullopt },
        { "kittypaint.Kittypaint", std::nullopt },
        { "codeblocks-ide", std::nullopt },
    };
    expectCategories(cases);
}

TEST(OwnerPresenceSensor, NothingInFrontIsNoCategoryAndNeverNeutral)
{
    // The query exists but reports that no application is in front, a different situation from
    // having no query at all, with the same result.
    const OwnerPresenceSensor nothingInFront({}, [] { return std::optional<std::string>(); });
    EXPECT_EQ(nothingInFront.frontmostCategory(), std::nullopt);
    // Empty functions must not be called, since calling an empty std::function throws; the sensor
    // answers with defaults instead.
    const OwnerPresenceSensor noQueries({}, {});
    EXPECT_EQ(noQueries.frontmostCategory(), std::nullopt);
    // Without an idle query the time reads as 0, which state() treats as recent input, so such a
    // sensor reports active and never dozing or night.
    EXPECT_EQ(noQueries.systemIdleSeconds(), 0);
    // The argument is an application identifier like any other, and it matches nothing in the
    // tables.
    EXPECT_EQ(OwnerPresenceSensor::category("neutral"), std::nullopt);
}

} // namespace
