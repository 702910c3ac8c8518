// The hook engine on test functions (tests/hook_test_functions.S) whose
// first bytes hold calls, jumps, conditional jumps and RIP-relative loads:
// the trampolines behave like the unhooked functions, the patched functions
// reach their detours, the result codes, and threads that are inside the
// bytes being replaced.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "common/themelib/hook/hook_engine.h"
#include "common/themelib/hook/memory_regions.h"
#include "common/themelib/hook/trampoline.h"

extern "C" {
int hk_call(int);
int hk_short_jump(int);
int hk_rip();
int hk_jcc(int);
int hk_jrcxz();
int hk_long();
int hk_short3();
int hk_hot3();
int hk_after_hot3();
int hk_cold3();
void hk_spin(volatile char* flag);
extern int hk_value;
}

namespace {

using namespace hook;
using IntFn = int (*)(int);
using VoidFn = int (*)();

int DetourInt(int x) { return 1000 + x; }
int DetourVoid() { return 999; }
void DetourSpin(volatile char*) {}

// The bytes of a function; the compiler is kept from reasoning about them
// as the function object.
std::uint8_t* Bytes(const void* f) {
    auto p = reinterpret_cast<std::uintptr_t>(f);
    asm volatile("" : "+r"(p));
    return reinterpret_cast<std::uint8_t*>(p);
}

class HookEngine : public ::testing::Test {
protected:
    void SetUp() override { HookEngineInitialize(); }
    void TearDown() override { HookEngineUninitialize(); }
};

TEST(HookEngineState, EveryOperationNeedsInitialisation) {
    void* orig = nullptr;
    EXPECT_EQ(CreateHook(reinterpret_cast<void*>(&hk_call), reinterpret_cast<void*>(&DetourInt), &orig),
              HOOK_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(EnableHook(reinterpret_cast<void*>(&hk_call)), HOOK_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(SetAllHooksEnabled(true), HOOK_ERROR_NOT_INITIALIZED);
    HookEngineUninitialize();  // nothing to do
}

TEST_F(HookEngine, TrampolinesRunTheUnhookedFunctionsAndPatchesReachTheDetours) {
    struct Case {
        const char* what;
        IntFn target;
        int arg, unhooked;
    } const cases[] = {
        {"a call in the first bytes", &hk_call, 5, 12},
        {"a short jump within them", &hk_short_jump, 5, 6},
        {"a conditional jump out of them (taken)", &hk_jcc, 0, 2},
        {"a conditional jump out of them (not taken)", &hk_jcc, 3, 1},
    };
    for (const Case& c : cases) {
        void* original = nullptr;
        const int rc = CreateHook(reinterpret_cast<void*>(c.target), reinterpret_cast<void*>(&DetourInt), &original);
        ASSERT_TRUE(rc == HOOK_OK || rc == HOOK_ERROR_ALREADY_CREATED) << c.what;
        if (rc == HOOK_OK) {
            EXPECT_EQ(reinterpret_cast<IntFn>(original)(c.arg), c.unhooked) << c.what;
            EXPECT_EQ(c.target(c.arg), c.unhooked) << c.what << ": not enabled yet";
            EXPECT_EQ(EnableHook(reinterpret_cast<void*>(c.target)), HOOK_OK) << c.what;
        }
        EXPECT_EQ(c.target(c.arg), 1000 + c.arg) << c.what;
    }
}

TEST_F(HookEngine, TheCodeFormsTheTrampolinesHold) {
    void* original = nullptr;
    ASSERT_EQ(CreateHook(reinterpret_cast<void*>(&hk_call), reinterpret_cast<void*>(&DetourInt), &original), HOOK_OK);
    // The call became an absolute call: FF 15 02 00 00 00 EB 08 <address>.
    const std::uint8_t absoluteCall[] = {0xFF, 0x15, 0x02, 0, 0, 0, 0xEB, 0x08};
    EXPECT_EQ(std::memcmp(original, absoluteCall, sizeof absoluteCall), 0);
    ASSERT_EQ(CreateHook(reinterpret_cast<void*>(&hk_jcc), reinterpret_cast<void*>(&DetourInt), &original), HOOK_OK);
    // 85 FF copied; JE became JNE over 14 bytes, then the absolute jump.
    const std::uint8_t inverted[] = {0x85, 0xFF, 0x75, 0x0E, 0xFF, 0x25, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(original, inverted, sizeof inverted), 0);
    ASSERT_EQ(CreateHook(reinterpret_cast<void*>(&hk_short_jump), reinterpret_cast<void*>(&DetourInt), &original),
              HOOK_OK);
    EXPECT_EQ(Bytes(original)[0], 0xEB);  // the short jump is copied as it is
    EXPECT_EQ(Bytes(original)[1], 0x01);
    // Enabling writes E9 rel32 at the function, leading to the relay.
    ASSERT_EQ(EnableHook(reinterpret_cast<void*>(&hk_call)), HOOK_OK);
    EXPECT_EQ(Bytes(reinterpret_cast<void*>(&hk_call))[0], 0xE9);
}

TEST_F(HookEngine, RipRelativeLoadsReadTheSameMemoryFromTheTrampoline) {
    void* original = nullptr;
    ASSERT_EQ(CreateHook(reinterpret_cast<void*>(&hk_rip), reinterpret_cast<void*>(&DetourVoid), &original), HOOK_OK);
    hk_value = 0x5678;
    EXPECT_EQ(reinterpret_cast<VoidFn>(original)(), 0x5678);
    ASSERT_EQ(EnableHook(reinterpret_cast<void*>(&hk_rip)), HOOK_OK);
    EXPECT_EQ(hk_rip(), 999);
    EXPECT_EQ(reinterpret_cast<VoidFn>(original)(), 0x5678);
}

TEST_F(HookEngine, ShortFunctionsArePatchedNormallyOverFillerOrInTheBytesBefore) {
    void* original = nullptr;
    ASSERT_EQ(CreateHook(reinterpret_cast<void*>(&hk_short3), reinterpret_cast<void*>(&DetourVoid), &original), HOOK_OK);
    ASSERT_EQ(EnableHook(reinterpret_cast<void*>(&hk_short3)), HOOK_OK);
    EXPECT_EQ(Bytes(reinterpret_cast<void*>(&hk_short3))[0], 0xE9);
    EXPECT_EQ(hk_short3(), 999);
    EXPECT_EQ(reinterpret_cast<VoidFn>(original)(), 0);

    ASSERT_EQ(CreateHook(reinterpret_cast<void*>(&hk_hot3), reinterpret_cast<void*>(&DetourVoid), &original), HOOK_OK);
    ASSERT_EQ(EnableHook(reinterpret_cast<void*>(&hk_hot3)), HOOK_OK);
    const std::uint8_t* hot = Bytes(reinterpret_cast<void*>(&hk_hot3));
    EXPECT_EQ(hot[-5], 0xE9);  // the jump in the filler before
    EXPECT_EQ(hot[0], 0xEB);   // a short jump back to it
    EXPECT_EQ(hot[1], 0xF9);
    EXPECT_EQ(hk_hot3(), 999);
    EXPECT_EQ(hk_after_hot3(), 5);  // the code after it is untouched
    EXPECT_EQ(reinterpret_cast<VoidFn>(original)(), 0);
}

TEST_F(HookEngine, ResultCodes) {
    void* original = nullptr;
    void* detour = reinterpret_cast<void*>(&DetourVoid);
    struct Case {
        const char* what;
        void* target;
        int code;
    } const cases[] = {
        {"JRCXZ out of the first bytes", reinterpret_cast<void*>(&hk_jrcxz), HOOK_ERROR_UNSUPPORTED_FUNCTION},
        {"more than 50 relocated bytes", reinterpret_cast<void*>(&hk_long), HOOK_ERROR_UNSUPPORTED_FUNCTION},
        {"a short function without filler around", reinterpret_cast<void*>(&hk_cold3), HOOK_ERROR_UNSUPPORTED_FUNCTION},
        {"data is not executable", reinterpret_cast<void*>(&hk_value), HOOK_ERROR_NOT_EXECUTABLE},
    };
    for (const Case& c : cases) EXPECT_EQ(CreateHook(c.target, detour, &original), c.code) << c.what;
    EXPECT_EQ(CreateHook(reinterpret_cast<void*>(&hk_short3), reinterpret_cast<void*>(&hk_value), &original),
              HOOK_ERROR_NOT_EXECUTABLE);
    EXPECT_EQ(EnableHook(reinterpret_cast<void*>(&hk_short3)), HOOK_ERROR_NOT_CREATED);
    ASSERT_EQ(CreateHook(reinterpret_cast<void*>(&hk_short3), detour, &original), HOOK_OK);
    EXPECT_EQ(CreateHook(reinterpret_cast<void*>(&hk_short3), detour, &original), HOOK_ERROR_ALREADY_CREATED);
    EXPECT_EQ(EnableHook(reinterpret_cast<void*>(&hk_short3)), HOOK_OK);
    const std::uint8_t before = Bytes(reinterpret_cast<void*>(&hk_short3))[1];
    EXPECT_EQ(EnableHook(reinterpret_cast<void*>(&hk_short3)), HOOK_ERROR_ENABLED);
    EXPECT_EQ(Bytes(reinterpret_cast<void*>(&hk_short3))[1], before);
}

TEST_F(HookEngine, UninitialisingRestoresEveryFunction) {
    void* original = nullptr;
    std::uint8_t saved[5];
    std::memcpy(saved, Bytes(reinterpret_cast<void*>(&hk_call)), 5);
    ASSERT_EQ(CreateHook(reinterpret_cast<void*>(&hk_call), reinterpret_cast<void*>(&DetourInt), &original), HOOK_OK);
    ASSERT_EQ(CreateHook(reinterpret_cast<void*>(&hk_hot3), reinterpret_cast<void*>(&DetourVoid), &original), HOOK_OK);
    ASSERT_EQ(EnableHook(nullptr), HOOK_OK);  // every hook
    EXPECT_EQ(hk_call(1), 1001);
    EXPECT_EQ(hk_hot3(), 999);
    HookEngineUninitialize();
    EXPECT_EQ(std::memcmp(Bytes(reinterpret_cast<void*>(&hk_call)), saved, 5), 0);
    EXPECT_EQ(hk_call(1), 8);
    EXPECT_EQ(hk_hot3(), 0);
    EXPECT_EQ(Bytes(reinterpret_cast<void*>(&hk_hot3))[-5], 0x90);
    // The trampoline memory went with it.
    EXPECT_FALSE(IsExecutableAddress(original));
}

TEST_F(HookEngine, AThreadInsideTheReplacedBytesContinuesInTheTrampolineAndBack) {
    // hk_spin loops in its first five bytes (cmp, je back) until *flag is
    // set: a paused thread is always inside the bytes the patch replaces.
    volatile char flag = 0;
    std::atomic<bool> returned{false};
    std::thread spinner([&] {
        hk_spin(&flag);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    void* original = nullptr;
    ASSERT_EQ(CreateHook(reinterpret_cast<void*>(&hk_spin), reinterpret_cast<void*>(&DetourSpin), &original), HOOK_OK);
    ASSERT_EQ(EnableHook(reinterpret_cast<void*>(&hk_spin)), HOOK_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned);  // still waiting, now in the trampoline
    flag = 1;
    spinner.join();
    EXPECT_TRUE(returned);

    // And back: a thread waiting in the trampoline when the hooks go.
    flag = 0;
    returned = false;
    std::thread inTrampoline([&] {
        reinterpret_cast<void (*)(volatile char*)>(original)(&flag);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    HookEngineUninitialize();  // disables, moves the thread to the function, frees the trampoline
    EXPECT_FALSE(IsExecutableAddress(original));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned);
    flag = 1;
    inTrampoline.join();
    EXPECT_TRUE(returned);
}

TEST(Trampoline, BuiltIntoAnyBuffer) {
    // The builder alone, into an ordinary buffer: the relay follows the code.
    std::uint8_t slot[kSlotSize];
    Trampoline t;
    ASSERT_TRUE(BuildTrampoline(Bytes(reinterpret_cast<void*>(&hk_short_jump)), slot, reinterpret_cast<void*>(&DetourInt),
                                nullptr, &t));
    EXPECT_FALSE(t.hotPatch);
    // EB 01 | 90 | 8D 47 01 | jump back (14): four records.
    ASSERT_EQ(t.count, 4);
    const std::uint8_t oldOffsets[] = {0, 2, 3, 6}, newOffsets[] = {0, 2, 3, 6};
    EXPECT_EQ(std::memcmp(t.oldOffsets, oldOffsets, 4), 0);
    EXPECT_EQ(std::memcmp(t.newOffsets, newOffsets, 4), 0);
    EXPECT_EQ(t.relay, slot + 20);
    EXPECT_EQ(t.relay[0], 0xFF);
    EXPECT_EQ(t.relay[1], 0x25);
    std::uintptr_t dest = 0;
    std::memcpy(&dest, t.relay + 6, 8);
    EXPECT_EQ(dest, reinterpret_cast<std::uintptr_t>(&DetourInt));
    // Without a way to look before the function, a hot-patch is refused.
    EXPECT_FALSE(BuildTrampoline(Bytes(reinterpret_cast<void*>(&hk_hot3)), slot, nullptr, nullptr, &t));
}

}  // namespace
