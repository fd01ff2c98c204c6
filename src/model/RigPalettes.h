#pragma once

#include <array>
#include <cstdint>

namespace vidar {

// The skin, hair and hoodie colours of the head rigs as 0xRRGGBB, indexed by a preset's
// skinIndex, hairIndex and hoodieIndex. The kawaii style draws with the soft palette, the
// sticker and hybrid styles with the stronger one. The owner's look editors show swatches from
// the soft palette, so the tables live with the model.
namespace KawaiiPalette {
inline constexpr std::array<uint32_t, 5> skin { 0xFFE3C9, 0xF6C8A7, 0xE8B48C, 0xC98E62, 0xA96F47 };
inline constexpr std::array<uint32_t, 6> hair { 0x9F7BF5, 0xF9A8D4, 0x7FD8BE, 0xF5C97B, 0x93C5FD, 0xEE8FA4 };
inline constexpr std::array<uint32_t, 4> hoodie { 0x4A4458, 0x3E4A63, 0x54405E, 0x37474A };
} // namespace KawaiiPalette

namespace StickerPalette {
inline constexpr std::array<uint32_t, 5> skin { 0xFFB163, 0xF59B4C, 0xE68A44, 0xCC7A3E, 0xA9673A };
inline constexpr std::array<uint32_t, 6> hair { 0xA259FF, 0xF54D97, 0x24C4A0, 0xF5B301, 0x4C8DFF, 0xE84393 };
inline constexpr std::array<uint32_t, 4> hoodie { 0x2B2B3E, 0x22304C, 0x39264A, 0x243642 };
} // namespace StickerPalette

} // namespace vidar
