// A small, portable, seedable generator (PCG32), so the same seed gives the same game on every
// machine and compiler.
#pragma once

#include <cstdint>

namespace platform {

class Random {
public:
    explicit Random(std::uint64_t seed = 1) { Seed(seed); }
    void Seed(std::uint64_t seed);
    std::uint32_t Next();
    // Uniform over 0..max, both included; 0 for max <= 0.
    int Uniform(int max);

private:
    std::uint64_t state_ = 0;
    std::uint64_t inc_ = 0;
};

}  // namespace platform
