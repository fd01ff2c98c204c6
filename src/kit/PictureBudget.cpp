/*
 * Keeps image surfaces in a ring ordered by last draw and trims it from the oldest end. keep()
 * appends a picture, markDrawn() moves it to the newest end, and release() drops from the front
 * until it meets one that may stay. Pictures and budget edit each other's fields, so the links,
 * m_bytes and m_count have to change together. beginFrame() has to run before a frame's draws,
 * because they are stamped with its m_now and m_frame.
 */
#include "kit/PictureBudget.h"

#include <chrono>
#include <utility>

namespace kit {

namespace {

size_t imageBytes(cairo_surface_t* surface)
{
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return 0;
    return static_cast<size_t>(cairo_image_surface_get_stride(surface))
        * static_cast<size_t>(cairo_image_surface_get_height(surface));
}

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

KeptPicture::KeptPicture(KeptPicture&& other) noexcept
{
    *this = std::move(other);
}

KeptPicture& KeptPicture::operator=(KeptPicture&& other) noexcept
{
    if (this == &other)
        return *this;
    // Comes before other's links are read: if this picture stands just before other, unlinking it
    // corrects other.m_previous, which is used below.
    reset();
    m_surface = std::move(other.m_surface);
    m_budget = std::exchange(other.m_budget, nullptr);
    m_bytes = std::exchange(other.m_bytes, 0);
    m_drawnAt = other.m_drawnAt;
    m_drawnFrame = other.m_drawnFrame;
    if (m_budget) {
        // Takes the other's place in the budget's order.
        KeptPicture* previous = other.m_previous;
        other.unlink();
        linkAfter(previous);
    }
    return *this;
}

void KeptPicture::reset()
{
    if (m_budget) {
        unlink();
        m_budget->m_bytes -= m_bytes;
        --m_budget->m_count;
        m_budget = nullptr;
    }
    m_bytes = 0;
    m_surface.reset();
}

void KeptPicture::markDrawn()
{
    if (!m_budget)
        return;
    m_drawnAt = m_budget->m_now;
    m_drawnFrame = m_budget->m_frame;
    KeptPicture* last = m_budget->m_head.m_previous;
    // Already the newest. Going on would unlink this picture and then link it after itself,
    // through an m_next that unlink() has just set to null.
    if (last == this)
        return;
    unlink();
    linkAfter(last);
}

void KeptPicture::unlink()
{
    if (m_previous)
        m_previous->m_next = m_next;
    if (m_next)
        m_next->m_previous = m_previous;
    m_previous = nullptr;
    m_next = nullptr;
}

void KeptPicture::linkAfter(KeptPicture* previous)
{
    m_previous = previous;
    m_next = previous->m_next;
    previous->m_next->m_previous = this;
    previous->m_next = this;
}

PictureBudget::PictureBudget(Limits limits)
    : m_limits(limits)
    , m_clock(steadySeconds)
{
    // An empty ring points at itself, so unlink() and linkAfter() need no special case for the
    // first or last picture.
    m_head.m_previous = &m_head;
    m_head.m_next = &m_head;
    m_now = m_clock();
}

PictureBudget::~PictureBudget()
{
    // Pictures that outlive the budget keep their surfaces and count against nothing.
    while (m_head.m_next != &m_head) {
        KeptPicture* first = m_head.m_next;
        first->unlink();
        // Cleared so that the picture's later reset() does not reach into the destroyed budget.
        first->m_budget = nullptr;
        first->m_bytes = 0;
    }
}

KeptPicture PictureBudget::keep(cairo::SurfaceHandle surface)
{
    KeptPicture picture;
    picture.m_surface = std::move(surface);
    if (!picture.m_surface)
        return picture;
    picture.m_budget = this;
    picture.m_bytes = imageBytes(picture.m_surface.get());
    picture.m_drawnAt = m_now;
    picture.m_drawnFrame = m_frame;
    picture.linkAfter(m_head.m_previous);
    m_bytes += picture.m_bytes;
    ++m_count;
    return picture;
}

void PictureBudget::beginFrame()
{
    m_now = m_clock();
    ++m_frame;
}

void PictureBudget::release()
{
    // Least recently drawn first: the sweep stops at the first picture that may stay.
    while (m_head.m_next != &m_head) {
        KeptPicture* first = m_head.m_next;
        // With idleFrames at 3, a picture last drawn in frame 10 can count as idle from frame 13,
        // provided idleSeconds have passed too.
        const bool idle = m_frame - first->m_drawnFrame >= m_limits.idleFrames
            && m_now - first->m_drawnAt >= m_limits.idleSeconds;
        const bool over = m_bytes > m_limits.capBytes && first->m_drawnFrame != m_frame;
        if (!idle && !over)
            break;
        first->reset();
    }
}

void PictureBudget::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(steadySeconds);
    m_now = m_clock();
}

} // namespace kit
