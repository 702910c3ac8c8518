// Pausing every other thread of the process while code is patched: each is
// sent a signal whose handler waits until the patcher lets it go; while it
// waits, the patcher may move its saved instruction pointer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace hook {

class ThreadFreeze {
public:
    // Pauses the other threads. A thread that does not answer in time (it
    // blocks the signal, or has ended) is left running and not moved.
    ThreadFreeze();
    // Lets them go.
    ~ThreadFreeze();
    ThreadFreeze(const ThreadFreeze&) = delete;
    ThreadFreeze& operator=(const ThreadFreeze&) = delete;

    // Calls `move` with the instruction pointer of every paused thread; a
    // true answer stores the new value it wrote.
    void MoveInstructionPointers(const std::function<bool(std::uintptr_t* ip)>& move);
    int PausedCount() const;

private:
    struct Session;
    Session* m_session;
};

// Installs and removes the pause signal's handler.
bool InstallFreezeHandler();
void RemoveFreezeHandler();

}  // namespace hook
