/*
 * Measures contrast by making each channel linear, weighting the channels into a luminance and
 * comparing two luminances.
 */
#include "model/HeadPalettes.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

double linear(uint32_t channel)
{
    double v = channel / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

} // namespace

double HeadPalettes::relativeLuminance(uint32_t hex)
{
    return 0.2126 * linear((hex >> 16) & 0xFF) + 0.7152 * linear((hex >> 8) & 0xFF)
        + 0.0722 * linear(hex & 0xFF);
}

double HeadPalettes::contrastRatio(uint32_t first, uint32_t second)
{
    double a = relativeLuminance(first);
    double b = relativeLuminance(second);
    // The 0.05 keeps the divisor above zero: white against black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace vidar
