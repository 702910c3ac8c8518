#include "common/pimage/raw/raw_row_loop.h"

namespace raw_rows {

bool ForRows(int first, int end, const std::function<void(int row, par::BlockContext& block)>& body,
             const std::function<bool(long long done)>& report, long long blockRows) {
    if (end <= first) return true;
    par::ProgressCtl ctl;
    if (report) ctl.SetCallback([&](const par::Progress& p) { return report(p.done); });
    return par::ForRows(
        end - first, [&](long long row, par::BlockContext& block) { body(first + static_cast<int>(row), block); },
        &ctl, blockRows);
}

}  // namespace raw_rows
