#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kit::detail {

// Pixels to draw into for a moment (a part of a layer that changed, drawn apart before it is laid
// through its owner's rounded outline), kept from one update to the next: each use clears what it
// covers instead of allocating and clearing a fresh surface. Surfaces are lent last in, first out, and
// one lent while another is out gets pixels of its own. What an update did not borrow is let go at
// its end, so the memory follows what is drawn.
//
// Owned by the compositor's cache; main thread only.
class ScratchSurfaces {
public:
    ScratchSurfaces() = default;
    ~ScratchSurfaces();
    ScratchSurfaces(const ScratchSurfaces&) = delete;
    ScratchSurfaces& operator=(const ScratchSurfaces&) = delete;

    // A transparent premultiplied ARGB32 image of `width` × `height` (device offset 0), until it is
    // given back; null when none can be made.
    cairo_surface_t* borrow(int width, int height);
    // Destroys the surface that borrow() made last; its pixels stay for the next borrow.
    void giveBack(cairo_surface_t* surface);
    // The pixels no borrow used since the last call go.
    void releaseUnused();
    size_t bytes() const;

private:
    struct Pixels {
        std::unique_ptr<uint32_t[]> data;
        int width { 0 };
        int height { 0 };
        bool used { false };
    };
    std::vector<Pixels> m_pixels;
    // How many surfaces are lent out now.
    size_t m_lent { 0 };
};

} // namespace kit::detail
