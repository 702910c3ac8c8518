// The fault guard of calls into plug-ins: processor faults raised inside the
// guarded call (SIGSEGV, SIGBUS, SIGFPE, SIGILL, stack overflow; through the
// platform's fault guard) and C++ exceptions escaping it end the call instead
// of the process. Faults outside a guarded call keep their default behaviour.
#pragma once

#include <cstddef>
#include <utility>

namespace plugguard {

// Runs fn(context); true when it returned normally, false when a fault or an
// exception ended it.
bool Call(void (*fn)(void*), void* context);

// Files mapped into memory for the decoders. On Linux a mapped file can be
// cut short by another program while a decoder reads it; reading the lost
// pages then raises SIGBUS. Such a fault is the file's changing under us,
// not a fault of the plug-in nor of the file's content: the callers do not
// report it (no quarantine, no reaction), they only fail the call.
void RegisterMappedSource(const void* begin, std::size_t length);
void UnregisterMappedSource(const void* begin);
// True when the last guarded call of this thread that failed was ended by a
// bus error inside a registered mapping.
bool LastFaultWasVanishedSource();

template <class F>
bool Guarded(F&& f) {
    auto trampoline = [](void* p) { (*static_cast<std::remove_reference_t<F>*>(p))(); };
    return Call(trampoline, &f);
}

// Runs f guarded when `guard` is set, directly otherwise (a fault then takes
// the process down, as the setting asks).
template <class F>
bool MaybeGuarded(bool guard, F&& f) {
    if (guard) return Guarded(std::forward<F>(f));
    f();
    return true;
}

}  // namespace plugguard
