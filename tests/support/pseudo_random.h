// SPDX-License-Identifier: MIT
// The same pseudo-random numbers on every build and run, for tests that
// draw many inputs: a linear congruential generator from a seed.
#pragma once

#include <cstdint>

namespace test {

class PseudoRandom {
  public:
    explicit PseudoRandom(uint32_t seed) : seed_(seed) {}

    // A number below bound.
    uint32_t operator()(uint32_t bound) {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 8) % bound;
    }

  private:
    uint32_t seed_;
};

} // namespace test
