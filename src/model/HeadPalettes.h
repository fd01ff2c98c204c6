#pragma once

#include <array>
#include <cstdint>

namespace vidar {

// A reference table of the system's head colours (0xRRGGBB) and the WCAG 2.0 measures a caller
// uses to check how legible one colour is against another. Immutable; pure functions.
struct HeadPalettes {
    HeadPalettes() = delete;

    static constexpr std::array<uint32_t, 8> hair { 0x6E7B94, 0xB07845, 0xD98A4B, 0xC25B38, 0xE8C878,
        0xB9BDC7, 0x9B7FD4, 0x4FA394 };
    static constexpr std::array<uint32_t, 6> skin { 0xF8DCC0, 0xEFC49E, 0xE0AC80, 0xCF9463, 0xBC7E50,
        0xA96A42 };
    static constexpr std::array<uint32_t, 4> glasses { 0xE3B341, 0xE8E4DC, 0xA78BFA, 0x7FD4B8 };
    static constexpr std::array<uint32_t, 4> shirt { 0x33333E, 0x3E4A5A, 0x4A3E5A, 0x2E4A3E };

    // The relative luminance of a colour, 0 (black) to 1 (white), with the WCAG 2.0 threshold
    // 0.03928 between the linear and the power part of each channel. Bits above the lowest 24 are
    // ignored.
    static double relativeLuminance(uint32_t hex);
    // (lighter + 0.05) / (darker + 0.05): 1 for equal luminance up to 21 for black against white,
    // whatever the order of the arguments.
    static double contrastRatio(uint32_t first, uint32_t second);
};

} // namespace vidar
