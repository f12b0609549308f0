/*
 * Implements the PCG32 generator the header declares. Seed sets a fixed odd increment and mixes
 * the seed into the 64-bit state. Next advances the state and permutes the old state into 32
 * output bits. Uniform draws from Next and rejects values that would bias the result.
 */
#include "platform/common/random.h"

namespace platform {

void Random::Seed(std::uint64_t seed) {
    state_ = 0;
    inc_ = (0xda3e39cb94b95bdbULL << 1u) | 1u;
    Next();
    state_ += seed;
    Next();
}

std::uint32_t Random::Next() {
    std::uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::Uniform(int max) {
    if (max <= 0) return 0;
    // Rejection sampling keeps every value equally likely.
    const std::uint64_t range = static_cast<std::uint64_t>(max) + 1u;
    // limit is the largest multiple of range that does not exceed 2^32. For example, max 2 gives
    // range 3 and limit 4294967295, so only the single value 4294967295 is thrown away.
    const std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % range);
    for (;;) {
        std::uint64_t v = Next();
        if (v < limit) return static_cast<int>(v % range);
    }
}

}  // namespace platform
