/*
 * Maps any integer index to a swatch colour by wrapping it around a fixed hex table.
 */
#include "model/OwnerPalette.h"

#include "model/RigPalettes.h"

#include <array>

namespace vidar {

namespace {

template <size_t N> core::Color entry(const std::array<uint32_t, N>& table, int64_t index)
{
    int64_t n = static_cast<int64_t>(N);
    // The remainder takes the index's sign, so a negative one is shifted up by n: with n = 8,
    // index -1 reads entry 7.
    int64_t r = index % n;
    return core::Color::fromHex(table[static_cast<size_t>(r < 0 ? r + n : r)]);
}

} // namespace

core::Color OwnerPalette::skin(int64_t index)
{
    return entry(KawaiiPalette::skin, index);
}

core::Color OwnerPalette::hair(int64_t index)
{
    return entry(KawaiiPalette::hair, index);
}

core::Color OwnerPalette::hoodie(int64_t index)
{
    return entry(KawaiiPalette::hoodie, index);
}

} // namespace vidar
