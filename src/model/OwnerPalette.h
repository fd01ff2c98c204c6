#pragma once

#include "core/Color.h"

#include <cstdint>

namespace vidar {

// The colours of the look editors' swatches for the three colour axes of an appearance: the
// kawaii style's own skin, hair and hoodie tables, read where the rig reads them. Index i shows
// entry i mod n (the non-negative remainder), so every index has a colour.
struct OwnerPalette {
    OwnerPalette() = delete;

    static core::Color skin(int64_t index);
    static core::Color hair(int64_t index);
    static core::Color hoodie(int64_t index);
};

} // namespace vidar
