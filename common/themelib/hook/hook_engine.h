// Inline function hooking in the program's own process: the first bytes of
// a function are replaced by a jump to a detour, and a trampoline runs the
// displaced instructions and jumps back, so calling the trampoline runs the
// unhooked function. While a patch is written every other thread of the
// process is paused (by a signal), and a thread paused inside the bytes
// being replaced is moved to the same instruction in the trampoline (or
// back). Every operation answers a result code.
#pragma once

#include <cstdint>

namespace hook {

inline constexpr int HOOK_OK = 0;
inline constexpr int HOOK_ERROR_NOT_INITIALIZED = 2;
inline constexpr int HOOK_ERROR_ALREADY_CREATED = 3;
inline constexpr int HOOK_ERROR_NOT_CREATED = 4;
inline constexpr int HOOK_ERROR_ENABLED = 5;
inline constexpr int HOOK_ERROR_NOT_EXECUTABLE = 7;
inline constexpr int HOOK_ERROR_UNSUPPORTED_FUNCTION = 8;
inline constexpr int HOOK_ERROR_MEMORY_ALLOC = 9;
inline constexpr int HOOK_ERROR_MEMORY_PROTECT = 10;

}  // namespace hook

// Readies the engine (once); its outcome is not reported.
void HookEngineInitialize();
// Disables every hook and, only when that succeeded, releases every
// trampoline and forgets every hook.
void HookEngineUninitialize();
// Makes the hook of `target` (disabled) and stores its trampoline in
// *original. 2 before initialisation, 7 when target or detour is not
// executable, 3 for a second hook of one target, 8 when the first
// instructions cannot be relocated, 9 without memory.
int CreateHook(void* target, void* detour, void** original);
// Puts the patch of that hook in place (null: every hook). 4 without a hook,
// 5 when it is already enabled, 10 when the bytes cannot be made writable.
int EnableHook(void* target);
// Enables or disables every hook that is not in the wanted state.
int SetAllHooksEnabled(bool enable);
