#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vidar {

// Readers of the simulation's two settings as text (the launch's environment, the diary command's
// arguments). None means the text is to be ignored and the default kept.

// A decimal unsigned 64-bit integer with an optional leading plus sign; 0 is a valid seed. Anything
// else (spaces, a minus sign, a value past 2^64 − 1) gives none.
std::optional<uint64_t> parseSeed(std::string_view);

// A floating-point number in decimal or exponent form with an optional sign. Infinity, not-a-number
// and negative values read as numbers but give none as well: they would run the clock backwards or
// make it meaningless. 0 is kept: it stops the clock.
std::optional<double> parseTimescale(std::string_view);

} // namespace vidar
