#pragma once

namespace kit {

enum class FontWeight {
    ultraLight,
    thin,
    light,
    regular,
    medium,
    semibold,
    bold,
    heavy,
    black,
};

enum class FontDesign {
    standard,
    // Softer letterforms where a rounded face is installed; the standard face otherwise.
    rounded,
    monospaced,
};

// A font request. The system face is Noto Sans; emoji and scripts it lacks come from fallback faces
// (Noto Color Emoji and the rest of the installed fonts).
struct Font {
    double size { 13 };
    FontWeight weight { FontWeight::regular };
    FontDesign design { FontDesign::standard };
    // Digits of equal width, so numbers that tick keep their place.
    bool monospacedDigits { false };

    bool operator==(const Font&) const = default;

    static Font system(double size, FontWeight weight = FontWeight::regular) { return { size, weight }; }
    static Font rounded(double size, FontWeight weight = FontWeight::regular)
    {
        return { size, weight, FontDesign::rounded };
    }
};

} // namespace kit
