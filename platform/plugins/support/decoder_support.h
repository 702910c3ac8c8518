// What every decoder plug-in in a process shares, in a small shared library
// of its own beside the plug-ins: loaded once whichever plug-in loads it,
// and kept loaded (plug-ins come and go, the process's state stays).
//
// The decode memory budget: a folder of images that each decode to a large
// picture queues for memory instead of exhausting the machine.
// A decode takes what it will need at most before it allocates and gives it
// back when it ends. A take that does not fit waits for other decodes to give
// back, up to a time limit; a take larger than the whole budget is refused
// at once.
#pragma once

#include <cstdint>

extern "C" {

// 1 when `bytes` were taken, 0 when refused: more than the whole budget, or
// still no room after `waitMilliseconds`.
int tolvex_decode_budget_take(std::uint64_t bytes, std::uint32_t waitMilliseconds);
void tolvex_decode_budget_give(std::uint64_t bytes);

// The whole budget and what running decodes hold of it.
std::uint64_t tolvex_decode_budget_total();
std::uint64_t tolvex_decode_budget_in_use();

// Sets the whole budget (0: back to the default, half the machine's memory,
// or TOLVEX_DECODE_MEMORY_MB megabytes when that is set).
void tolvex_decode_budget_set_total(std::uint64_t bytes);

// Keeps the state of a decode that a fault abandoned: it may be half-changed,
// so it is never freed nor touched again, only held for the life of the
// process, beyond the plug-in that made it.
void tolvex_decode_abandon(void* state);
std::uint64_t tolvex_decode_abandoned_count();

}
