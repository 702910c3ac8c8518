// The demosaic filter's OpenCL path: the full pass sequence of the colour-
// difference method run as kernels on the process-wide OpenCL context's
// device, with the processor run as the fallback for everything the device
// path does not take.
//
// The kernels live in a program of their own, built from the source below
// without relaxed math, so that every step gives the processor pass's
// integers (the context's program 0 holds float kernels of the same names
// with another argument layout). Two device buffers: the image, uploaded and
// read back once, and the two colour-difference planes (G - R, G - B) the
// passes keep between steps. Holding the differences outside the image means
// no step reads a neighbour that the same step writes: the median step reads
// the 3 x 3 differences and writes only its own pixel.
//
// Every kernel takes (image, planes, width, height, pattern word, four balance
// factors, inverse flag); work items outside the image do nothing.
#include "common/pimage/raw/demosaic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "common/pimage/gpu/opencl_context.h"
#include "platform/system/eventlog.h"

namespace {

const char* const kDemosaicSource = R"CLC(
#pragma OPENCL FP_CONTRACT OFF
#ifdef HAS_FP64
#pragma OPENCL EXTENSION cl_khr_fp64 : enable
typedef double real;
#else
typedef float real;
#endif

#define ARGS __global ushort* image, __global int* planes, int w, int h, uint pattern, float4 factors, int inverse
#define PX(row, col) (image + ((size_t)(row) * (size_t)w + (size_t)(col)) * 4)
#define AT(row, col) ((size_t)(row) * (size_t)w + (size_t)(col))

inline int ColourOf(uint pattern, int row, int col) {
    return (int)((pattern >> ((((row & 7) << 1) | (col & 1)) << 1)) & 3u);
}
inline int Clamp16(int v) { return v < 0 ? 0 : (v > 65535 ? 65535 : v); }
inline int FloorShift(int v, int n) { return v >= 0 ? (v >> n) : -((-v + (1 << n) - 1) >> n); }
inline int Abs(int v) { return v < 0 ? -v : v; }
inline int Median3(int a, int b, int c) { return max(min(a, b), min(max(a, b), c)); }
inline ushort RoundClamp16(float v) {
    if (!(v >= 0.0f)) return 0;
    if (v >= 65535.5f) return 65535;
    return (ushort)rint(v);
}
inline int Pair4(int a1, int a2, int b1, int b2) {
    const int s = a1 + a2 + b1 + b2;
    const int m = FloorShift(s, 2);
    int value;
    if ((a1 > m && a2 > m && b1 < m && b2 < m) || (a1 < m && a2 < m && b1 > m && b2 > m))
        value = Abs(a1 - a2) < Abs(b1 - b2) ? a1 + a2 : b1 + b2;
    else
        value = s - max(max(a1, a2), max(b1, b2)) - min(min(a1, a2), min(b1, b2));
    return FloorShift(value, 1);
}
inline int LineClamp(__global const int* plane, size_t i, int w) {
    const int v = plane[i];
    const int m1 = Median3(plane[i - w], v, plane[i + w]);
    const int m2 = Median3(plane[i - 1], v, plane[i + 1]);
    const int m3 = Median3(plane[i - w - 1], v, plane[i + w + 1]);
    const int m4 = Median3(plane[i - w + 1], v, plane[i + w - 1]);
    return clamp(v, min(min(m1, m2), min(m3, m4)), max(max(m1, m2), max(m3, m4)));
}

// Forward: channels times the factors, alpha 0, both planes cleared.
// Inverse: channels times the inverse factors, alpha the green before it.
__kernel void ColorBalance(ARGS) {
    const int col = get_global_id(0), row = get_global_id(1);
    if (col >= w || row >= h) return;
    __global ushort* px = PX(row, col);
    const float f[3] = {factors.x, factors.y, factors.z};
    const ushort g = px[1];
    for (int k = 0; k < 3; ++k) px[k] = RoundClamp16((float)px[k] * f[k]);
    if (inverse) {
        px[3] = g;
    } else {
        px[3] = 0;
        planes[AT(row, col)] = 0;
        planes[(size_t)w * h + AT(row, col)] = 0;
    }
}

__kernel void InterpolateGreen(ARGS) {
    const int col = get_global_id(0), row = get_global_id(1);
    if (col < 2 || row < 2 || col >= w - 2 || row >= h - 2) return;
    const int c = ColourOf(pattern, row, col);
    if (c != 0 && c != 2) return;
    __global ushort* px = PX(row, col);
    const int C = px[c], gl = px[-4 + 1], gr = px[4 + 1], gu = PX(row - 1, col)[1], gd = PX(row + 1, col)[1];
    const int cl2 = px[-8 + c], cr2 = px[8 + c], cu2 = PX(row - 2, col)[c], cd2 = PX(row + 2, col)[c];
    const int lh = 2 * C - cl2 - cr2, lv = 2 * C - cu2 - cd2;
    const int gradH = Abs(gl - gr) + Abs(lh), gradV = Abs(gu - gd) + Abs(lv);
    int g;
    if (gradH < gradV)
        g = FloorShift(gl + gr, 1) + FloorShift(lh, 1);
    else if (gradV < gradH)
        g = FloorShift(gu + gd, 1) + FloorShift(lv, 1);
    else
        g = FloorShift(4 * C - cl2 - cr2 - cu2 - cd2, 3) + FloorShift(gl + gr + gu + gd, 2);
    g = Clamp16(g);
    px[1] = (ushort)g;
    planes[(c == 0 ? 0 : (size_t)w * h) + AT(row, col)] = g - C;
}

// At blue sites red from the diagonal red differences, at red sites blue.
__kernel void InterpolateInterpolateRedAtBlueBlueAtRed(ARGS) {
    const int col = get_global_id(0), row = get_global_id(1);
    if (col < 2 || row < 2 || col >= w - 2 || row >= h - 2) return;
    const int c = ColourOf(pattern, row, col);
    if (c != 0 && c != 2) return;
    __global int* plane = planes + (c == 2 ? 0 : (size_t)w * h);
    const size_t i = AT(row, col);
    const int d = Pair4(plane[i - w - 1], plane[i + w + 1], plane[i - w + 1], plane[i + w - 1]);
    plane[i] = d;
    __global ushort* px = PX(row, col);
    px[c == 2 ? 0 : 2] = (ushort)Clamp16(px[1] - d);
}

__kernel void InterpolateRedAndBlueAtGreen(ARGS) {
    const int col = get_global_id(0), row = get_global_id(1);
    if (col < 2 || row < 2 || col >= w - 2 || row >= h - 2) return;
    if (ColourOf(pattern, row, col) != 1) return;
    const size_t i = AT(row, col);
    __global ushort* px = PX(row, col);
    __global int* blue = planes + (size_t)w * h;
    const int db = Pair4(blue[i - w], blue[i + w], blue[i + 1], blue[i - 1]);
    blue[i] = db;
    px[2] = (ushort)Clamp16(px[1] - db);
    __global int* red = planes;
    const int dr = Pair4(red[i - w], red[i + w], red[i + 1], red[i - 1]);
    red[i] = dr;
    px[0] = (ushort)Clamp16(px[1] - dr);
}

__kernel void EnhanceGreen(ARGS) {
    const int col = get_global_id(0), row = get_global_id(1);
    if (col < 2 || row < 2 || col >= w - 2 || row >= h - 2) return;
    const int c = ColourOf(pattern, row, col);
    if (c != 0 && c != 2) return;
    __global ushort* px = PX(row, col);
    __global const ushort* up = PX(row - 1, col);
    __global const ushort* down = PX(row + 1, col);
    const int C = px[c], gl = px[-4 + 1], gr = px[4 + 1], gu = up[1], gd = down[1];
    const int cl2 = px[-8 + c], cr2 = px[8 + c], cu2 = PX(row - 2, col)[c], cd2 = PX(row + 2, col)[c];
    const int xu = up[c], xd = down[c], xl = px[-4 + c], xr = px[4 + c];
    const real one = (real)1;
    const real wn = one / (real)(Abs(cu2 - C) + Abs(xu - C) + Abs(gu - gd) + 1);
    const real ws = one / (real)(Abs(cd2 - C) + Abs(xd - C) + Abs(gu - gd) + 1);
    const real ww = one / (real)(Abs(cl2 - C) + Abs(xl - C) + Abs(gl - gr) + 1);
    const real we = one / (real)(Abs(cr2 - C) + Abs(xr - C) + Abs(gl - gr) + 1);
    const int en = gu + FloorShift(C - cu2, 1), es = gd + FloorShift(C - cd2, 1);
    const int ew = gl + FloorShift(C - cl2, 1), ee = gr + FloorShift(C - cr2, 1);
    const real g = (wn * (real)en + ws * (real)es + ww * (real)ew + we * (real)ee) / (wn + ws + ww + we);
    const int gi = Clamp16((int)trunc(g));
    px[1] = (ushort)gi;
    planes[(c == 0 ? 0 : (size_t)w * h) + AT(row, col)] = gi - C;
}

// Each difference limited to the range of the medians of its four lines
// through the pixel, put back on the pixel's green.
__kernel void Median(ARGS) {
    const int col = get_global_id(0), row = get_global_id(1);
    if (col < 5 || row < 5 || col >= w - 5 || row >= h - 5) return;
    const size_t i = AT(row, col);
    const int dr = LineClamp(planes, i, w);
    const int db = LineClamp(planes + (size_t)w * h, i, w);
    __global ushort* px = PX(row, col);
    const int g = px[1];
    const int r = Clamp16(g - dr), b = Clamp16(g - db);
    px[0] = (ushort)r;
    px[2] = (ushort)b;
    px[1] = (ushort)Clamp16(FloorShift(r + b + dr + db, 1));
}

// Pixels within three of an edge: the other colours from the 3 x 3 means of
// each colour's own samples.
__kernel void InterpolateBorder(ARGS) {
    const int col = get_global_id(0), row = get_global_id(1);
    if (col >= w || row >= h) return;
    if (row >= 3 && row < h - 3 && col >= 3 && col < w - 3) return;
    int sum[3] = {0, 0, 0}, count[3] = {0, 0, 0};
    for (int y = max(row - 1, 0); y <= min(row + 1, h - 1); ++y)
        for (int x = max(col - 1, 0); x <= min(col + 1, w - 1); ++x) {
            const int k = ColourOf(pattern, y, x);
            if (k > 2) continue;
            sum[k] += PX(y, x)[k];
            ++count[k];
        }
    __global ushort* px = PX(row, col);
    const int own = ColourOf(pattern, row, col);
    for (int k = 0; k < 3; ++k)
        if (k != own && count[k] > 0) px[k] = (ushort)(sum[k] / count[k]);
}
)CLC";

constexpr const char* kKernelNames[7] = {"InterpolateGreen", "InterpolateInterpolateRedAtBlueBlueAtRed",
                                         "InterpolateRedAndBlueAtGreen", "EnhanceGreen", "Median", "ColorBalance",
                                         "InterpolateBorder"};
enum { kGreen, kCrossColour, kAtGreen, kEnhance, kMedian, kBalance, kBorder };

bool IsBayer(std::uint32_t f) {
    return f == 0x94949494u || f == 0x16161616u || f == 0x61616161u || f == 0x49494949u;
}

}  // namespace

struct CDemosaik::DeviceKernels {
    pgpu::COpenCLContextPtr context;
    cl_program program = nullptr;
    cl_kernel kernels[7] = {};

    ~DeviceKernels() {
        const pgpu::OpenCLFunctions& cl = pgpu::OpenCL();
        if (!cl.clReleaseKernel) return;
        for (cl_kernel& k : kernels)
            if (k) cl.clReleaseKernel(k);
        if (program) cl.clReleaseProgram(program);
    }
};

CDemosaik::CDemosaik() {
    m_formats = {kDIB_RGBA64};
    m_alphaPolicy = 1;
}

CDemosaik::~CDemosaik() = default;

bool CDemosaik::CreateKernels() {
    const pgpu::COpenCLContextPtr context = pgpu::GetOpenCLContext();
    if (m_kernelsReady && m_device && m_device->context == context) return true;
    m_device.reset();
    m_kernelsReady = 0;
    if (!context || !context->IsValid() || !context->IsLibraryLoaded()) return false;
    const pgpu::OpenCLFunctions& cl = pgpu::OpenCL();
    auto device = std::make_unique<DeviceKernels>();
    device->context = context;
    cl_device_id id = context->Device();
    cl_int err = CL_SUCCESS;
    const char* source = kDemosaicSource;
    device->program = cl.clCreateProgramWithSource(context->Context(), 1, &source, nullptr, &err);
    if (!device->program || err != CL_SUCCESS) return false;
    char extensions[4096] = {};
    cl.clGetDeviceInfo(id, CL_DEVICE_EXTENSIONS, sizeof extensions - 1, extensions, nullptr);
    const std::string options = std::strstr(extensions, "cl_khr_fp64") ? "-DHAS_FP64" : "";
    if (cl.clBuildProgram(device->program, 1, &id, options.c_str(), nullptr, nullptr) != CL_SUCCESS) {
        char log[2048] = {};
        cl.clGetProgramBuildInfo(device->program, id, CL_PROGRAM_BUILD_LOG, sizeof log - 1, log, nullptr);
        sys::DebugOut("CDemosaik: the device program did not build: %s", log);
        return false;
    }
    for (int k = 0; k < 7; ++k) device->kernels[k] = cl.clCreateKernel(device->program, kKernelNames[k], &err);
    // The border kernel is not required: without it the border is left as
    // the interior passes leave it.
    m_kernelsReady = std::all_of(device->kernels, device->kernels + 6, [](cl_kernel k) { return k != nullptr; }) ? 1 : 0;
    if (m_kernelsReady) m_device = std::move(device);
    return m_kernelsReady != 0;
}

CDIBPtr CDemosaik::RunOpenCL(const CDIBPtr& source, CFilterParams& params, int* fallback) {
    auto fail = [&] {
        if (fallback) *fallback = 1;
        return CDIBPtr();
    };
    auto* p = dynamic_cast<CDemosaikParams*>(&params);
    if (!p || source.IsEmpty() || source->GetBitCount() != 64 || p->Filters == 9) return fail();
    if (p->RowFactor > 1 || p->SecondaryFactor > 1) return fail();
    const int w = source->GetWidth(), h = source->GetHeight();
    // The device runs whole images of the four Bayer phases, held in one
    // top-down block of memory; a row range, another pattern (whose passes
    // read sites the same pass writes) or another layout is the processor's.
    if (!IsBayer(p->Filters) || p->RowStart != 0 || (p->RowEnd != 0 && p->RowEnd < h) || w < 1 || h < 1)
        return fail();
    if (source->IsStriped() || source->GetStride() != 8LL * w ||
        (h > 1 && source->GetScanLine(1) != source->GetScanLine(0) + 8LL * w))
        return fail();
    if (!CreateKernels()) return fail();
    const pgpu::COpenCLContextPtr context = m_device->context;
    if (!context->TryLock()) return fail();
    const pgpu::OpenCLFunctions& cl = pgpu::OpenCL();

    float scale[4], inverse[4];
    DemosaicBalanceFactors(p->WhiteBalance, scale, inverse);
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    cl_int status = CL_SUCCESS;
    cl_mem image = cl.clCreateBuffer(context->Context(), CL_MEM_READ_WRITE, pixels * 8, nullptr, &status);
    cl_mem planes = image ? cl.clCreateBuffer(context->Context(), CL_MEM_READ_WRITE, pixels * 8, nullptr, &status)
                          : nullptr;
    auto release = [&] {
        if (image) cl.clReleaseMemObject(image);
        if (planes) cl.clReleaseMemObject(planes);
        context->Unlock();
    };
    if (!image || !planes || status != CL_SUCCESS) {
        release();
        return fail();
    }
    auto report = [&](double share) {
        if (!p->ProgressCallback) return true;
        const double percent = p->ProgressStart * 100.0 + (p->ProgressEnd - p->ProgressStart) * 100.0 * share;
        return p->ProgressCallback(p->ProgressUserData, static_cast<int>(std::lround(percent)), 100) != 0;
    };
    auto cancelled = [&] {
        release();
        if (fallback) *fallback = 0;
        return CDIBPtr();
    };
    if (!report(1.0 / 12)) return cancelled();
    std::uint8_t* memory = source->GetScanLine(0);
    status = cl.clEnqueueWriteBuffer(context->Queue(), image, CL_TRUE, 0, pixels * 8, memory, 0, nullptr, nullptr);

    struct Step {
        int kernel;
        const float* factors;
        cl_int inverse;
    };
    const Step steps[10] = {{kBalance, scale, 0},   {kGreen, nullptr, 0},   {kCrossColour, nullptr, 0},
                            {kAtGreen, nullptr, 0}, {kEnhance, nullptr, 0}, {kCrossColour, nullptr, 0},
                            {kAtGreen, nullptr, 0}, {kMedian, nullptr, 0},  {kBalance, inverse, 1},
                            {kBorder, nullptr, 0}};
    const cl_int cw = w, ch = h;
    const cl_uint pattern = p->Filters;
    for (int s = 0; s < 10 && status == CL_SUCCESS; ++s) {
        cl_kernel k = m_device->kernels[steps[s].kernel];
        if (k) {
            const float* f = steps[s].factors ? steps[s].factors : scale;
            const cl_float4 factors = {{f[0], f[1], f[2], f[3]}};
            status |= cl.clSetKernelArg(k, 0, sizeof image, &image);
            status |= cl.clSetKernelArg(k, 1, sizeof planes, &planes);
            status |= cl.clSetKernelArg(k, 2, sizeof cw, &cw);
            status |= cl.clSetKernelArg(k, 3, sizeof ch, &ch);
            status |= cl.clSetKernelArg(k, 4, sizeof pattern, &pattern);
            status |= cl.clSetKernelArg(k, 5, sizeof factors, &factors);
            status |= cl.clSetKernelArg(k, 6, sizeof steps[s].inverse, &steps[s].inverse);
            size_t group = 1;
            status |= cl.clGetKernelWorkGroupInfo(k, context->Device(), CL_KERNEL_WORK_GROUP_SIZE, sizeof group,
                                                  &group, nullptr);
            group = std::max<size_t>(group, 1);
            const size_t global[2] = {(static_cast<size_t>(w) + group - 1) / group * group, static_cast<size_t>(h)};
            const size_t local[2] = {group, 1};
            if (status == CL_SUCCESS)
                status = cl.clEnqueueNDRangeKernel(context->Queue(), k, 2, nullptr, global, local, 0, nullptr, nullptr);
            if (status == CL_SUCCESS) status = cl.clFinish(context->Queue());
        }
        if (status == CL_SUCCESS && !report((s + 2) / 12.0)) return cancelled();
    }
    if (status == CL_SUCCESS)
        status = cl.clEnqueueReadBuffer(context->Queue(), image, CL_TRUE, 0, pixels * 8, memory, 0, nullptr, nullptr);
    release();
    if (status != CL_SUCCESS) {
        sys::DebugOut("CDemosaik: the device run failed (status %d); the processor runs", static_cast<int>(status));
        return fail();
    }
    if (!report(1.0)) {
        if (fallback) *fallback = 0;
        return {};
    }
    return source;
}
