#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kit::detail {

// Pixels to draw into for a moment (a kept picture before it is cut to its ink, a part of a layer that
// changed, drawn apart before it is laid through its owner's rounded outline), kept from one update to
// the next: each use clears what it covers instead of allocating and clearing a fresh surface, whose
// pages the heap would fault in and hand back again and again. Surfaces are lent last in, first out,
// and one lent while another is out gets pixels of its own. Pixels are let go when the last while's
// largest borrow of them needed less than half of them, none at all included, so the memory follows
// what is drawn.
//
// Owned by the compositor's cache; main thread only.
class ScratchSurfaces {
public:
    // How long a while is, in seconds: longer than the gaps between the updates that draw pictures at
    // the lowest frame rates where pictures are drawn often (a breathing shelf draws some every few
    // frames), so that the pixels are not let go between them.
    static constexpr double kWhile = 2;

    ScratchSurfaces() = default;
    ~ScratchSurfaces();
    ScratchSurfaces(const ScratchSurfaces&) = delete;
    ScratchSurfaces& operator=(const ScratchSurfaces&) = delete;

    // A transparent premultiplied ARGB32 image of `width` × `height` (device offset 0, rows packed as
    // cairo packs a fresh image's), until it is given back; null when none can be made.
    cairo_surface_t* borrow(int width, int height);
    // Destroys the surface that borrow() made last; its pixels stay for the next borrow.
    void giveBack(cairo_surface_t* surface);
    // Between updates: at the end of each while (`now` in seconds, from any fixed origin), lets go of
    // the pixels that were larger than twice what the while needed of them.
    void releaseUnused(double now);
    size_t bytes() const;

private:
    struct Pixels {
        std::unique_ptr<uint32_t[]> data;
        size_t capacity { 0 };
        // The largest borrow of these pixels in the current while.
        size_t needed { 0 };
    };
    std::vector<Pixels> m_pixels;
    // How many surfaces are lent out now.
    size_t m_lent { 0 };
    bool m_started { false };
    double m_whileStart { 0 };
};

} // namespace kit::detail
