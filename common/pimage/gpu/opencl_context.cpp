#include "common/pimage/gpu/opencl_context.h"

#include "core/util/build_features.h"
#include "platform/system/eventlog.h"

#include <fstream>
#include <sstream>

namespace pgpu {

namespace {

std::atomic<bool> g_processorDevices{false};
std::mutex g_pathLock;
std::filesystem::path g_libraryPath = kOpenCLLibraryName;

std::mutex g_contextLock;
COpenCLContextPtr g_context;

constexpr int kFeatureOpenCL = 92;

// A platform's string property (at most 260 bytes).
std::string PlatformString(cl_platform_id p, cl_platform_info what) {
    char buffer[260] = {};
    OpenCL().clGetPlatformInfo(p, what, sizeof buffer - 1, buffer, nullptr);
    return buffer;
}

}  // namespace

void COpenCLContext::SetProcessorDevicesAllowed(bool allowed) { g_processorDevices = allowed; }

void COpenCLContext::SetLibraryPath(std::filesystem::path path) {
    std::lock_guard lock(g_pathLock);
    g_libraryPath = std::move(path);
}

COpenCLContext::COpenCLContext(std::filesystem::path resourceFolder) : m_resourceFolder(std::move(resourceFolder)) {
    Setup();
}

void COpenCLContext::Setup() {
    sys::DebugOutString("Starting OpenCL setup\n");
    if (!IsFeatureEnabled(kFeatureOpenCL)) return;
    std::filesystem::path path;
    {
        std::lock_guard lock(g_pathLock);
        path = g_libraryPath;
    }
    switch (LoadOpenCLLibrary(path)) {
        case 0: break;
        case -1: sys::DebugOutString("Open CL Library Load failed with CLEW_ERROR_OPEN_FAILED\n"); return;
        case -2: sys::DebugOutString("Open CL Library Load failed with CLEW_ERROR_ATEXIT_FAILED\n"); return;
        default: sys::DebugOutString("Open CL Library Load failed with something unexpected\n"); return;
    }
    m_libraryLoaded = 1;
    sys::DebugOutString("Open CL Library Loaded\n");
    const OpenCLFunctions& cl = OpenCL();
    cl_uint count = 0;
    if (cl.clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS) {
        sys::DebugOutString("clGetPlatformIDs failed first time\n");
        return;
    }
    sys::DebugOut("num_platforms first time is %d\n", int(count));
    if (count > 0) {
        m_platforms.resize(count);
        if (cl.clGetPlatformIDs(count, m_platforms.data(), nullptr) != CL_SUCCESS) {
            m_platforms.clear();
            sys::DebugOutString("clGetPlatformIDs failed second time\n");
            return;
        }
    }
    for (cl_uint i = 0; i < m_platforms.size(); ++i)
        sys::DebugOut("Platform Number =  %d: %s %s %s\n", int(i), PlatformString(m_platforms[i], CL_PLATFORM_VENDOR).c_str(),
                      PlatformString(m_platforms[i], CL_PLATFORM_NAME).c_str(),
                      PlatformString(m_platforms[i], CL_PLATFORM_VERSION).c_str());
    // The last available device of the kind wins; processor devices only
    // when allowed and no GPU device is.
    auto devicesOf = [&](cl_platform_id p, cl_device_type type) {
        cl_uint n = 0;
        std::vector<cl_device_id> ids;
        if (cl.clGetDeviceIDs(p, type, 0, nullptr, &n) == CL_SUCCESS && n > 0) {
            ids.resize(n);
            if (cl.clGetDeviceIDs(p, type, n, ids.data(), nullptr) != CL_SUCCESS) ids.clear();
        }
        return ids;
    };
    cl_device_type type = CL_DEVICE_TYPE_GPU;
    size_t bestPlatform = 0, bestDevice = 0;
    bool found = false;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        if (pass == 1) {
            if (!g_processorDevices) break;
            type = CL_DEVICE_TYPE_CPU;
        }
        for (size_t j = 0; j < m_platforms.size(); ++j) {
            const std::vector<cl_device_id> ids = devicesOf(m_platforms[j], type);
            for (size_t k = 0; k < ids.size(); ++k) {
                cl_bool available = CL_FALSE;
                if (cl.clGetDeviceInfo(ids[k], CL_DEVICE_AVAILABLE, sizeof available, &available, nullptr) ==
                        CL_SUCCESS &&
                    available) {
                    bestPlatform = j, bestDevice = k, found = true;
                }
            }
        }
    }
    sys::DebugOut("Best Platform = %d, Best Device = %d\n", int(bestPlatform), int(bestDevice));
    if (m_platforms.empty()) return;
    m_devices = devicesOf(m_platforms[bestPlatform], type);
    if (m_devices.empty() || bestDevice >= m_devices.size()) {
        m_devices.clear();
        return;
    }
    m_device = m_devices[bestDevice];
    cl_int err = CL_SUCCESS;
    m_context = cl.clCreateContext(nullptr, cl_uint(m_devices.size()), m_devices.data(), nullptr, nullptr, &err);
    if (err != CL_SUCCESS) sys::DebugOut("Error Creating the context = %d\n", int(err));
    if (m_context) {
        m_queue = cl.clCreateCommandQueue(m_context, m_device, CL_QUEUE_PROFILING_ENABLE, &err);
        if (err != CL_SUCCESS) sys::DebugOut("Error Creating the command queue = %d\n", int(err));
    }
    if (m_context && m_queue) {
        m_valid = 1;
        sys::DebugOutString("OpenCL setup finished with a valid device\n");
    }
}

cl_program COpenCLContext::GetProgram(int index) {
    if (!m_valid || !m_libraryLoaded) return nullptr;
    std::lock_guard lock(m_programsLock);
    if (auto it = m_programs.find(index); it != m_programs.end() && it->second) return it->second;
    if (index != 0) return nullptr;
    std::ifstream file(m_resourceFolder / "custom" / "OPENCL_SOURCE" / (std::to_string(kOpenCLSourceResource) + ".cl"),
                       std::ios::binary);
    if (!file) return nullptr;
    std::ostringstream text;
    text << file.rdbuf();
    const std::string source = text.str();
    const char* src = source.c_str();
    const size_t length = source.size();
    const OpenCLFunctions& cl = OpenCL();
    cl_int err = CL_SUCCESS;
    cl_program program = cl.clCreateProgramWithSource(m_context, 1, &src, &length, &err);
    if (!program) return nullptr;
    if (cl.clBuildProgram(program, cl_uint(m_devices.size()), m_devices.data(), " -cl-fast-relaxed-math", nullptr,
                          nullptr) == CL_SUCCESS)
        m_programs[0] = program;
    return program;
}

COpenCLContext::~COpenCLContext() {
    std::lock_guard lock(m_lock);
    const OpenCLFunctions& cl = OpenCL();
    if (m_libraryLoaded && cl.clReleaseProgram) {
        for (auto& [index, program] : m_programs)
            if (program) cl.clReleaseProgram(program);
        m_programs.clear();
        if (m_queue) cl.clReleaseCommandQueue(m_queue);
        if (m_context) cl.clReleaseContext(m_context);
    }
}

bool InitOpenCL(const std::filesystem::path& resourceFolder) {
    std::lock_guard lock(g_contextLock);
    if (!g_context) g_context = std::make_shared<COpenCLContext>(resourceFolder);
    return true;
}

bool ShutdownOpenCL() {
    COpenCLContextPtr gone;
    {
        std::lock_guard lock(g_contextLock);
        gone.swap(g_context);
    }
    return true;
}

COpenCLContextPtr GetOpenCLContext() {
    std::lock_guard lock(g_contextLock);
    return g_context;
}

}  // namespace pgpu
