// The process's memory regions as the kernel lists them (/proc/self/maps):
// what the hook engine asks before it reads, patches or places code.
#pragma once

#include <cstdint>

namespace hook {

struct MemoryRegion {
    std::uintptr_t start = 0, end = 0;  // [start, end); for a free region, the gap around the address
    bool used = false;
    int protection = 0;  // PROT_READ | PROT_WRITE | PROT_EXEC of a used region
};

// The region that holds `address`: used (with its protection) or a free gap.
// False when the list cannot be read.
bool QueryRegion(std::uintptr_t address, MemoryRegion* out);
// Whether `address` lies in mapped memory with an execute right.
bool IsExecutableAddress(const void* address);

inline constexpr std::uintptr_t kLowestApplicationAddress = 0x10000;
inline constexpr std::uintptr_t kHighestApplicationAddress = 0x7FFFFFFEFFFF;
inline constexpr std::uintptr_t kAllocationGranularity = 0x10000;

}  // namespace hook
