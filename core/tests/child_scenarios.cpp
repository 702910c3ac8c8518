#include "core/tests/child_scenarios.h"

#include <chrono>
#include <future>
#include <thread>

#include "core/threads/thread_lib.h"
#include "platform/system/registry.h"

namespace {

// Nothing may work before ThreadLib_Init: the library's locks start taken.
int ThreadLibBeforeInit() {
    std::promise<sys::BOOL> attached;
    std::future<sys::BOOL> result = attached.get_future();
    std::thread early([&] { attached.set_value(ThreadLib_AttachCurrentThread()); });
    if (result.wait_for(std::chrono::milliseconds(200)) != std::future_status::timeout) return 1;
    if (ThreadLib_Init(31, 1033) == 0) return 2;
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return 3;
    const sys::BOOL ok = result.get();
    early.join();
    if (!ok) return 4;
    if (ThreadLib_Init(31, 1033) != 0) return 5;  // a second Init is refused
    return 0;
}

std::uint32_t ReceiveForever(void*) {
    ThreadMessage message;
    ThreadLib_Receive(&message);
    return 0;
}

std::uint32_t WaitThenEnd(void* p) {
    static_cast<std::shared_future<void>*>(p)->wait();
    return 4;
}

int ThreadLibShutdown() {
    if (StartThreadLibrary(1033) == 0) return 1;
    const std::uint32_t blocked = ThreadLib_CreateThread(&ReceiveForever, nullptr, 0);
    std::promise<void> finish;
    std::shared_future<void> gate = finish.get_future().share();
    const std::uint32_t late = ThreadLib_CreateThread(&WaitThenEnd, &gate, 0);
    if (!blocked || !late) return 2;
    ThreadHandle lateHandle = ThreadLib_GetThreadHandle(late);
    ThreadHandle blockedHandle = ThreadLib_GetThreadHandle(blocked);
    ThreadLib_ResumeThread(blocked);
    ThreadLib_ResumeThread(late);
    while (ThreadLib_GetThreadState(blocked) != kThreadReceiving) std::this_thread::yield();
    if (StopThreadLibrary() != 1) return 3;
    // The records of running threads are freed with the table; a thread
    // waiting for a message is released rather than left waiting for ever.
    if (!blockedHandle.Wait(20000)) return 9;
    // The table is gone: lookups, sends and creation fail.
    if (ThreadLib_IsThreadAlive(blocked)) return 4;
    ThreadMessage message;
    if (ThreadLib_Send(blocked, &message) != 0) return 5;
    if (ThreadLib_CreateThread(&ReceiveForever, nullptr, 0) != 0) return 6;
    // A thread that ends now skips its cleanup and still ends normally.
    finish.set_value();
    if (!lateHandle.Wait(20000)) return 7;
    if (lateHandle.ExitCode() != 4) return 8;
    return 0;
}

// Writes one value below HKEY_CURRENT_USER\<argument>, as another process would.
int RegistryWrite(const std::string& path) {
    sys::HKEY key = nullptr;
    if (sys::RegCreateKeyEx(sys::HKEY_CURRENT_USER, path.c_str(), 0, nullptr, sys::REG_OPTION_NON_VOLATILE,
                            sys::KEY_ALL_ACCESS, nullptr, &key, nullptr) != sys::ERROR_SUCCESS)
        return 1;
    const sys::LSTATUS rc = sys::RegSetDWORD(key, "FromChild", 1);
    sys::RegCloseKey(key);
    return rc == sys::ERROR_SUCCESS ? 0 : 2;
}

}  // namespace

const std::map<std::string, CoreChildScenarioWithArgument>& CoreChildScenariosWithArgument() {
    static const std::map<std::string, CoreChildScenarioWithArgument> scenarios = {
        {"registry-write", &RegistryWrite},
    };
    return scenarios;
}

const std::map<std::string, CoreChildScenario>& CoreChildScenarios() {
    static const std::map<std::string, CoreChildScenario> scenarios = {
        {"threadlib-before-init", &ThreadLibBeforeInit},
        {"threadlib-shutdown", &ThreadLibShutdown},
    };
    return scenarios;
}
