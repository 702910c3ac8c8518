// The fault guard of calls into plug-ins: processor faults raised inside the
// guarded call (SIGSEGV, SIGBUS, SIGFPE, SIGILL, stack overflow; through the
// platform's fault guard) and C++ exceptions escaping it end the call instead
// of the process. Faults outside a guarded call keep their default behaviour.
#pragma once

#include <utility>

namespace plugguard {

// Runs fn(context); true when it returned normally, false when a fault or an
// exception ended it.
bool Call(void (*fn)(void*), void* context);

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
