// The C runtime's pseudo-random generator of the Windows compiler, bit for
// bit: state = state * 214013 + 2531011 (mod 2^32), result = (state >> 16) &
// 0x7FFF, so values run 0 .. 32767. One state per thread, 1 until srand.
#pragma once

#include <cstdint>

namespace crt {

inline constexpr int kRandMax = 32767;

// One generator; copyable, so a loop can own its own sequence.
class Rand {
public:
    explicit constexpr Rand(std::uint32_t seed = 1) : state_(seed) {}
    constexpr void Seed(std::uint32_t seed) { state_ = seed; }
    constexpr int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }
    constexpr int operator()() { return Next(); }
    constexpr std::uint32_t State() const { return state_; }

private:
    std::uint32_t state_;
};

// The calling thread's generator, as srand / rand use it.
Rand& ThreadRand();
inline void srand(unsigned seed) { ThreadRand().Seed(seed); }
inline int rand() { return ThreadRand().Next(); }

}  // namespace crt
