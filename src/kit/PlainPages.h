#pragma once

#include "kit/DeviceRect.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kit {

// The pages of a back buffer that hold nothing but its backdrop, given back to the system while they
// do. Most of a panel's window shows no layer at all (the room left for bubbles and popovers), yet its
// first full repaint wrote every page of the buffer, and they would stay in memory for as long as the
// panel is shown. A page given back costs nothing until it is needed again: before any part of it is
// written or read, restore() fills it with the pixel it held.
//
// Only whole pages inside the buffer are given back, and only those in memory are looked at (reading
// one that is not would bring it in).
//
// Owned with the buffer by whoever draws into it; main thread only.
class PlainPages {
public:
    // Frees whole pages of the buffer (`start` and `bytes` are page-aligned) together with what backs
    // them, so that whoever else maps them lets go too; false where the memory cannot be freed so.
    using Release = std::function<bool(unsigned char* start, size_t bytes)>;

    // Follows a buffer of `height` rows `stride` bytes apart at `data`, none of it given back; a null
    // release (or none) gives nothing back.
    void reset(unsigned char* data, int stride, int height, Release release);
    // Looks in a row a page must go untouched before it is given back: giving a page back costs a call
    // and a flush of every processor's map of it, and taking it again a fault, and a page used in one
    // second is often used again in the next.
    static constexpr int kIdleLooks = 2;
    // Fewer pages in a row than this are not worth giving back: a page or two between drawings (a
    // column beside a card, one row's page after another's) cost a call each, for a few kilobytes.
    static constexpr size_t kLeastRun = 4;

    // Gives back the pages in memory that hold only `pixel` (premultiplied ARGB32), kLeastRun or more
    // in a row, that restore() was not called on in the last kIdleLooks looks (this one included), and
    // notes that pixel as their content. The caller makes sure nobody else is reading the buffer.
    // Returns the bytes given back.
    size_t giveBack(uint32_t pixel);
    // Fills in the given-back pages under `rect` before it is written or read; they are in use again.
    void restore(const DeviceRect& rect);
    void restoreAll();
    size_t givenBackBytes() const { return m_givenCount * m_pageSize; }

private:
    void restorePage(size_t page);

    unsigned char* m_data { nullptr };
    size_t m_stride { 0 };
    int m_height { 0 };
    Release m_release;
    size_t m_pageSize { 0 };
    // The buffer's whole pages: the first starts this many bytes into it.
    size_t m_firstPage { 0 };
    size_t m_pageCount { 0 };
    std::vector<bool> m_given;
    // Looks since each page was last in use, up to kIdleLooks.
    std::vector<uint8_t> m_idleLooks;
    size_t m_givenCount { 0 };
    uint32_t m_pixel { 0 };
    // The system's answer which pages are in memory, one entry a page.
    std::vector<unsigned char> m_resident;
};

} // namespace kit
