#include "mock/RandomSource.h"

#include <algorithm>
#include <random>

namespace vidar {

namespace {

class SystemRandomSource final : public RandomSource {
public:
    double unit() override { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine); }

private:
    std::mt19937_64 m_engine { std::random_device {}() };
};

} // namespace

size_t RandomSource::index(size_t count)
{
    // A draw of exactly 1 cannot happen, but a scripted source may still return it.
    return std::min(count - 1, static_cast<size_t>(unit() * static_cast<double>(count)));
}

std::unique_ptr<RandomSource> RandomSource::system()
{
    return std::make_unique<SystemRandomSource>();
}

} // namespace vidar
