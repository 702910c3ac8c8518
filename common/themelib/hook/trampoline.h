// The relocation of a function's first instructions into a trampoline slot
// (internal to the hook engine; the tests reach it here).
#pragma once

#include <cstddef>
#include <cstdint>

namespace hook {

inline constexpr std::size_t kSlotSize = 64;
inline constexpr std::size_t kMaxRelocatedBytes = 50;
inline constexpr std::size_t kMaxInstructions = 8;
inline constexpr std::size_t kPatchSize = 5;      // E9 rel32
inline constexpr std::size_t kHotPatchSize = 7;   // E9 rel32 before the function, EB F9 at it

struct Trampoline {
    bool hotPatch = false;
    std::uint8_t count = 0;  // relocated instructions recorded (the jump back too)
    std::uint8_t oldOffsets[kMaxInstructions] = {};
    std::uint8_t newOffsets[kMaxInstructions] = {};
    std::uint8_t* relay = nullptr;  // the absolute jump to the detour, after the code
};

// Builds the trampoline of `target` into the 64-byte `slot` (its final
// address) with a relay to `detour`. False when the instructions cannot be
// relocated. `executable(address)` says whether code may be read there (the
// bytes before the function, for a hot-patch).
bool BuildTrampoline(std::uint8_t* target, std::uint8_t* slot, void* detour, bool (*executable)(const void*),
                     Trampoline* out);

}  // namespace hook
