#pragma once

#include "kit/Font.h"
#include "kit/Geometry.h"
#include "kit/Path.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kit {

// A small line drawing that stands in for a platform symbol image of the same name: the symbols the
// program shows ("person.badge.plus", "person.2", "magnifyingglass", "line.3.horizontal"), drawn by us
// as strokes with round caps and joins, sized like a glyph of the given point size and weight.
struct Symbol {
    // The drawing's natural size; the path lies within (0, 0, size), stroke included, y up.
    Size size;
    Path path;
    double lineWidth { 1 };

    bool operator==(const Symbol&) const = default;

    // None for a name the kit does not draw.
    static std::optional<Symbol> named(
        std::string_view name, double pointSize, FontWeight weight = FontWeight::regular);
    static const std::vector<std::string_view>& names();
};

} // namespace kit
