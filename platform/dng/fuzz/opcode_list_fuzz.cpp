// Feeds arbitrary bytes to the opcode-list reader; a warp it accepts must be
// valid and read back the same from the list written of it.
#include <cstddef>
#include <cstdint>

#include "platform/dng/dng_warp_rectilinear.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dng::dng_warp_params_rectilinear warp;
    if (!dng::FindWarpRectilinear(data, size, &warp)) return 0;
    if (!warp.IsValid()) __builtin_trap();
    const auto list = dng::MakeWarpRectilinearOpcodeList(warp);
    dng::dng_warp_params_rectilinear again;
    if (!dng::FindWarpRectilinear(list.data(), list.size(), &again) || !(again == warp)) __builtin_trap();
    warp.EvaluateRatio(0, 0.5);
    return 0;
}
