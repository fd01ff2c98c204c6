#include "kit/PixelStore.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kit::detail {

namespace {

// Blocks are whole pages: a spare only ever holds pages a picture touched.
constexpr size_t kPage = 4096;
// A spare serves a picture up to this share smaller than itself: a picture drawn again at a new scale
// is a few rows or columns off the last one, and what a larger block holds beyond it stays resident
// while the picture is kept.
constexpr size_t kSlackShare = 8;

size_t wholePages(size_t bytes)
{
    return (bytes + kPage - 1) / kPage * kPage;
}

} // namespace

struct PixelBlock::Home {
    struct Spare {
        unsigned char* data { nullptr };
        size_t capacity { 0 };
        double since { 0 };
    };

    ~Home()
    {
        for (const Spare& spare : spares)
            std::free(spare.data);
    }

    void keep(unsigned char* data, size_t capacity)
    {
        if (capacity > limits.spareBytes) {
            std::free(data);
            return;
        }
        // The oldest spares make room: the block just given back is the likeliest to fit the next take.
        size_t dropped = 0;
        while (bytes + capacity > limits.spareBytes && dropped < spares.size()) {
            bytes -= spares[dropped].capacity;
            std::free(spares[dropped].data);
            ++dropped;
        }
        spares.erase(spares.begin(), spares.begin() + static_cast<std::ptrdiff_t>(dropped));
        spares.push_back({ data, capacity, now });
        bytes += capacity;
    }

    PixelStore::Limits limits;
    double now { 0 };
    // Oldest first.
    std::vector<Spare> spares;
    size_t bytes { 0 };
};

PixelBlock::PixelBlock(unsigned char* data, size_t capacity, std::weak_ptr<Home> home)
    : m_data(data)
    , m_capacity(capacity)
    , m_home(std::move(home))
{
}

PixelBlock::PixelBlock(PixelBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_capacity(std::exchange(other.m_capacity, 0))
    , m_home(std::move(other.m_home))
{
}

PixelBlock& PixelBlock::operator=(PixelBlock&& other) noexcept
{
    if (this != &other) {
        reset();
        m_data = std::exchange(other.m_data, nullptr);
        m_capacity = std::exchange(other.m_capacity, 0);
        m_home = std::move(other.m_home);
    }
    return *this;
}

void PixelBlock::reset()
{
    if (!m_data)
        return;
    unsigned char* data = std::exchange(m_data, nullptr);
    const size_t capacity = std::exchange(m_capacity, 0);
    if (auto home = m_home.lock())
        home->keep(data, capacity);
    else
        std::free(data);
    m_home.reset();
}

PixelStore::PixelStore(Limits limits)
    : m_home(std::make_shared<PixelBlock::Home>())
{
    m_home->limits = limits;
}

PixelStore::~PixelStore() = default;

PixelBlock PixelStore::take(size_t bytes)
{
    if (bytes == 0)
        return {};
    auto& spares = m_home->spares;
    const size_t largest = bytes + bytes / kSlackShare + kPage;
    auto best = spares.end();
    for (auto it = spares.begin(); it != spares.end(); ++it) {
        if (it->capacity >= bytes && it->capacity <= largest
            && (best == spares.end() || it->capacity < best->capacity))
            best = it;
    }
    if (best != spares.end()) {
        PixelBlock block(best->data, best->capacity, m_home);
        m_home->bytes -= best->capacity;
        spares.erase(best);
        return block;
    }
    const size_t capacity = wholePages(bytes);
    auto* data = static_cast<unsigned char*>(std::malloc(capacity));
    if (!data)
        return {};
    return PixelBlock(data, capacity, m_home);
}

cairo::SurfaceHandle PixelStore::image(int width, int height, Clear clear)
{
    static const cairo_user_data_key_t blockKey {};
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (width <= 0 || height <= 0 || stride <= 0)
        return {};
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    PixelBlock block = take(bytes);
    if (!block)
        return {};
    if (clear == Clear::yes)
        std::memset(block.data(), 0, bytes);
    cairo::SurfaceHandle image(
        cairo_image_surface_create_for_data(block.data(), CAIRO_FORMAT_ARGB32, width, height, stride));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS)
        return {};
    // The surface owns the block from here: its pixels go back when cairo lets go of the surface.
    auto* owned = new PixelBlock(std::move(block));
    if (cairo_surface_set_user_data(
            image.get(), &blockKey, owned, [](void* data) { delete static_cast<PixelBlock*>(data); })
        != CAIRO_STATUS_SUCCESS) {
        image.reset();
        delete owned;
        return {};
    }
    return image;
}

void PixelStore::releaseIdle(double now)
{
    m_home->now = now;
    auto& spares = m_home->spares;
    auto idle = [&](const PixelBlock::Home::Spare& spare) {
        return now - spare.since >= m_home->limits.idleSeconds;
    };
    for (const auto& spare : spares) {
        if (idle(spare)) {
            m_home->bytes -= spare.capacity;
            std::free(spare.data);
        }
    }
    std::erase_if(spares, idle);
}

size_t PixelStore::spareBytes() const
{
    return m_home->bytes;
}

size_t PixelStore::spareCount() const
{
    return m_home->spares.size();
}

} // namespace kit::detail
