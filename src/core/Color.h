#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace core {

// An sRGB colour with alpha, components nominally 0...1 and not premultiplied. Shading does not clamp;
// the renderer clamps when it draws.
struct Color {
    double red { 0 };
    double green { 0 };
    double blue { 0 };
    double alpha { 1 };

    bool operator==(const Color&) const = default;

    // From 0xRRGGBB: red = hex >> 16, green = (hex >> 8) & 0xFF, blue = hex & 0xFF, each over 255.
    // Bits above the lowest 24 are ignored.
    static Color fromHex(uint32_t hex, double alpha = 1.0);
    // From "#RRGGBB" (the "#" is optional); none for anything else.
    static std::optional<Color> fromHexString(std::string_view text, double alpha = 1.0);
    // From 0...255 components, as colours are often written (sRGB 16, 16, 20 at alpha 0.82).
    static Color fromRGB255(double red, double green, double blue, double alpha = 1.0)
    {
        return { red / 255.0, green / 255.0, blue / 255.0, alpha };
    }
    static Color white(double alpha = 1.0) { return { 1, 1, 1, alpha }; }
    static Color black(double alpha = 1.0) { return { 0, 0, 0, alpha }; }
    static Color clear() { return { 0, 0, 0, 0 }; }

    Color withAlpha(double newAlpha) const { return { red, green, blue, newAlpha }; }
    // Each colour component multiplied by `factor`, alpha kept; not clamped.
    Color shaded(double factor) const { return { red * factor, green * factor, blue * factor, alpha }; }
    // This colour moved `fraction` (clamped to 0...1) of the way towards `other`, alpha included.
    Color blended(double fraction, const Color& other) const;
    // The components clamped to 0...1, as drawn.
    Color clamped() const;
    // Linear interpolation of every component, unclamped; what animations between colours use.
    Color interpolated(const Color& to, double fraction) const;
};

} // namespace core
