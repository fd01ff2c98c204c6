#pragma once

#include "kit/CairoHandles.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace kit::detail {

// Pixels lent by a PixelStore. Dropped, they go back to the store that lent them, or to the C heap
// when that store is gone.
class PixelBlock {
public:
    PixelBlock() = default;
    ~PixelBlock() { reset(); }
    PixelBlock(PixelBlock&& other) noexcept;
    PixelBlock& operator=(PixelBlock&& other) noexcept;
    PixelBlock(const PixelBlock&) = delete;
    PixelBlock& operator=(const PixelBlock&) = delete;

    unsigned char* data() const { return m_data; }
    size_t capacity() const { return m_capacity; }
    explicit operator bool() const { return m_data != nullptr; }
    void reset();

private:
    friend class PixelStore;
    struct Home;
    PixelBlock(unsigned char* data, size_t capacity, std::weak_ptr<Home> home);

    unsigned char* m_data { nullptr };
    size_t m_capacity { 0 };
    std::weak_ptr<Home> m_home;
};

// Pixel memory for the pictures frames draw afresh (kept pictures drawn again at a new size, their
// cuts, scratch), kept for the next ones when they are let go. Tens of such blocks of a few hundred
// kilobytes come and go every second at ambient; from the heap, their pages were given back to the
// system by the heap's trims and faulted in again by the next picture, and the trims' TLB work cost
// more than the drawing they served. The spare blocks are bounded in bytes and go after a short idle,
// so the memory they hold follows what frames draw.
//
// A block is taken by size: a spare at least that large and not much larger, the smallest such, or a
// fresh one. Surfaces made over its pixels give them back when cairo destroys them, whoever holds the
// last reference, and may outlive the store.
//
// Owned by the compositor's cache; main thread only.
class PixelStore {
public:
    struct Limits {
        size_t spareBytes { 0 };
        double idleSeconds { 0 };
    };
    static constexpr Limits kDefaultLimits { .spareBytes = size_t { 4 } << 20, .idleSeconds = 2 };

    explicit PixelStore(Limits limits = kDefaultLimits);
    ~PixelStore();
    PixelStore(const PixelStore&) = delete;
    PixelStore& operator=(const PixelStore&) = delete;

    // At least `bytes` of pixels, their content whatever they last held; empty when none can be had.
    PixelBlock take(size_t bytes);
    // A premultiplied ARGB32 image of `width` × `height` over the store's pixels, all transparent when
    // `clear` is Clear::yes (else left as they come, for a caller that writes every pixel); null when
    // none can be made.
    enum class Clear { no, yes };
    cairo::SurfaceHandle image(int width, int height, Clear clear);
    // Spares given back `idleSeconds` or more before `now` (seconds, any fixed origin) go; blocks
    // given back from now on count from `now`.
    void releaseIdle(double now);

    size_t spareBytes() const;
    size_t spareCount() const;

private:
    std::shared_ptr<PixelBlock::Home> m_home;
};

} // namespace kit::detail
