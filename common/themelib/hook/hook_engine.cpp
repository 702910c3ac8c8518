#include "common/themelib/hook/hook_engine.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "common/themelib/hook/memory_regions.h"
#include "common/themelib/hook/thread_freeze.h"
#include "common/themelib/hook/trampoline.h"

namespace hook {
namespace {

constexpr std::size_t kBlockSize = 4096;
constexpr std::uintptr_t kMaxDistance = 0x40000000;  // 1 GiB: a rel32 always reaches

// A block of trampoline slots: a 64-byte header, then 63 slots.
struct BlockHeader {
    BlockHeader* next;
    void* freeList;
    std::uint32_t used;
};
static_assert(sizeof(BlockHeader) <= kSlotSize);

struct Hook {
    std::uint8_t* target;
    std::uint8_t* relay;
    std::uint8_t* trampoline;
    std::uint8_t backup[8];
    bool hotPatch;
    bool enabled;
    std::uint8_t count;
    std::uint8_t oldOffsets[kMaxInstructions];
    std::uint8_t newOffsets[kMaxInstructions];
};

struct Engine {
    std::atomic<int> lock{0};
    bool initialized = false;
    std::vector<Hook> hooks;  // capacity 32 at first, doubled when full
    BlockHeader* blocks = nullptr;
};
Engine& E() {
    static Engine e;
    return e;
}

// Serialises every operation: spins with short sleeps (none for the first
// 32 tries, 1 ms after them).
class EngineLock {
public:
    EngineLock() {
        for (int tries = 0;; ++tries) {
            int expected = 0;
            if (E().lock.compare_exchange_weak(expected, 1, std::memory_order_acquire)) return;
            if (tries < 32) std::this_thread::yield();
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~EngineLock() { E().lock.exchange(0, std::memory_order_release); }
};

std::uintptr_t AlignDown(std::uintptr_t v, std::uintptr_t a) { return v / a * a; }

BlockHeader* NewBlockAt(std::uintptr_t address) {
    void* p = ::mmap(reinterpret_cast<void*>(address), kBlockSize, PROT_READ | PROT_WRITE | PROT_EXEC,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (reinterpret_cast<std::uintptr_t>(p) != address) {  // a kernel that took the address as a hint
        ::munmap(p, kBlockSize);
        return nullptr;
    }
    auto* b = static_cast<BlockHeader*>(p);
    b->used = 0;
    b->freeList = nullptr;
    auto* base = static_cast<std::uint8_t*>(p);
    for (std::size_t off = kBlockSize - kSlotSize; off >= kSlotSize; off -= kSlotSize) {
        void** slot = reinterpret_cast<void**>(base + off);
        *slot = b->freeList;
        b->freeList = slot;
    }
    b->next = E().blocks;
    E().blocks = b;
    return b;
}

// A block within 1 GiB of the target with a free slot: a listed one, else a
// new one found below the target, else above it.
BlockHeader* BlockNear(std::uintptr_t target) {
    const std::uintptr_t low = target > kMaxDistance && target - kMaxDistance > kLowestApplicationAddress
                                   ? target - kMaxDistance
                                   : kLowestApplicationAddress;
    const std::uintptr_t high = std::min(target + kMaxDistance, kHighestApplicationAddress) - (kBlockSize - 1);
    for (BlockHeader* b = E().blocks; b; b = b->next) {
        const auto a = reinterpret_cast<std::uintptr_t>(b);
        if (a >= low && a < high && b->freeList) return b;
    }
    const std::uintptr_t g = kAllocationGranularity;
    for (std::uintptr_t a = AlignDown(target, g) - g; a >= low && a < target;) {
        MemoryRegion r;
        if (!QueryRegion(a, &r)) break;
        if (!r.used) {
            if (BlockHeader* b = NewBlockAt(a)) return b;
            a -= g;
        } else {
            if (r.start < g) break;
            a = AlignDown(r.start, g) - g;
        }
    }
    for (std::uintptr_t a = AlignDown(target + g - 1, g); a <= high;) {
        MemoryRegion r;
        if (!QueryRegion(a, &r)) break;
        if (!r.used) {
            if (BlockHeader* b = NewBlockAt(a)) return b;
            a += g;
        } else {
            a = AlignDown(r.end + g - 1, g);
        }
    }
    return nullptr;
}

std::uint8_t* TakeSlot(std::uintptr_t target) {
    BlockHeader* b = BlockNear(target);
    if (!b) return nullptr;
    void** slot = static_cast<void**>(b->freeList);
    b->freeList = *slot;
    ++b->used;
    std::memset(slot, 0xCC, kSlotSize);
    return reinterpret_cast<std::uint8_t*>(slot);
}

void ReturnSlot(std::uint8_t* slot) {
    const auto blockAddr = AlignDown(reinterpret_cast<std::uintptr_t>(slot), kBlockSize);
    for (BlockHeader** pp = &E().blocks; *pp; pp = &(*pp)->next) {
        BlockHeader* b = *pp;
        if (reinterpret_cast<std::uintptr_t>(b) != blockAddr) continue;
        *reinterpret_cast<void**>(slot) = b->freeList;
        b->freeList = slot;
        if (--b->used == 0) {
            *pp = b->next;
            ::munmap(b, kBlockSize);
        }
        return;
    }
}

void ReleaseAllBlocks() {
    for (BlockHeader* b = E().blocks; b;) {
        BlockHeader* next = b->next;
        ::munmap(b, kBlockSize);
        b = next;
    }
    E().blocks = nullptr;
}

Hook* FindHook(const void* target) {
    for (Hook& h : E().hooks)
        if (h.target == target) return &h;
    return nullptr;
}

// The bytes a hook's patch covers.
std::uint8_t* PatchStart(const Hook& h) { return h.hotPatch ? h.target - kPatchSize : h.target; }
std::size_t PatchLength(const Hook& h) { return h.hotPatch ? kHotPatchSize : kPatchSize; }

// Writable protection for a patch, worked out before other threads are
// paused (the list of regions is read with the memory allocator).
struct PatchPlan {
    Hook* hook;
    std::uintptr_t pageStart, pageEnd;
    int oldProtection[2];  // of the first and, when the patch crosses a page, the second page
    bool crosses;
    bool ok;
};

PatchPlan PlanPatch(Hook* h) {
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(PatchStart(*h));
    PatchPlan p{h, AlignDown(start, page), AlignDown(start + PatchLength(*h) - 1, page) + page, {0, 0}, false, true};
    p.crosses = p.pageEnd - p.pageStart > page;
    MemoryRegion r;
    if (!QueryRegion(p.pageStart, &r) || !r.used) p.ok = false;
    p.oldProtection[0] = r.protection;
    if (p.crosses) {
        if (!QueryRegion(p.pageStart + page, &r) || !r.used) p.ok = false;
        p.oldProtection[1] = r.protection;
    }
    return p;
}

// Writes or restores one patch (no memory is allocated here).
int ApplyPatch(const PatchPlan& p, bool enable) {
    Hook& h = *p.hook;
    if (!p.ok || ::mprotect(reinterpret_cast<void*>(p.pageStart), p.pageEnd - p.pageStart,
                            PROT_READ | PROT_WRITE | PROT_EXEC) != 0)
        return HOOK_ERROR_MEMORY_PROTECT;
    std::uint8_t* at = PatchStart(h);
    if (enable) {
        const std::int32_t rel = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(h.relay) -
                                                           reinterpret_cast<std::intptr_t>(at + kPatchSize));
        at[0] = 0xE9;
        std::memcpy(at + 1, &rel, 4);
        if (h.hotPatch) {
            h.target[0] = 0xEB;
            h.target[1] = 0xF9;
        }
    } else {
        std::memcpy(at, h.backup, PatchLength(h));
    }
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    ::mprotect(reinterpret_cast<void*>(p.pageStart), page, p.oldProtection[0]);
    if (p.crosses) ::mprotect(reinterpret_cast<void*>(p.pageStart + page), page, p.oldProtection[1]);
    __builtin___clear_cache(reinterpret_cast<char*>(at), reinterpret_cast<char*>(at + PatchLength(h)));
    h.enabled = enable;
    return HOOK_OK;
}

// A paused thread's instruction pointer, moved out of bytes that change.
bool MoveIp(const Hook& h, bool enable, std::uintptr_t* ip) {
    if (h.enabled == enable) return false;
    const auto target = reinterpret_cast<std::uintptr_t>(h.target);
    const auto tramp = reinterpret_cast<std::uintptr_t>(h.trampoline);
    if (enable) {
        for (int i = 0; i < h.count; ++i) {
            if (*ip == target + h.oldOffsets[i]) {
                *ip = tramp + h.newOffsets[i];
                return true;
            }
        }
        return false;
    }
    if (h.hotPatch && *ip == target - kPatchSize) {
        *ip = target;
        return true;
    }
    for (int i = 0; i < h.count; ++i) {
        if (*ip == tramp + h.newOffsets[i]) {
            *ip = target + h.oldOffsets[i];
            return true;
        }
    }
    if (*ip == reinterpret_cast<std::uintptr_t>(h.relay)) {
        *ip = target;
        return true;
    }
    return false;
}

int SetAllLocked(bool enable) {
    std::vector<PatchPlan> plans;
    for (Hook& h : E().hooks)
        if (h.enabled != enable) plans.push_back(PlanPatch(&h));
    if (plans.empty()) return HOOK_OK;
    int rc = HOOK_OK;
    {
        ThreadFreeze freeze;
        freeze.MoveInstructionPointers([&](std::uintptr_t* ip) {
            for (const PatchPlan& p : plans)
                if (MoveIp(*p.hook, enable, ip)) return true;
            return false;
        });
        for (const PatchPlan& p : plans) {
            rc = ApplyPatch(p, enable);
            if (rc != HOOK_OK) break;
        }
    }
    return rc;
}

}  // namespace
}  // namespace hook

using namespace hook;

void HookEngineInitialize() {
    EngineLock lock;
    if (E().initialized) return;
    InstallFreezeHandler();
    E().initialized = true;
}

void HookEngineUninitialize() {
    EngineLock lock;
    if (!E().initialized) return;
    if (SetAllLocked(false) != HOOK_OK) return;  // a hook that stays in place keeps its memory
    ReleaseAllBlocks();
    E().hooks.clear();
    E().hooks.shrink_to_fit();
    RemoveFreezeHandler();
    E().initialized = false;
}

int CreateHook(void* target, void* detour, void** original) {
    EngineLock lock;
    if (!E().initialized) return HOOK_ERROR_NOT_INITIALIZED;
    if (!IsExecutableAddress(target) || !IsExecutableAddress(detour)) return HOOK_ERROR_NOT_EXECUTABLE;
    if (FindHook(target)) return HOOK_ERROR_ALREADY_CREATED;
    auto* t = static_cast<std::uint8_t*>(target);
    std::uint8_t* slot = TakeSlot(reinterpret_cast<std::uintptr_t>(t));
    if (!slot) return HOOK_ERROR_MEMORY_ALLOC;
    Trampoline tr;
    if (!BuildTrampoline(t, slot, detour, &IsExecutableAddress, &tr)) {
        ReturnSlot(slot);
        return HOOK_ERROR_UNSUPPORTED_FUNCTION;
    }
    try {
        auto& hooks = E().hooks;
        if (hooks.size() == hooks.capacity()) hooks.reserve(hooks.empty() ? 32 : hooks.capacity() * 2);
        Hook h{};
        h.target = t;
        h.relay = tr.relay;
        h.trampoline = slot;
        h.hotPatch = tr.hotPatch;
        h.enabled = false;
        h.count = tr.count;
        std::memcpy(h.oldOffsets, tr.oldOffsets, sizeof h.oldOffsets);
        std::memcpy(h.newOffsets, tr.newOffsets, sizeof h.newOffsets);
        std::memcpy(h.backup, h.hotPatch ? t - kPatchSize : t, h.hotPatch ? kHotPatchSize : kPatchSize);
        hooks.push_back(h);
    } catch (const std::bad_alloc&) {
        ReturnSlot(slot);
        return HOOK_ERROR_MEMORY_ALLOC;
    }
    if (original) *original = slot;
    return HOOK_OK;
}

int EnableHook(void* target) {
    EngineLock lock;
    if (!E().initialized) return HOOK_ERROR_NOT_INITIALIZED;
    if (!target) return SetAllLocked(true);
    Hook* h = FindHook(target);
    if (!h) return HOOK_ERROR_NOT_CREATED;
    if (h->enabled) return HOOK_ERROR_ENABLED;
    const PatchPlan plan = PlanPatch(h);
    ThreadFreeze freeze;
    freeze.MoveInstructionPointers([&](std::uintptr_t* ip) { return MoveIp(*h, true, ip); });
    return ApplyPatch(plan, true);
}

int SetAllHooksEnabled(bool enable) {
    EngineLock lock;
    if (!E().initialized) return HOOK_ERROR_NOT_INITIALIZED;
    return SetAllLocked(enable);
}
