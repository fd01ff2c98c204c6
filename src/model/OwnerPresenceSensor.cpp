#include "model/OwnerPresenceSensor.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace vidar {

namespace {

struct Fragment {
    std::string_view text;
    AppCategory category;
};

// Searched in this order against the whole identifier, so an earlier row wins and a short row such
// as "zed" matches any identifier that merely contains it.
constexpr std::array<Fragment, 20> kFragments { {
    { "xcode", AppCategory::coding },
    { "jetbrains", AppCategory::coding },
    { "pycharm", AppCategory::coding },
    { "intellij", AppCategory::coding },
    { "terminal", AppCategory::coding },
    { "iterm", AppCategory::coding },
    { "vscode", AppCategory::coding },
    { "cursor", AppCategory::coding },
    { "sublime", AppCategory::coding },
    { "zed", AppCategory::coding },
    { "figma", AppCategory::drawing },
    { "sketch", AppCategory::drawing },
    { "photoshop", AppCategory::drawing },
    { "affinity", AppCategory::drawing },
    { "pixelmator", AppCategory::drawing },
    { "steam", AppCategory::gaming },
    { "epicgames", AppCategory::gaming },
    { "crossover", AppCategory::gaming },
    { "music", AppCategory::listening },
    { "spotify", AppCategory::listening },
} };

// The same kinds of programs as the desktop names them on Linux: window classes (the WM_CLASS instance
// or class name) that the fragments above miss. Each must equal a whole dot-separated part of the
// identifier, ignoring case, because short names such as "code" or "foot" would otherwise match inside
// unrelated ones ("decoder", "footballmanager"). Asked only when no fragment matched, so everything the
// fragments classify keeps its category.
constexpr std::array<Fragment, 22> kWindowClasses { {
    // Visual Studio Code and its builds.
    { "code", AppCategory::coding },
    { "code-oss", AppCategory::coding },
    { "code - oss", AppCategory::coding },
    { "code - insiders", AppCategory::coding },
    { "vscodium", AppCategory::coding },
    // Terminal emulators, coding like the Terminal and iTerm rows above.
    { "xterm", AppCategory::coding },
    { "uxterm", AppCategory::coding },
    { "kitty", AppCategory::coding },
    { "alacritty", AppCategory::coding },
    { "konsole", AppCategory::coding },
    { "foot", AppCategory::coding },
    { "footclient", AppCategory::coding },
    { "wezterm", AppCategory::coding },
    { "ghostty", AppCategory::coding },
    { "tilix", AppCategory::coding },
    { "terminator", AppCategory::coding },
    { "terminology", AppCategory::coding },
    { "urxvt", AppCategory::coding },
    { "rxvt", AppCategory::coding },
    { "st-256color", AppCategory::coding },
    { "guake", AppCategory::coding },
    { "yakuake", AppCategory::coding },
} };

constexpr double kFullyActiveBelow = 90;
constexpr double kActiveBelow = 180;
constexpr double kDrowsyBelow = 420;
constexpr double kNightFrom = 23.0;
constexpr double kNightUntil = 7.5;

} // namespace

OwnerPresenceSensor::OwnerPresenceSensor(
    IdleSecondsQuery idleSeconds, FrontApplicationQuery frontApplication, Calendar calendar)
    : m_idleSeconds(std::move(idleSeconds))
    , m_frontApplication(std::move(frontApplication))
    , m_calendar(std::move(calendar))
{
}

OwnerPresence OwnerPresenceSensor::read(Date now) const
{
    const double idle = systemIdleSeconds();
    return { .state = state(idle, m_calendar.hourOfDay(now)), .idleSeconds = idle };
}

OwnerPresence::State OwnerPresenceSensor::state(double idleSeconds, double localHour)
{
    // Someone typing at 3 a.m. is at the machine, not asleep: the hour is asked only after this.
    if (idleSeconds < kFullyActiveBelow)
        return OwnerPresence::State::active(1.0);
    // Written so that an hour that is not a number falls into the night.
    if (!(localHour >= kNightUntil && localHour < kNightFrom))
        return OwnerPresence::State::night();
    if (idleSeconds < kActiveBelow)
        return OwnerPresence::State::active(0.8);
    if (idleSeconds < kDrowsyBelow)
        return OwnerPresence::State::active(0.6);
    return OwnerPresence::State::dozing();
}

double OwnerPresenceSensor::systemIdleSeconds() const
{
    return m_idleSeconds ? m_idleSeconds() : 0;
}

std::optional<AppCategory> OwnerPresenceSensor::frontmostCategory() const
{
    if (!m_frontApplication)
        return std::nullopt;
    const auto identifier = m_frontApplication();
    if (!identifier)
        return std::nullopt;
    return category(*identifier);
}

std::optional<AppCategory> OwnerPresenceSensor::category(std::string_view applicationIdentifier)
{
    // ASCII lower-casing is enough: every fragment is ASCII, and other bytes are left as they are.
    std::string lowered(applicationIdentifier);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto& fragment : kFragments) {
        if (lowered.find(fragment.text) != std::string::npos)
            return fragment.category;
    }
    std::vector<std::string_view> parts;
    for (std::string_view rest(lowered);;) {
        const auto dot = rest.find('.');
        parts.push_back(rest.substr(0, dot));
        if (dot == std::string_view::npos)
            break;
        rest.remove_prefix(dot + 1);
    }
    for (const auto& windowClass : kWindowClasses) {
        if (std::ranges::find(parts, windowClass.text) != parts.end())
            return windowClass.category;
    }
    return std::nullopt;
}

} // namespace vidar
