// Turns hardware faults inside a guarded call into a result code.
//
// RunGuarded / GuardedCall run a function; a SIGSEGV, SIGBUS, SIGFPE or SIGILL
// raised by the calling thread inside it ends the call early and comes back as
// the matching exception code (EXCEPTION_ACCESS_VIOLATION,
// EXCEPTION_IN_PAGE_ERROR, EXCEPTION_INT_DIVIDE_BY_ZERO,
// EXCEPTION_ILLEGAL_INSTRUCTION, ...); 0 means the call returned normally.
// Guards nest: a fault goes to the innermost guard of the faulting thread.
// Each thread gets its own alternate signal stack the first time it enters a
// guard, so a stack overflow inside a guard is caught too
// (EXCEPTION_STACK_OVERFLOW).
//
// Outside any guard the signal goes to the handler that was installed before
// ours (the default one crashes the process, as before).
//
// The guarded call is left with siglongjmp: destructors of C++ objects on the
// abandoned frames do not run and locks taken there stay taken. Keep guarded
// calls to code that owns nothing across the fault (a plug-in entry point, a
// pixel loop over caller-owned buffers).
#pragma once

#include <functional>
#include <utility>

#include "platform/system/wintypes.h"

namespace sys {

struct FaultInfo {
    DWORD code = 0;           // exception code, 0 when no fault
    int signal = 0;           // the signal number
    int signalCode = 0;       // si_code
    void* address = nullptr;  // the faulting address (si_addr)
};

// Runs fn; returns 0, or the exception code of a fault inside it (details in
// *info when given).
DWORD RunGuarded(const std::function<void()>& fn, FaultInfo* info = nullptr);

// Calls fn(args...) under a guard. Returns 0 or the exception code; the
// function's own result is dropped (capture it in a lambda when needed).
template <class Fn, class... Args>
DWORD GuardedCall(Fn&& fn, Args&&... args) {
    return RunGuarded([&] { std::invoke(std::forward<Fn>(fn), std::forward<Args>(args)...); });
}

// The exception code for a signal and its si_code.
DWORD ExceptionCodeForSignal(int signal, int signalCode);

// Installs the signal handlers now (RunGuarded does it on first use).
void InstallFaultGuard();

// True while the calling thread is inside a guard.
bool InFaultGuard();

}  // namespace sys
