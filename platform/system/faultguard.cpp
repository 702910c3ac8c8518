#include "platform/system/faultguard.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace sys {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kAltStackSize = 64 * 1024;

struct sigaction g_previous[4];

struct GuardFrame {
    sigjmp_buf jump;
    GuardFrame* outer;
    FaultInfo info;
};

thread_local GuardFrame* t_frame = nullptr;

// The calling thread's stack bottom, found outside the handler (the lookup is
// not async-signal-safe); a fault just below it is a stack overflow.
thread_local std::uintptr_t t_stackLow = 0;
constexpr std::uintptr_t kOverflowSlack = 64 * 1024;

void FindStackLow() {
    if (t_stackLow) return;
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
    void* addr = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0) t_stackLow = reinterpret_cast<std::uintptr_t>(addr);
    pthread_attr_destroy(&attr);
}

bool IsStackOverflow(const void* faultAddress) {
    const auto a = reinterpret_cast<std::uintptr_t>(faultAddress);
    return t_stackLow && a + kOverflowSlack >= t_stackLow && a < t_stackLow + 4096;
}

int SlotOf(int sig) {
    for (int i = 0; i < 4; ++i) {
        if (kSignals[i] == sig) return i;
    }
    return -1;
}

void OnFault(int sig, siginfo_t* si, void* context) {
    GuardFrame* frame = t_frame;
    if (frame) {
        t_frame = frame->outer;
        frame->info.signal = sig;
        frame->info.signalCode = si ? si->si_code : 0;
        frame->info.address = si ? si->si_addr : nullptr;
        frame->info.code = ExceptionCodeForSignal(sig, frame->info.signalCode);
        if (sig == SIGSEGV && IsStackOverflow(frame->info.address)) frame->info.code = EXCEPTION_STACK_OVERFLOW;
        siglongjmp(frame->jump, 1);
    }
    // Not ours: hand over to whoever handled the signal before us.
    const int slot = SlotOf(sig);
    const struct sigaction& prev = g_previous[slot < 0 ? 0 : slot];
    if (prev.sa_flags & SA_SIGINFO) {
        if (prev.sa_sigaction) {
            prev.sa_sigaction(sig, si, context);
            return;
        }
    } else if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
        prev.sa_handler(sig);
        return;
    }
    // Default (or ignored, which cannot work for a fault): restore the default
    // action and return; the faulting instruction runs again and the process
    // dies of the signal as it would have without us. A signal sent with kill()
    // is raised again for the same effect.
    signal(sig, SIG_DFL);
    if (si && si->si_code <= 0) raise(sig);
}

struct AltStack {
    void* base = nullptr;
    bool ours = false;
    ~AltStack() {
        if (!ours) return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(base, kAltStackSize);
    }
};

thread_local AltStack t_altStack;
thread_local bool t_altStackChecked = false;

void EnsureAltStack() {
    if (t_altStackChecked) return;
    t_altStackChecked = true;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;  // someone set one
    void* base = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return;
    stack_t st{};
    st.ss_sp = base;
    st.ss_size = kAltStackSize;
    if (sigaltstack(&st, nullptr) != 0) {
        munmap(base, kAltStackSize);
        return;
    }
    t_altStack.base = base;
    t_altStack.ours = true;
}

}  // namespace

DWORD ExceptionCodeForSignal(int signal, int signalCode) {
    switch (signal) {
        case SIGSEGV: return EXCEPTION_ACCESS_VIOLATION;
        case SIGBUS: return signalCode == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
        case SIGILL: return signalCode == ILL_PRVOPC ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
        case SIGFPE:
            switch (signalCode) {
                case FPE_INTDIV: return EXCEPTION_INT_DIVIDE_BY_ZERO;
                case FPE_INTOVF: return EXCEPTION_INT_OVERFLOW;
                case FPE_FLTDIV: return EXCEPTION_FLT_DIVIDE_BY_ZERO;
                case FPE_FLTOVF: return EXCEPTION_FLT_OVERFLOW;
                case FPE_FLTUND: return EXCEPTION_FLT_UNDERFLOW;
                case FPE_FLTRES: return EXCEPTION_FLT_INEXACT_RESULT;
                case FPE_FLTINV: return EXCEPTION_FLT_INVALID_OPERATION;
                case FPE_FLTSUB: return EXCEPTION_FLT_INVALID_OPERATION;
                default: return EXCEPTION_INT_DIVIDE_BY_ZERO;
            }
        default: return 0;
    }
}

void InstallFaultGuard() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = &OnFault;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        for (int i = 0; i < 4; ++i) sigaction(kSignals[i], &sa, &g_previous[i]);
    });
}

bool InFaultGuard() { return t_frame != nullptr; }

DWORD RunGuarded(const std::function<void()>& fn, FaultInfo* info) {
    InstallFaultGuard();
    EnsureAltStack();
    FindStackLow();
    GuardFrame frame;
    frame.outer = t_frame;
    frame.info = FaultInfo{};
    // sigsetjmp saves the signal mask, so the longjmp out of the handler
    // unblocks the signal again.
    if (sigsetjmp(frame.jump, 1) == 0) {
        t_frame = &frame;
        try {
            fn();
        } catch (...) {
            t_frame = frame.outer;
            throw;
        }
        t_frame = frame.outer;
    } else {
        // The handler already popped the frame.
    }
    if (info) *info = frame.info;
    return frame.info.code;
}

}  // namespace sys
