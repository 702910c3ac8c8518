// The OpenCL library, loaded at run time: every entry point the program's
// OpenCL code calls, looked up by name. Nothing links the library: a machine
// without it runs the processor code.
#pragma once

#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <filesystem>

namespace pgpu {

struct OpenCLFunctions {
#define TOLVEX_CL_ENTRY(name) decltype(&::name) name = nullptr;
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
};

// The library's name on this system.
inline constexpr const char* kOpenCLLibraryName = "libOpenCL.so.1";

// Loads the library and looks up every entry point: 0 on success (also when
// it is loaded already), -1 when the library does not load or lacks an entry
// point, -2 when its unloading at exit cannot be registered.
int LoadOpenCLLibrary(const std::filesystem::path& path);
// The entry points; all null until a load succeeded.
const OpenCLFunctions& OpenCL();

}  // namespace pgpu
