#include "common/themelib/hook/thread_freeze.h"

#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace hook {
namespace {

enum State : int { kSent, kPaused, kRelease, kDone, kSkipped };

struct Slot {
    pid_t tid = 0;
    std::atomic<int> state{kSkipped};
    ucontext_t* context = nullptr;
};

int FreezeSignal() { return SIGRTMIN + 5; }

pid_t CurrentTid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void Nap() {
    const timespec t{0, 50'000};
    ::nanosleep(&t, nullptr);
}

struct SessionData {
    std::vector<Slot> slots;
    bool timedOut = false;  // a thread was sent the signal but did not answer in time
};
std::atomic<SessionData*> g_session{nullptr};
struct sigaction g_previous {};
bool g_installed = false;

// Runs on a paused thread: says it is paused, waits to be let go.
void OnFreezeSignal(int, siginfo_t*, void* uc) {
    SessionData* s = g_session.load(std::memory_order_acquire);
    if (!s) return;
    const pid_t me = CurrentTid();
    for (Slot& slot : s->slots) {
        if (slot.tid != me) continue;
        slot.context = static_cast<ucontext_t*>(uc);
        int expected = kSent;
        // Too late (the patcher gave up on us and may be done): go on.
        if (!slot.state.compare_exchange_strong(expected, kPaused, std::memory_order_acq_rel)) return;
        while (slot.state.load(std::memory_order_acquire) != kRelease) Nap();
        slot.state.store(kDone, std::memory_order_release);
        return;
    }
}

std::vector<pid_t> OtherThreads() {
    std::vector<pid_t> ids;
    ids.reserve(128);
    DIR* d = ::opendir("/proc/self/task");
    if (!d) return ids;
    const pid_t me = CurrentTid();
    while (dirent* e = ::readdir(d)) {
        const long id = std::strtol(e->d_name, nullptr, 10);
        if (id > 0 && id != me) ids.push_back(static_cast<pid_t>(id));
    }
    ::closedir(d);
    return ids;
}

}  // namespace

struct ThreadFreeze::Session : SessionData {};

bool InstallFreezeHandler() {
    if (g_installed) return true;
    struct sigaction sa {};
    sa.sa_sigaction = &OnFreezeSignal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    if (::sigaction(FreezeSignal(), &sa, &g_previous) != 0) return false;
    g_installed = true;
    return true;
}

void RemoveFreezeHandler() {
    if (!g_installed) return;
    ::sigaction(FreezeSignal(), &g_previous, nullptr);
    g_installed = false;
}

ThreadFreeze::ThreadFreeze() : m_session(new Session) {
    const std::vector<pid_t> ids = OtherThreads();
    m_session->slots = std::vector<Slot>(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) m_session->slots[i].tid = ids[i];
    if (!g_installed) return;
    g_session.store(m_session, std::memory_order_release);
    const pid_t pid = ::getpid();
    for (Slot& s : m_session->slots) {
        s.state.store(kSent, std::memory_order_release);
        if (::syscall(SYS_tgkill, pid, s.tid, FreezeSignal()) != 0) s.state.store(kSkipped, std::memory_order_release);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (Slot& s : m_session->slots) {
        while (s.state.load(std::memory_order_acquire) == kSent && std::chrono::steady_clock::now() < deadline) Nap();
        int expected = kSent;
        if (s.state.compare_exchange_strong(expected, kSkipped, std::memory_order_acq_rel)) m_session->timedOut = true;
    }
}

ThreadFreeze::~ThreadFreeze() {
    for (Slot& s : m_session->slots)
        if (s.state.load(std::memory_order_acquire) == kPaused) s.state.store(kRelease, std::memory_order_release);
    for (Slot& s : m_session->slots)
        while (s.state.load(std::memory_order_acquire) == kRelease) Nap();
    g_session.store(nullptr, std::memory_order_release);
    // A skipped thread may still be inside the handler looking at the
    // session: keep it (rare, small).
    if (!m_session->timedOut) delete m_session;
}

void ThreadFreeze::MoveInstructionPointers(const std::function<bool(std::uintptr_t* ip)>& move) {
    for (Slot& s : m_session->slots) {
        if (s.state.load(std::memory_order_acquire) != kPaused || !s.context) continue;
        auto ip = static_cast<std::uintptr_t>(s.context->uc_mcontext.gregs[REG_RIP]);
        if (move(&ip)) s.context->uc_mcontext.gregs[REG_RIP] = static_cast<greg_t>(ip);
    }
}

int ThreadFreeze::PausedCount() const {
    int n = 0;
    for (const Slot& s : m_session->slots) n += s.state.load(std::memory_order_acquire) == kPaused;
    return n;
}

}  // namespace hook
