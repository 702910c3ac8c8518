// What the processor offers the pixel code, for kernels chosen at run time.
#pragma once

namespace sys {

// Whether AVX2 instructions may run here (asked once).
bool ProcessorHasAvx2();

}  // namespace sys
