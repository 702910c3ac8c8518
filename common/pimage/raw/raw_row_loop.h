// The row loop of the develop filters: rows split into one contiguous block
// per thread, a shared count of finished rows, and progress reported by the
// first block only (it sees the shared count; a false answer stops every
// block before its next row).
#pragma once

#include <functional>

#include "platform/par/par.h"

namespace raw_rows {

// body(row, block) for rows [first, end); report(rows done) after each row
// of block 0 (may be empty). False when cancelled.
bool ForRows(int first, int end, const std::function<void(int row, par::BlockContext& block)>& body,
             const std::function<bool(long long done)>& report = {}, long long blockRows = 0);

}  // namespace raw_rows
