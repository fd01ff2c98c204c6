/*
 * Ties Cairo's reference counting to std::unique_ptr: each handle holds one reference, and its
 * stateless deleter gives that reference back through the matching destroy call when the handle
 * dies or is reset.
 */
#pragma once

#include <cairo.h>

#include <memory>

namespace kit::cairo {

// Owners of Cairo objects, so that each is released once and on every path, early returns included.

struct SurfaceRelease {
    // Drops one reference only, so a surface that something else still references lives on;
    // unique_ptr never calls this for null.
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
    void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct PatternRelease {
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
struct RegionRelease {
    void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};
struct FontOptionsRelease {
    void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};

using SurfaceHandle = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using ContextHandle = std::unique_ptr<cairo_t, ContextRelease>;
using PatternHandle = std::unique_ptr<cairo_pattern_t, PatternRelease>;
using RegionHandle = std::unique_ptr<cairo_region_t, RegionRelease>;
using FontOptionsHandle = std::unique_ptr<cairo_font_options_t, FontOptionsRelease>;

} // namespace kit::cairo
