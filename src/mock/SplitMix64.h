#pragma once

#include <concepts>
#include <cstdint>

namespace vidar {

// A seedable source of random numbers whose whole sequence follows from its seed. The simulation
// calls its generator directly, so this is a compile-time contract rather than a base class.
template <typename Generator>
concept SeededRNG = requires(Generator& generator)
{
    {
        generator.next()
        } -> std::same_as<uint64_t>;
    {
        generator.nextUniform()
        } -> std::same_as<double>;
};

// The SplitMix64 generator: a 64-bit counter advanced by the golden-ratio increment and mixed into
// each output. A plain value: a copy continues the same sequence independently. Every seed, 0
// included, is valid.
struct SplitMix64 {
    uint64_t state { 0 };

    constexpr explicit SplitMix64(uint64_t seed)
        : state(seed)
    {
    }

    // One step: the mix of the seed plus as many increments as steps taken so far.
    constexpr uint64_t next()
    {
        state += 0x9e3779b97f4a7c15ULL;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // One step as a double in [0, 1): the output's top 53 bits scaled by 2^-53, so every result is
    // exact and 1.0 never comes out.
    constexpr double nextUniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

    constexpr bool operator==(const SplitMix64&) const = default;
};

static_assert(SeededRNG<SplitMix64>);

} // namespace vidar
