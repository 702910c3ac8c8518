// The OpenCL passes of the affine transform. The kernels are compiled from
// source at run time on the first OpenCL device found (a GPU when there is
// one); any failure makes the pass answer 0 so that the caller falls back to
// the processor pass. Whether the device is a processor is kept: there the
// processor pass is preferred.
#define CL_TARGET_OPENCL_VERSION 120
#include <CL/cl.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/pimage/filters/transform/transform.h"

namespace {

const char* const kKernelSource = R"CLC(
#pragma OPENCL FP_CONTRACT OFF
#ifdef HAS_FP64
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
#define DIST(a, b) fabs((float)((double)(a) - (double)(b)))
#else
#define DIST(a, b) fabs((a) - (float)(b))
#endif

inline float CubicWeight(float t) {
    if (t < 1.0f) return 1.0f - 2.0f * t * t + t * t * t;
    if (t < 2.0f) return 4.0f - 8.0f * t + 5.0f * t * t - t * t * t;
    return 0.0f;
}

#define TRANSFORM_KERNEL(NAME, PIX, FPIX, CONVERT, MAXV)                                                   \
__kernel void NAME(__global const PIX* src, __global PIX* dst, int srcStride, int dstStride, int dstH,     \
                   int sw, int sh, float m11, float m12, float m21, float m22, float dx, float dy,         \
                   PIX fill, int revert, int invertible) {                                               \
    const int j = get_global_id(0), i = get_global_id(1);                                               \
    if (j >= dstStride || i >= dstH) return;                                                             \
    __global PIX* out = dst + (size_t)i * dstStride + j;                                                 \
    if (!invertible) { *out = fill; return; }                                                            \
    const float fj = (float)j, fi = (float)i;                                                            \
    const float xs = fj * m11 + fi * m21 + dx;                                                           \
    const float ys = fj * m12 + fi * m22 + dy;                                                           \
    if (!(xs >= 0.0f && xs < (float)sw && ys >= 0.0f && ys < (float)sh)) { *out = fill; return; }        \
    const int ix = min((int)xs, sw - 1), iy = min((int)ys, sh - 1);                                      \
    float wx[4];                                                                                         \
    for (int k = 0; k < 4; ++k) {                                                                        \
        const int c = ix - 1 + k;                                                                        \
        wx[k] = CubicWeight((c >= 0 && c < sw) ? DIST(xs, c) : DIST(xs, ix));                            \
    }                                                                                                    \
    FPIX acc = (FPIX)(0.0f);                                                                             \
    if (ix > 0 && iy > 0 && ix < sw - 4 && iy < sh - 4) {                                                \
        for (int k = 0; k < 4; ++k) {                                                                    \
            const float wy = CubicWeight(DIST(ys, iy - 1 + k));                                          \
            __global const PIX* row = src + (size_t)(iy - 1 + k) * srcStride + (ix - 1);                 \
            for (int m = 0; m < 4; ++m) {                                                                \
                const PIX p = row[m];                                                                    \
                if (revert && p.w == 0) { *out = src[(size_t)iy * srcStride + ix]; return; }            \
                const float wgt = wy * wx[m];                                                            \
                acc.x += wgt * (float)p.x; acc.y += wgt * (float)p.y;                                   \
                acc.z += wgt * (float)p.z; acc.w += wgt * (float)p.w;                                   \
            }                                                                                            \
        }                                                                                                \
    } else {                                                                                             \
        float sum = 0.0f;                                                                                \
        const int cx = clamp(ix, 0, sw - 1);                                                             \
        for (int k = 0; k < 4; ++k) {                                                                    \
            const int r = clamp(iy - 1 + k, 0, sh - 1);                                                  \
            const float wy = CubicWeight(DIST(ys, r));                                                   \
            for (int m = 0; m < 4; ++m) {                                                                \
                int c = ix - 1 + m;                                                                      \
                if (c < 0 || c >= sw) c = cx;                                                            \
                const PIX p = src[(size_t)r * srcStride + c];                                            \
                const float wgt = wy * wx[m];                                                            \
                sum += wgt;                                                                              \
                acc.x += wgt * (float)p.x; acc.y += wgt * (float)p.y;                                   \
                acc.z += wgt * (float)p.z; acc.w += wgt * (float)p.w;                                   \
            }                                                                                            \
        }                                                                                                \
        if (sum == 0.0f) { *out = src[(size_t)iy * srcStride + ix]; return; }                            \
        acc.x = acc.x / sum; acc.y = acc.y / sum; acc.z = acc.z / sum; acc.w = acc.w / sum;              \
    }                                                                                                    \
    *out = CONVERT(clamp(round(acc), (FPIX)(0.0f), (FPIX)(MAXV)));                                       \
}

TRANSFORM_KERNEL(transform32, uchar4, float4, convert_uchar4, 255.0f)
TRANSFORM_KERNEL(transform64, ushort4, float4, convert_ushort4, 65535.0f)
)CLC";

struct ClRuntime {
    std::mutex lock;  // kernels are used by one run at a time
    bool ready = false;
    cl_context context = nullptr;
    cl_command_queue queue = nullptr;
    cl_program program = nullptr;
    cl_kernel k32 = nullptr, k64 = nullptr;
    size_t maxGroup = 0;
    bool processor = false;  // the device is of type CPU (PoCL and the like)
};

std::atomic<bool> g_enabled{true};
std::atomic<bool> g_onProcessors{false};

ClRuntime& Runtime() {
    static ClRuntime rt;
    static std::once_flag once;
    std::call_once(once, [] {
        cl_uint platformCount = 0;
        if (clGetPlatformIDs(0, nullptr, &platformCount) != CL_SUCCESS || platformCount == 0) return;
        std::vector<cl_platform_id> platforms(platformCount);
        if (clGetPlatformIDs(platformCount, platforms.data(), nullptr) != CL_SUCCESS) return;
        cl_device_id device = nullptr;
        for (cl_device_type type : {static_cast<cl_device_type>(CL_DEVICE_TYPE_GPU),
                                    static_cast<cl_device_type>(CL_DEVICE_TYPE_ALL)}) {
            for (cl_platform_id p : platforms) {
                cl_uint n = 0;
                if (clGetDeviceIDs(p, type, 1, &device, &n) == CL_SUCCESS && n > 0) break;
                device = nullptr;
            }
            if (device) break;
        }
        if (!device) return;
        cl_int err = CL_SUCCESS;
        rt.context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &err);
        if (err != CL_SUCCESS) return;
        rt.queue = clCreateCommandQueue(rt.context, device, 0, &err);
        if (err != CL_SUCCESS) return;
        size_t extSize = 0;
        clGetDeviceInfo(device, CL_DEVICE_EXTENSIONS, 0, nullptr, &extSize);
        std::string ext(extSize, '\0');
        clGetDeviceInfo(device, CL_DEVICE_EXTENSIONS, extSize, ext.data(), nullptr);
        clGetDeviceInfo(device, CL_DEVICE_MAX_WORK_GROUP_SIZE, sizeof(rt.maxGroup), &rt.maxGroup, nullptr);
        // A device that does not say what it is counts as a processor.
        cl_device_type type = CL_DEVICE_TYPE_CPU;
        clGetDeviceInfo(device, CL_DEVICE_TYPE, sizeof(type), &type, nullptr);
        rt.processor = (type & (CL_DEVICE_TYPE_GPU | CL_DEVICE_TYPE_ACCELERATOR)) == 0;
        const char* src = kKernelSource;
        rt.program = clCreateProgramWithSource(rt.context, 1, &src, nullptr, &err);
        if (err != CL_SUCCESS) return;
        const std::string options =
            std::string("-cl-std=CL1.2") + (ext.find("cl_khr_fp64") != std::string::npos ? " -DHAS_FP64" : "");
        if (clBuildProgram(rt.program, 1, &device, options.c_str(), nullptr, nullptr) != CL_SUCCESS) return;
        rt.k32 = clCreateKernel(rt.program, "transform32", &err);
        if (err != CL_SUCCESS) return;
        rt.k64 = clCreateKernel(rt.program, "transform64", &err);
        if (err != CL_SUCCESS) return;
        rt.ready = true;
    });
    return rt;
}

template <class Elem>
int RunKernel(bool deep, const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params) {
    if (!g_enabled || dest.IsEmpty() || source.IsEmpty()) return 0;
    ClRuntime& rt = Runtime();
    if (!rt.ready) return 0;
    CDIBPtr src = MakeContiguousDIB(source);
    if (src.IsEmpty() || src->GetBits() == nullptr) return 0;
    const int sw = src->GetWidth(), sh = src->GetHeight();
    const int dh = dest->GetHeight();
    const std::int64_t srcStrideBytes = src->GetStride();
    const std::int64_t dstStrideBytes = dest->GetStride();
    const int srcStride = static_cast<int>(srcStrideBytes / static_cast<std::int64_t>(sizeof(Elem)));
    const int dstStride = static_cast<int>(dstStrideBytes / static_cast<std::int64_t>(sizeof(Elem)));
    const std::size_t srcBytes = static_cast<std::size_t>(srcStrideBytes) * sh;
    const std::size_t dstBytes = static_cast<std::size_t>(dstStrideBytes) * dh;

    TransformMatrix inv;
    const cl_int invertible = params.Matrix.Invert(inv) ? 1 : 0;
    const std::uint32_t c = params.Color;
    Elem fill{};
    if (!deep) {
        fill.s[0] = static_cast<cl_uchar>((c >> 16) & 255);
        fill.s[1] = static_cast<cl_uchar>((c >> 8) & 255);
        fill.s[2] = static_cast<cl_uchar>(c & 255);
        fill.s[3] = params.UseTransparentBg ? 0 : 255;
    } else {
        fill.s[0] = static_cast<cl_ushort>((c & 255) * 256);
        fill.s[1] = static_cast<cl_ushort>(((c >> 8) & 255) * 256);
        fill.s[2] = static_cast<cl_ushort>(((c >> 16) & 255) * 256);
        fill.s[3] = static_cast<cl_ushort>(params.UseTransparentBg ? 0 : 65535);
    }
    const cl_int revert = params.RevertToNearestNeighborInterpolationIfAlphaIsZero ? 1 : 0;
    const cl_int sw32 = sw, sh32 = sh, dh32 = dh;

    std::lock_guard lk(rt.lock);
    cl_int err = CL_SUCCESS;
    cl_mem srcBuf = clCreateBuffer(rt.context, CL_MEM_READ_ONLY | CL_MEM_COPY_HOST_PTR, srcBytes, src->GetBits(), &err);
    if (err != CL_SUCCESS) return 0;
    cl_mem dstBuf = clCreateBuffer(rt.context, CL_MEM_WRITE_ONLY, dstBytes, nullptr, &err);
    if (err != CL_SUCCESS) {
        clReleaseMemObject(srcBuf);
        return 0;
    }
    cl_kernel k = deep ? rt.k64 : rt.k32;
    cl_uint a = 0;
    bool ok = clSetKernelArg(k, a++, sizeof(cl_mem), &srcBuf) == CL_SUCCESS &&
              clSetKernelArg(k, a++, sizeof(cl_mem), &dstBuf) == CL_SUCCESS &&
              clSetKernelArg(k, a++, sizeof(cl_int), &srcStride) == CL_SUCCESS &&
              clSetKernelArg(k, a++, sizeof(cl_int), &dstStride) == CL_SUCCESS &&
              clSetKernelArg(k, a++, sizeof(cl_int), &dh32) == CL_SUCCESS &&
              clSetKernelArg(k, a++, sizeof(cl_int), &sw32) == CL_SUCCESS &&
              clSetKernelArg(k, a++, sizeof(cl_int), &sh32) == CL_SUCCESS;
    const float m[6] = {inv.m11, inv.m12, inv.m21, inv.m22, inv.dx, inv.dy};
    for (float v : m) ok = ok && clSetKernelArg(k, a++, sizeof(float), &v) == CL_SUCCESS;
    ok = ok && clSetKernelArg(k, a++, sizeof(Elem), &fill) == CL_SUCCESS &&
         clSetKernelArg(k, a++, sizeof(cl_int), &revert) == CL_SUCCESS &&
         clSetKernelArg(k, a++, sizeof(cl_int), &invertible) == CL_SUCCESS;
    if (ok) {
        const size_t global[2] = {(static_cast<size_t>(dstStride) + 31) / 32 * 32, (static_cast<size_t>(dh) + 7) / 8 * 8};
        const size_t local[2] = {32, 8};
        ok = clEnqueueNDRangeKernel(rt.queue, k, 2, nullptr, global, rt.maxGroup >= 256 ? local : nullptr, 0, nullptr,
                                    nullptr) == CL_SUCCESS;
    }
    if (ok) {
        if (!dest->IsStriped()) {
            ok = clEnqueueReadBuffer(rt.queue, dstBuf, CL_TRUE, 0, dstBytes, dest->GetBits(), 0, nullptr, nullptr) ==
                 CL_SUCCESS;
        } else {
            std::vector<std::uint8_t> host(dstBytes);
            ok = clEnqueueReadBuffer(rt.queue, dstBuf, CL_TRUE, 0, dstBytes, host.data(), 0, nullptr, nullptr) ==
                 CL_SUCCESS;
            for (int y = 0; ok && y < dh; ++y)
                std::memcpy(dest->GetScanLine(y), host.data() + static_cast<std::size_t>(y) * dstStrideBytes,
                            static_cast<std::size_t>(dstStrideBytes));
        }
    }
    clReleaseMemObject(srcBuf);
    clReleaseMemObject(dstBuf);
    return ok ? 1 : 0;
}

}  // namespace

bool TransformOpenCLAvailable() { return Runtime().ready; }

void SetTransformOpenCLEnabled(bool enabled) { g_enabled = enabled; }

bool TransformOpenCLPreferred() {
    if (!g_enabled) return false;
    const ClRuntime& rt = Runtime();
    return rt.ready && (!rt.processor || g_onProcessors);
}

void SetTransformOpenCLOnProcessors(bool allowed) { g_onProcessors = allowed; }

int IP_TransformGPU(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params) {
    if (dest.IsEmpty() || source.IsEmpty() || dest->GetBitCount() != 32 || source->GetBitCount() != 32) return 0;
    try {
        return RunKernel<cl_uchar4>(false, dest, source, params);
    } catch (...) {
        return 0;
    }
}

int IP_TransformGPU_64(const CDIBPtr& dest, const CDIBPtr& source, const CTransformParams& params) {
    if (dest.IsEmpty() || source.IsEmpty() || dest->GetBitCount() != 64 || source->GetBitCount() != 64) return 0;
    try {
        return RunKernel<cl_ushort4>(true, dest, source, params);
    } catch (...) {
        return 0;
    }
}
