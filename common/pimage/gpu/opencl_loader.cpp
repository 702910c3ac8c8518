#include "common/pimage/gpu/opencl_loader.h"

#include "platform/system/dynlib.h"

#include <cstdlib>
#include <mutex>

namespace pgpu {

namespace {

OpenCLFunctions g_functions;
sys::HMODULE g_library = nullptr;
std::mutex g_mutex;

void UnloadAtExit() {
    std::lock_guard lock(g_mutex);
    g_functions = OpenCLFunctions{};
    if (g_library) sys::FreeLibrary(g_library);
    g_library = nullptr;
}

}  // namespace

int LoadOpenCLLibrary(const std::filesystem::path& path) {
    std::lock_guard lock(g_mutex);
    if (g_library) return 0;
    sys::HMODULE lib = sys::LoadLibrary(path);
    if (!lib) return -1;
    OpenCLFunctions f;
    bool all = true;
#define TOLVEX_CL_ENTRY(name)                                                    \
    f.name = sys::GetProcAddressAs<decltype(f.name)>(lib, #name);                \
    all = all && f.name != nullptr;
    TOLVEX_CL_ENTRY(clGetPlatformIDs)
    TOLVEX_CL_ENTRY(clGetPlatformInfo)
    TOLVEX_CL_ENTRY(clGetDeviceIDs)
    TOLVEX_CL_ENTRY(clGetDeviceInfo)
    TOLVEX_CL_ENTRY(clCreateContext)
    TOLVEX_CL_ENTRY(clReleaseContext)
    TOLVEX_CL_ENTRY(clCreateCommandQueue)
    TOLVEX_CL_ENTRY(clReleaseCommandQueue)
    TOLVEX_CL_ENTRY(clCreateProgramWithSource)
    TOLVEX_CL_ENTRY(clBuildProgram)
    TOLVEX_CL_ENTRY(clGetProgramBuildInfo)
    TOLVEX_CL_ENTRY(clReleaseProgram)
    TOLVEX_CL_ENTRY(clCreateKernel)
    TOLVEX_CL_ENTRY(clReleaseKernel)
    TOLVEX_CL_ENTRY(clSetKernelArg)
    TOLVEX_CL_ENTRY(clCreateBuffer)
    TOLVEX_CL_ENTRY(clReleaseMemObject)
    TOLVEX_CL_ENTRY(clEnqueueWriteBuffer)
    TOLVEX_CL_ENTRY(clEnqueueReadBuffer)
    TOLVEX_CL_ENTRY(clEnqueueNDRangeKernel)
    TOLVEX_CL_ENTRY(clFinish)
    TOLVEX_CL_ENTRY(clGetKernelWorkGroupInfo)
#undef TOLVEX_CL_ENTRY
    if (!all) {
        sys::FreeLibrary(lib);
        return -1;
    }
    if (std::atexit(&UnloadAtExit) != 0) {
        sys::FreeLibrary(lib);
        return -2;
    }
    g_library = lib;
    g_functions = f;
    return 0;
}

const OpenCLFunctions& OpenCL() { return g_functions; }

}  // namespace pgpu
