/*
 * Reads both settings by the same steps: drop one leading plus sign, let from_chars parse, then
 * refuse the text unless parsing succeeded and used every character. So "12x" gives none although
 * from_chars alone would accept its 12.
 */
#include "mock/SimulationValues.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vidar {

namespace {

std::string_view withoutPlusSign(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    return text;
}

} // namespace

std::optional<uint64_t> parseSeed(std::string_view text)
{
    text = withoutPlusSign(text);
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<double> parseTimescale(std::string_view text)
{
    // from_chars takes a minus sign but not a plus sign; a second sign after the first is refused.
    const std::string_view digits = withoutPlusSign(text);
    // Without this test "+-0" would parse as -0, which is not below zero and would pass.
    if (digits.size() != text.size() && !digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        return std::nullopt;
    double value = 0;
    const auto [end, error]
        = std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    // Not-a-number compares false with 0, so the sign test alone would let it through.
    if (!std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

} // namespace vidar
