// Parallel row loops of the develop filters that report their progress from
// the first block: after each row, start + rows done / rows x (end - start)
// in percent; a callback answering 0 stops every block at its next row.
#pragma once

#include <atomic>

#include "common/pimage/filters/framework/filter_params.h"
#include "platform/par/par.h"

// body(row) for every row; false when cancelled.
template <class Body>
bool ForRowsWithProgress(int rows, FilterProgressCallback callback, void* userData, double start, double end,
                         Body&& body) {
    std::atomic<int> done{0};
    par::ProgressCtl ctl;
    par::For(rows, 0, [&](par::BlockContext& block) {
        for (long long y = block.begin(); y < block.end(); ++y) {
            if (!block.Continue()) return;
            body(static_cast<int>(y));
            const int n = ++done;
            if (block.IsFirst() && callback &&
                !callback(userData, static_cast<int>((start + static_cast<double>(n) / rows * (end - start)) * 100), 100))
                block.Cancel();
        }
    }, &ctl);
    return ctl.ShouldContinue();
}
