/*
 * Pins down the random generator bit by bit: its integer outputs, its state after each step, and
 * the conversion of a step to a double in [0, 1). Simulated days repeat from a seed only while
 * these values and the number of steps per call stay the same. The tests compare doubles exactly,
 * which works because scaling a 53-bit integer by a power of two does not round.
 */
#include "mock/SplitMix64.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using vidar::SplitMix64;

TEST(SplitMix64, ProducesThePublishedSequences)
{
    struct Case {
        uint64_t seed;
        std::array<uint64_t, 5> outputs;
    };
    const Case cases[] = {
        // Seed 0 is valid: the first output is the mix of the increment itself.
        { 0,
            { 0xe220a8397b1dcdafULL, 0x6e789e6aa1b965f4ULL, 0x06c45d188009454fULL, 0xf88bb8a8724c81ecULL,
                0x1b39896a51a8749bULL } },
        { 1234567,
            { 6457827717110365317ULL, 3203168211198807973ULL, 9817491932198370423ULL, 4593380528125082431ULL,
                16408922859458223821ULL } },
        // The counter wraps around past 2^64 - 1.
        { UINT64_MAX,
            { 0xe4d971771b652c20ULL, 0xe99ff867dbf682c9ULL, 0x382ff84cb27281e9ULL, 0x6d1db36ccba982d2ULL,
                0xb4a0472e578069aeULL } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        SplitMix64 generator(c.seed);
        EXPECT_EQ(generator.state, c.seed);
        for (size_t k = 0; k < c.outputs.size(); ++k) {
            EXPECT_EQ(generator.next(), c.outputs[k]) << "output " << k + 1;
            // The state is the seed plus k increments, whatever came out before.
            EXPECT_EQ(generator.state, c.seed + (k + 1) * 0x9e3779b97f4a7c15ULL);
        }
    }
}

TEST(SplitMix64, CopiesContinueTheSameSequenceIndependently)
{
    SplitMix64 original(42);
    original.next();
    SplitMix64 copy = original;
    // The original moves on before the copy does. If the two shared their state, the copy would
    // return the third output here instead of the second.
    const uint64_t fromOriginal = original.next();
    EXPECT_EQ(copy.next(), fromOriginal);
    EXPECT_EQ(copy.nextUniform(), original.nextUniform());
    EXPECT_EQ(copy, original);
}

TEST(SplitMix64, UniformIsTheTop53BitsOfOneStep)
{
    SplitMix64 integers(7);
    SplitMix64 uniforms(7);
    for (int k = 0; k < 1000; ++k) {
        const double u = uniforms.nextUniform();
        // Shifting right by 11 leaves the top 53 bits, and 9007199254740992 is 2^53, so the
        // largest quotient is still below 1.
        EXPECT_EQ(u, static_cast<double>(integers.next() >> 11) / 9007199254740992.0);
        EXPECT_GE(u, 0.0);
        EXPECT_LT(u, 1.0);
    }
}

TEST(SplitMix64, InterleavingShiftsBothSequencesByOneStepPerCall)
{
    SplitMix64 reference(99);
    std::array<uint64_t, 4> steps {};
    for (auto& step : steps)
        step = reference.next();

    SplitMix64 mixed(99);
    EXPECT_EQ(mixed.nextUniform(), static_cast<double>(steps[0] >> 11) * 0x1.0p-53);
    EXPECT_EQ(mixed.next(), steps[1]);
    EXPECT_EQ(mixed.nextUniform(), static_cast<double>(steps[2] >> 11) * 0x1.0p-53);
    EXPECT_EQ(mixed.next(), steps[3]);
}

TEST(SplitMix64, UniformBoundsAreExact)
{
    // Seeds whose first step outputs exactly these values (found by inverting the mix).
    struct Case {
        uint64_t seed;
        uint64_t output;
        double uniform;
    };
    // 0x7ff has only the 11 bits that are shifted out, so it gives 0, while 0x800 leaves 1 and
    // gives 2^-53. The last seed plus the increment is exactly 2^64, which wraps to a state of 0.
    const Case cases[] = {
        { 0x31628af67b2131abULL, UINT64_MAX, 1.0 - 0x1.0p-53 },
        { 0x8d208768979bce3aULL, 0x7ff, 0.0 },
        { 0x207400b0b9f87a70ULL, 0x800, 0x1.0p-53 },
        { 0x61c8864680b583ebULL, 0, 0.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        SplitMix64 integers(c.seed);
        ASSERT_EQ(integers.next(), c.output);
        SplitMix64 uniforms(c.seed);
        EXPECT_EQ(uniforms.nextUniform(), c.uniform);
    }
}

} // namespace
