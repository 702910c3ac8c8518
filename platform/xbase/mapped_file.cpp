#include "platform/xbase/mapped_file.h"

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace xbase {

namespace {

// The copy in progress on this thread: a bus error inside [from, end) comes
// back to it.
struct CopyInProgress {
    sigjmp_buf jump;
    const char* from = nullptr;
    const char* end = nullptr;
};

thread_local CopyInProgress* t_copy = nullptr;
struct sigaction g_previous {};

void onBusError(int sig, siginfo_t* si, void* context) {
    CopyInProgress* c = t_copy;
    const char* at = static_cast<const char*>(si ? si->si_addr : nullptr);
    if (c && at >= c->from && at < c->end) {
        t_copy = nullptr;
        siglongjmp(c->jump, 1);
    }
    // Not a copy of ours: whoever handled the signal before us does.
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(sig, si, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
        return;
    }
    // The default action: the faulting instruction runs again and ends the process.
    signal(sig, SIG_DFL);
    if (si && si->si_code <= 0) raise(sig);
}

void installHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_sigaction = &onBusError;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGBUS, &sa, &g_previous);
    });
}

}  // namespace

bool copyFromMapping(void* out, const void* from, std::size_t n) {
    installHandler();
    CopyInProgress c;
    c.from = static_cast<const char*>(from);
    c.end = c.from + n;
    if (sigsetjmp(c.jump, 0) != 0) {
        // A handler before ours may have passed the signal on with it blocked.
        sigset_t bus;
        sigemptyset(&bus);
        sigaddset(&bus, SIGBUS);
        pthread_sigmask(SIG_UNBLOCK, &bus, nullptr);
        return false;
    }
    t_copy = &c;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(out, from, n);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_copy = nullptr;
    return true;
}

bool MappedFile::cover(int fd, std::uint64_t need) {
    if (base_ && fd == fd_ && need <= length_) return true;
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < need) return false;
    // Room for the file to double (at least a megabyte more) before the next mapping.
    const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
    const std::uint64_t page = 4096;
    const std::uint64_t length = (std::max(size * 2, size + (1u << 20)) + page - 1) / page * page;
    void* p = ::mmap(nullptr, static_cast<std::size_t>(length), PROT_READ, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    unmap();
    base_ = static_cast<const char*>(p);
    length_ = static_cast<std::size_t>(length);
    fd_ = fd;
    return true;
}

bool MappedFile::copy(void* out, std::uint64_t at, std::size_t n) const {
    if (!base_ || at > length_ || n > length_ - at) return false;
    return copyFromMapping(out, base_ + at, n);
}

bool MappedFile::readBefore(std::uint64_t at) {
    constexpr std::uint8_t kReadsBeforeMapping = 3;
    const std::size_t stretch = static_cast<std::size_t>(at >> 16);
    if (stretch >= reads_.size()) reads_.resize(stretch + 1, 0);
    std::uint8_t& n = reads_[stretch];
    if (n >= kReadsBeforeMapping) return true;
    ++n;
    return false;
}

void MappedFile::unmap() {
    if (base_) ::munmap(const_cast<char*>(base_), length_);
    base_ = nullptr;
    length_ = 0;
    fd_ = -1;
}

}  // namespace xbase
