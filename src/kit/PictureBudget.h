#pragma once

#include "kit/CairoHandles.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kit {

class PictureBudget;

// A picture kept between frames (an image surface), counted against a PictureBudget while it holds
// one. It is dropped like a surface handle (reset, destroyed, replaced); the budget may also let it go
// between frames, after which it is empty and its owner draws it afresh when next needed.
class KeptPicture {
public:
    KeptPicture() = default;
    ~KeptPicture() { reset(); }
    KeptPicture(KeptPicture&& other) noexcept;
    KeptPicture& operator=(KeptPicture&& other) noexcept;
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    cairo_surface_t* get() const { return m_surface.get(); }
    explicit operator bool() const { return m_surface != nullptr; }
    bool operator==(std::nullptr_t) const { return m_surface == nullptr; }
    size_t bytes() const { return m_bytes; }
    void reset();
    // The picture was composited now: the budget lets go of the least recently drawn first.
    void markDrawn();

private:
    friend class PictureBudget;
    void unlink();
    void linkAfter(KeptPicture* previous);

    cairo::SurfaceHandle m_surface;
    PictureBudget* m_budget { nullptr };
    size_t m_bytes { 0 };
    double m_drawnAt { 0 };
    uint64_t m_drawnFrame { 0 };
    KeptPicture* m_previous { nullptr };
    KeptPicture* m_next { nullptr };
};

// How many bytes of kept pictures one compositor holds, and which it lets go: a picture not drawn in
// the last `idleFrames` frames nor for `idleSeconds` goes, and while the total is over `capBytes` the
// least recently drawn go first. Idleness counts frames as well as seconds so that at a low frame rate
// (a few frames a second while the owner is away) what every few frames need is not let go between
// them; no frames, no release: a window that draws nothing for a while keeps what it shows. The
// budget only lets go between frames (at release()), never while a picture is being composited, and
// never of a picture drawn in the frame just ended: a frame that needs more than the cap keeps what
// it drew rather than drawing all of it afresh at every frame.
//
// Owned by the compositor that keeps the pictures; main thread only.
class PictureBudget {
public:
    struct Limits {
        size_t capBytes { 0 };
        uint64_t idleFrames { 0 };
        double idleSeconds { 0 };
    };
    using Clock = std::function<double()>;

    explicit PictureBudget(Limits limits);
    ~PictureBudget();
    PictureBudget(const PictureBudget&) = delete;
    PictureBudget& operator=(const PictureBudget&) = delete;

    // Counts `surface` (an image surface; any other kind costs nothing here) as drawn now.
    KeptPicture keep(cairo::SurfaceHandle surface);
    // Lets go of what has not been drawn for the idle time, and of the least recently drawn while the
    // total is over the cap. Cheap when nothing is due.
    void release();
    // Reads the clock once for the frame about to be drawn: pictures marked drawn in it get this time.
    void beginFrame();

    size_t bytes() const { return m_bytes; }
    size_t count() const { return m_count; }
    const Limits& limits() const { return m_limits; }
    void setLimits(Limits limits) { m_limits = limits; }
    // Seconds from any fixed origin; steady wall time unless set (tests, virtual-time benchmarks).
    void setClock(Clock clock);
    double now() const { return m_now; }

private:
    friend class KeptPicture;

    Limits m_limits;
    Clock m_clock;
    double m_now { 0 };
    uint64_t m_frame { 0 };
    // Every counted picture, least recently drawn first; the head is a sentinel.
    KeptPicture m_head;
    size_t m_bytes { 0 };
    size_t m_count { 0 };
};

} // namespace kit
