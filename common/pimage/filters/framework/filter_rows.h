// The row loop of the per-pixel filters: the rows of an image split in
// contiguous blocks over the worker threads (block 0 on the calling thread),
// a shared continue flag looked at before every row, and progress reported by
// the first block only.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/pimage/filters/framework/filter_params.h"
#include "platform/par/par.h"

// Row kernels marked with this get an AVX2 copy beside the baseline one,
// picked at load time (gcc); clang's clones of these functions do not link,
// so it builds the baseline. Integer and IEEE single / double operations give
// the same results in both copies.
#if defined(__clang__)
#define TOLVEX_ROW_CLONES
#else
#define TOLVEX_ROW_CLONES [[gnu::target_clones("avx2", "default")]]
#endif

// Runs body(row) for rows [first, end). After each row of the first block
// whose index is a multiple of `every`, the callback (when set) gets
// (user data, row, total); a 0 answer stops every block at its next row.
// False when the loop was stopped.
template <class Body>
bool ForEachFilterRow(int first, int end, int total, FilterProgressCallback callback, void* userData, Body&& body,
                      int every = 1) {
    if (end <= first) return true;
    return par::For(end - first, 0, [&](par::BlockContext& block) {
        for (long long k = block.begin(); k < block.end(); ++k) {
            if (!block.Continue()) return;
            const int row = first + static_cast<int>(k);
            body(row);
            if (callback && block.IsFirst() && row % every == 0 && callback(userData, row, total) == 0)
                block.Cancel();
        }
    });
}

// Runs body(row) for rows [0, rows); after each row a shared count of
// finished rows goes up, and the first block (on the calling thread) calls
// the callback, when set, with (user data, finished rows, rows); a 0 answer
// stops every block at its next row. False when the loop was stopped.
template <class Body>
bool ForEachFinishedRow(int rows, FilterProgressCallback callback, void* userData, Body&& body) {
    std::atomic<int> finished{0};
    return par::For(rows, 0, [&](par::BlockContext& block) {
        for (long long k = block.begin(); k < block.end(); ++k) {
            if (!block.Continue()) return;
            body(static_cast<int>(k));
            const int done = finished.fetch_add(1, std::memory_order_relaxed) + 1;
            if (callback && block.IsFirst() && callback(userData, done, rows) == 0) block.Cancel();
        }
    });
}

// A double as an int: truncated toward zero, limited to [lo, hi]; NaN gives
// lo (so that a value with no meaning ends up at the bottom of its range).
inline int SaturateToInt(double v, int lo, int hi) {
    if (!(v >= lo)) return lo;  // NaN and below
    if (v >= hi) return hi;
    return static_cast<int>(v);
}

// The same into the full int range (NaN gives 0).
inline int SaturateToInt(double v) {
    if (std::isnan(v)) return 0;
    return SaturateToInt(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}
