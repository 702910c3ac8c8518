// The process-wide OpenCL context: set up once at start-up on the GPU device
// it picks (the last available GPU device of all platforms), holding the
// context, a command queue and the program built from the resource library's
// OpenCL source. Filters that run OpenCL kernels take the context, make
// their kernels from the program and run them under TryLock; without a valid
// context, or when TryLock fails, they run their processor code.
#pragma once

#include "common/pimage/gpu/opencl_loader.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace pgpu {

// The OpenCL source is the resource "OPENCL_SOURCE" 8204
// ("custom/OPENCL_SOURCE/8204.cl" of the resource library).
inline constexpr unsigned kOpenCLSourceResource = 8204;

class COpenCLContext {
public:
    // Sets up OpenCL (see the debugger lines it writes); a set-up that ends
    // early leaves the context invalid.
    explicit COpenCLContext(std::filesystem::path resourceFolder);
    ~COpenCLContext();
    COpenCLContext(const COpenCLContext&) = delete;
    COpenCLContext& operator=(const COpenCLContext&) = delete;

    // The built program of that index (only 0 exists), built on first
    // request; null without a valid context, for another index, or when the
    // source cannot be read. A program whose build failed is returned but
    // not kept (the next request builds it again).
    cl_program GetProgram(int index);
    // Enters the lock that serialises the queue without waiting.
    bool TryLock() { return m_lock.try_lock(); }
    void Unlock() { m_lock.unlock(); }

    bool IsValid() const { return m_valid != 0; }
    bool IsLibraryLoaded() const { return m_libraryLoaded != 0; }
    cl_context Context() const { return m_context; }
    cl_command_queue Queue() const { return m_queue; }
    cl_device_id Device() const { return m_device; }

    // For tests and benchmarks: lets the set-up pick a processor device
    // (PoCL and the like) when no GPU device is available. Off by default:
    // on a processor the filters' own code is faster.
    static void SetProcessorDevicesAllowed(bool allowed);
    // For tests: the library name the next set-up loads.
    static void SetLibraryPath(std::filesystem::path path);

private:
    void Setup();

    cl_context m_context = nullptr;
    cl_command_queue m_queue = nullptr;
    std::vector<cl_platform_id> m_platforms;
    std::vector<cl_device_id> m_devices;
    cl_device_id m_device = nullptr;
    std::mutex m_lock;
    std::map<int, cl_program> m_programs;
    std::mutex m_programsLock;
    std::filesystem::path m_resourceFolder;
    int m_valid = 0;
    int m_libraryLoaded = 0;
};

using COpenCLContextPtr = std::shared_ptr<COpenCLContext>;

// Makes the process-wide context when there is none (nothing otherwise);
// always true. Called once at start-up with the resource library's folder.
bool InitOpenCL(const std::filesystem::path& resourceFolder);
// Releases the process-wide handle; the context goes with its last handle.
bool ShutdownOpenCL();
// The process-wide context, empty when none exists.
COpenCLContextPtr GetOpenCLContext();

}  // namespace pgpu
