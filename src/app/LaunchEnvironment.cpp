/*
 * Turns a snapshot of environment variables into typed launch settings and holds the strict number
 * readers this needs. Each variable is looked up by name; numeric text goes through a reader that
 * answers with an empty optional when the text does not fit its form exactly. A setting is
 * assigned only from a usable value, so the defaults declared in the struct survive a bad one.
 * Warnings are decided above the readers, which stay silent and can be used alone. The seed is the
 * one value that may still be drawn later, when it is asked for.
 */
#include "app/LaunchEnvironment.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace vidar {

namespace {

// Absent and empty stay distinct: a missing variable gives no value, one set to nothing gives an
// empty string. The demo switch relies on this.
std::optional<std::string> value(const LaunchEnvironment::Environment& environment, const char* name)
{
    auto found = environment.find(name);
    if (found == environment.end())
        return std::nullopt;
    return found->second;
}

// Called once an optional sign has been stripped, this turns away empty text, a second sign
// ("+-5") and a leading space.
bool startsWithDigit(std::string_view text)
{
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

// from_chars stops quietly at the first character it cannot use, so the end pointer is compared
// too: "12a" reads 12, stops at the "a" and is refused. A number too large for the type comes back
// as an error, not wrapped.
template <typename Integer> std::optional<Integer> readDigits(std::string_view text)
{
    Integer result {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
    if (error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return result;
}

// Text that does not read is dropped without a word; a number outside the range is dropped with a
// warning. 0 and 12 are accepted, while 13 and -1 leave the caller with the default of 5.
std::optional<int64_t> readCardCount(const std::optional<std::string>& text, const core::LogSink& warn)
{
    if (!text)
        return std::nullopt;
    auto count = readSignedDecimal(*text);
    if (!count)
        return std::nullopt;
    if (*count < 0 || *count > LaunchEnvironment::maxCardCount) {
        warn("[config] VIDAR_CARDS=" + std::to_string(*count) + " is outside 0…"
            + std::to_string(LaunchEnvironment::maxCardCount) + "; the shelf keeps "
            + std::to_string(LaunchEnvironment::defaultCardCount) + " cards");
        return std::nullopt;
    }
    return count;
}

// The shortest text that reads back as the number ("100", "1e+308", "-inf", "nan").
std::string shownNumber(double number)
{
    // The shortest form of a double takes at most 24 characters, so the result of to_chars needs
    // no check.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, number);
    return std::string(text, written.ptr);
}

// Expects a finite pace that is not negative; the caller has sorted out the rest. 60 passes
// unchanged, 60.5 is reported and becomes 60. The casts to int make the line say "60" instead of
// "60.000000".
double boundedTimescale(double timescale, const core::LogSink& warn)
{
    if (timescale <= LaunchEnvironment::maxTimescale)
        return timescale;
    warn("[config] VIDAR_TIMESCALE=" + shownNumber(timescale) + " is above "
        + std::to_string(static_cast<int>(LaunchEnvironment::maxTimescale)) + "; the simulation runs at "
        + std::to_string(static_cast<int>(LaunchEnvironment::maxTimescale)) + "×");
    return LaunchEnvironment::maxTimescale;
}

} // namespace

std::optional<int64_t> readSignedDecimal(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!startsWithDigit(text))
        return std::nullopt;
    // The magnitude is read unsigned so that the most negative value reads too.
    auto magnitude = readDigits<uint64_t>(text);
    if (!magnitude)
        return std::nullopt;
    // Two's complement reaches one further down than up, so a negative magnitude may be max + 1,
    // which is 2^63.
    constexpr auto max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        if (*magnitude > max + 1)
            return std::nullopt;
        // 2^63 does not fit in int64_t and so cannot be cast and then negated;
        // "-9223372036854775808" gets its value directly.
        return *magnitude == max + 1 ? std::numeric_limits<int64_t>::min()
                                     : -static_cast<int64_t>(*magnitude);
    }
    if (*magnitude > max)
        return std::nullopt;
    return static_cast<int64_t>(*magnitude);
}

std::optional<uint64_t> readUnsignedDecimal(std::string_view text)
{
    // Only a plus is stripped. In "-1" the minus stays in front and fails the digit test, so a
    // negative number is refused instead of wrapping round.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (!startsWithDigit(text))
        return std::nullopt;
    return readDigits<uint64_t>(text);
}

std::optional<double> readFloatingPoint(std::string_view text)
{
    // The sign is taken off by hand because from_chars accepts no leading plus, and because a
    // minus must come off before the "0x" prefix can be seen.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A second sign, or a space after the first, is not a number.
    if (text.empty() || text.front() == '+' || text.front() == '-')
        return std::nullopt;
    // Hexadecimal forms (0x1.8p3) read too.
    auto format = std::chars_format::general;
    // from_chars wants hexadecimal digits without their prefix. "0x1.8p3" is passed on as "1.8p3"
    // and gives 1.5 × 8 = 12. A bare "0x" is too short for this branch and fails below on its
    // leftover "x".
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        format = std::chars_format::hex;
        text.remove_prefix(2);
    }
    double result {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result, format);
    // Checked before the error code, since an out-of-range number still moves the end past its
    // text: "1e999" goes on to the range case, "1e999z" is refused here.
    if (end != text.data() + text.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Beyond the range reads as an infinity, below it as zero.
        bool negativeExponent = text.find("e-") != std::string_view::npos
            || text.find("E-") != std::string_view::npos || text.find("p-") != std::string_view::npos
            || text.find("P-") != std::string_view::npos;
        // "1e999" becomes infinity and "1e-999" becomes zero.
        result = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc {}) {
        return std::nullopt;
    }
    return negative ? -result : result;
}

uint64_t randomSeed()
{
    // Four draws from the device are mixed into the generator's state. The bounds of the
    // distribution keep out 0 and the largest 64-bit value.
    std::random_device device;
    std::seed_seq sequence { device(), device(), device(), device() };
    std::mt19937_64 generator(sequence);
    return std::uniform_int_distribution<uint64_t>(1, std::numeric_limits<uint64_t>::max() - 1)(generator);
}

std::string timescaleLine(double timescale)
{
    char number[64];
    // Whole numbers below 1e16 are printed with one decimal, so 60 shows as "60.0". Fractions,
    // huge values, infinities and NaN take the shortest form: 0.5 shows as "0.5", 1e16 as "1e+16".
    if (std::isfinite(timescale) && std::trunc(timescale) == timescale && std::abs(timescale) < 1e16) {
        std::snprintf(number, sizeof number, "%.1f", timescale);
    } else {
        // to_chars writes no terminator, so one byte of the buffer is held back for it.
        auto result = std::to_chars(number, number + sizeof number - 1, timescale);
        *result.ptr = '\0';
    }
    return std::string("[mock] timescale=") + number + "× (VIDAR_TIMESCALE)";
}

// Each variable is handled independently, so one bad value does not affect the others.
LaunchEnvironment LaunchEnvironment::read(const Environment& environment, const core::LogSink& warn)
{
    LaunchEnvironment launch;
    if (auto count = readCardCount(value(environment, "VIDAR_CARDS"), warn))
        launch.cardCount = *count;
    launch.demoScene = value(environment, "VIDAR_DEMO");
    // Presence alone decides: VIDAR_DEMO set to an empty string still starts a demo run.
    launch.demo = launch.demoScene.has_value();
    launch.forcedOnboarding = value(environment, "VIDAR_ONBOARDING") == "1";
    // A seed that does not read leaves the field empty, and the run then draws a random one.
    if (auto text = value(environment, "VIDAR_SEED"))
        launch.seed = readUnsignedDecimal(*text);
    if (auto text = value(environment, "VIDAR_TIMESCALE")) {
        // A pace that is negative, infinite or not a number would run the simulation backwards or
        // lose its clock: it is ignored like one that does not read. Zero freezes the simulation.
        auto timescale = readFloatingPoint(*text);
        if (!timescale) {
            warn("[config] VIDAR_TIMESCALE is not a number; the simulation keeps its own pace");
        } else if (!std::isfinite(*timescale) || *timescale < 0) {
            // The finiteness test has to be there for NaN, which is not less than zero and would
            // pass the second test.
            warn("[config] VIDAR_TIMESCALE=" + shownNumber(*timescale)
                + " is not a pace the simulation can run; it keeps its own");
        } else {
            // Zero is warned about but still stored. "-0" also ends up here, because negative zero
            // compares equal to zero.
            if (*timescale == 0)
                warn("[config] VIDAR_TIMESCALE=0 freezes the simulation: friends stand still");
            launch.timescale = boundedTimescale(*timescale, warn);
        }
    }
    if (auto text = value(environment, "VIDAR_PROFILE"))
        launch.pinnedProfile = TickLoop::Profile::fromRawValue(*text);
    launch.snapDirectory = value(environment, "VIDAR_SNAP");
    // Both strings are held in locals because the views passed below point into them and must stay
    // valid through the call.
    const auto rive = value(environment, "VIDAR_RIVE");
    const auto style = value(environment, "VIDAR_STYLE");
    launch.heads = HeadChoice::fromEnvironment(rive ? std::optional<std::string_view>(*rive) : std::nullopt,
        style ? std::optional<std::string_view>(*style) : std::nullopt);
    return launch;
}

uint64_t LaunchEnvironment::seedOrRandom() const
{
    // Without a given seed each call draws a new number, so a caller that needs one seed for the
    // whole run must keep the result.
    return seed ? *seed : randomSeed();
}

} // namespace vidar
