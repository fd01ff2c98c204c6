/*
 * Turns hex notation into colours and mixes or clamps their components. fromHexString validates
 * the text and leaves the split into channels to fromHex; blended is interpolated with its
 * fraction limited first.
 */
#include "core/Color.h"

#include <algorithm>

namespace core {

Color Color::fromHex(uint32_t hex, double alpha)
{
    return { ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, alpha };
}

std::optional<Color> Color::fromHexString(std::string_view text, double alpha)
{
    if (text.starts_with('#'))
        text.remove_prefix(1);
    if (text.size() != 6)
        return std::nullopt;
    uint32_t value = 0;
    for (char character : text) {
        int digit;
        if (character >= '0' && character <= '9')
            digit = character - '0';
        else if (character >= 'a' && character <= 'f')
            digit = character - 'a' + 10;
        else if (character >= 'A' && character <= 'F')
            digit = character - 'A' + 10;
        else
            return std::nullopt;
        // Six digits fill 24 bits, so the value cannot overflow. "#FF8000" becomes 0xFF8000, that
        // is red 1, green 128 / 255 and blue 0.
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    return fromHex(value, alpha);
}

Color Color::blended(double fraction, const Color& other) const
{
    return interpolated(other, std::clamp(fraction, 0.0, 1.0));
}

Color Color::clamped() const
{
    return { std::clamp(red, 0.0, 1.0), std::clamp(green, 0.0, 1.0), std::clamp(blue, 0.0, 1.0),
        std::clamp(alpha, 0.0, 1.0) };
}

// A fraction outside 0...1 overshoots: from 0 to 1 at 1.2 gives 1.2, which clamped() would bring
// back to 1.
Color Color::interpolated(const Color& to, double fraction) const
{
    return {
        red + (to.red - red) * fraction,
        green + (to.green - green) * fraction,
        blue + (to.blue - blue) * fraction,
        alpha + (to.alpha - alpha) * fraction,
    };
}

} // namespace core
