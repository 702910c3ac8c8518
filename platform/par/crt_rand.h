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
    // Moves the state on by `draws` draws at once (the state after n steps
    // of s' = a s + c is a^n s + c (a^(n-1) + ... + 1), built by squaring),
    // so that parallel blocks can each start at their own place in one
    // sequence and together draw exactly what one thread would.
    constexpr void Discard(std::uint64_t draws) {
        std::uint32_t mul = 1, add = 0;          // the accumulated step
        std::uint32_t curMul = 214013u, curAdd = 2531011u;  // 2^k steps
        while (draws) {
            if (draws & 1) {
                mul *= curMul;
                add = add * curMul + curAdd;
            }
            curAdd = (curMul + 1) * curAdd;
            curMul *= curMul;
            draws >>= 1;
        }
        state_ = state_ * mul + add;
    }
    constexpr std::uint32_t State() const { return state_; }

private:
    std::uint32_t state_;
};

// The calling thread's generator, as srand / rand use it.
Rand& ThreadRand();
inline void srand(unsigned seed) { ThreadRand().Seed(seed); }
inline int rand() { return ThreadRand().Next(); }

}  // namespace crt
