/*
 * Returns a draw function whose generator is static, so the functions handed out share one random
 * sequence.
 */
#include "rig/RigRandom.h"

#include <random>

namespace vidar {

RigRandom systemRigRandom()
{
    return [](double low, double high) {
        static std::mt19937_64 generator { std::random_device {}() };
        std::uniform_real_distribution<double> distribution(low, high);
        return distribution(generator);
    };
}

} // namespace vidar
