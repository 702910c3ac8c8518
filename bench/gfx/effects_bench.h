// The effects' benchmarks (effects_bench.cpp) and their peer pairs, run in
// the interleaved run of gfx_bench.cpp.
#pragma once

#include "bench/common/peer_ratio.h"

#include <vector>

std::vector<bench_peer::Pair> EffectPairs();
