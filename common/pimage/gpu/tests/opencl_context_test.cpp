// The OpenCL context: no library, no GPU device (the processor code runs),
// the processor device the tests allow (PoCL): the program built once, its
// kernels by name, two of them against the processor arithmetic, the lock,
// and the process-wide handle.
#include "common/pimage/gpu/opencl_context.h"
#include "common/pimage/gpu/resource_bitmap.h"
#include "platform/system/eventlog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>

namespace pgpu {
namespace {

TEST(OpenCLContextDeathTest, NoLibraryLeavesTheContextInvalid) {
    // In a process of its own: the library, once loaded, stays for the process.
    EXPECT_EXIT(
        {
            COpenCLContext::SetLibraryPath("/nonexistent/libOpenCL.so.1");
            sys::ScopedDebugCapture capture;
            COpenCLContext context(ResourceLibraryFolder());
            const bool ok = !context.IsValid() && !context.IsLibraryLoaded() && !context.GetProgram(0) &&
                            capture.Contains("Open CL Library Load failed with CLEW_ERROR_OPEN_FAILED");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Whether the machine has an available GPU device (the tests' own look).
bool HasGpuDevice() {
    const OpenCLFunctions& cl = OpenCL();
    cl_uint n = 0;
    if (!cl.clGetPlatformIDs || cl.clGetPlatformIDs(0, nullptr, &n) != CL_SUCCESS || n == 0) return false;
    std::vector<cl_platform_id> p(n);
    cl.clGetPlatformIDs(n, p.data(), nullptr);
    for (cl_platform_id id : p) {
        cl_uint d = 0;
        if (cl.clGetDeviceIDs(id, CL_DEVICE_TYPE_GPU, 0, nullptr, &d) == CL_SUCCESS && d > 0) return true;
    }
    return false;
}

TEST(OpenCLContext, WithoutAGpuDeviceTheProcessorCodeRuns) {
    COpenCLContext::SetProcessorDevicesAllowed(false);
    sys::ScopedDebugCapture capture;
    COpenCLContext context(ResourceLibraryFolder());
    EXPECT_TRUE(capture.Contains("Starting OpenCL setup"));
    if (!context.IsLibraryLoaded()) GTEST_SKIP() << "no OpenCL library";
    EXPECT_TRUE(capture.Contains("Open CL Library Loaded"));
    EXPECT_TRUE(capture.Contains("Best Platform = "));
    if (HasGpuDevice()) GTEST_SKIP() << "this machine has a GPU device";
    EXPECT_FALSE(context.IsValid());
    EXPECT_FALSE(context.GetProgram(0));
}

// A context on the processor device (PoCL); skipped where there is none.
class OpenCLOnProcessor : public ::testing::Test {
protected:
    void SetUp() override {
        COpenCLContext::SetProcessorDevicesAllowed(true);
        context = std::make_unique<COpenCLContext>(ResourceLibraryFolder());
        COpenCLContext::SetProcessorDevicesAllowed(false);
        if (!context->IsValid()) GTEST_SKIP() << "no OpenCL device";
    }
    std::unique_ptr<COpenCLContext> context;
};

TEST_F(OpenCLOnProcessor, ProgramBuiltOnceWithEveryKernel) {
    EXPECT_FALSE(context->GetProgram(1));
    cl_program p = context->GetProgram(0);
    ASSERT_TRUE(p);
    EXPECT_EQ(context->GetProgram(0), p);
    for (const char* name : {"InterpolateGreen", "InterpolateInterpolateRedAtBlueBlueAtRed",
                             "InterpolateRedAndBlueAtGreen", "EnhanceGreen", "Median", "ColorBalance",
                             "InterpolateBorder"}) {
        cl_int err = CL_SUCCESS;
        cl_kernel k = OpenCL().clCreateKernel(p, name, &err);
        EXPECT_EQ(err, CL_SUCCESS) << name;
        if (k) OpenCL().clReleaseKernel(k);
    }
    // Another thread holding the queue makes TryLock answer false at once.
    ASSERT_TRUE(context->TryLock());
    bool other = true;
    std::thread([&] { other = context->TryLock(); }).join();
    EXPECT_FALSE(other);
    context->Unlock();
}

TEST_F(OpenCLOnProcessor, KernelsMatchTheProcessorArithmetic) {
    const OpenCLFunctions& cl = OpenCL();
    cl_program p = context->GetProgram(0);
    ASSERT_TRUE(p);
    constexpr int w = 37, h = 23;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    std::vector<cl_float4> in(size_t(w) * h);
    for (auto& px : in) px = {{d(rng), d(rng), d(rng), 1.0f}};
    cl_int err = CL_SUCCESS;
    const size_t bytes = in.size() * sizeof(cl_float4);
    cl_mem a = cl.clCreateBuffer(context->Context(), CL_MEM_READ_WRITE | CL_MEM_COPY_HOST_PTR, bytes, in.data(), &err);
    cl_mem b = cl.clCreateBuffer(context->Context(), CL_MEM_READ_WRITE, bytes, nullptr, &err);
    ASSERT_TRUE(a && b);
    const cl_int cw = w, ch = h;
    const size_t global[2] = {size_t(w), size_t(h)};
    std::vector<cl_float4> median(in.size()), balanced(in.size());
    ASSERT_TRUE(context->TryLock());
    cl_kernel km = cl.clCreateKernel(p, "Median", &err);
    cl.clSetKernelArg(km, 0, sizeof a, &a);
    cl.clSetKernelArg(km, 1, sizeof b, &b);
    cl.clSetKernelArg(km, 2, sizeof cw, &cw);
    cl.clSetKernelArg(km, 3, sizeof ch, &ch);
    ASSERT_EQ(cl.clEnqueueNDRangeKernel(context->Queue(), km, 2, nullptr, global, nullptr, 0, nullptr, nullptr),
              CL_SUCCESS);
    cl.clEnqueueReadBuffer(context->Queue(), b, CL_TRUE, 0, bytes, median.data(), 0, nullptr, nullptr);
    cl_kernel kb = cl.clCreateKernel(p, "ColorBalance", &err);
    const cl_float4 gains = {{1.3f, 0.8f, 1.1f, 0.0f}};
    cl.clSetKernelArg(kb, 0, sizeof a, &a);
    cl.clSetKernelArg(kb, 1, sizeof cw, &cw);
    cl.clSetKernelArg(kb, 2, sizeof ch, &ch);
    cl.clSetKernelArg(kb, 3, sizeof gains, &gains);
    ASSERT_EQ(cl.clEnqueueNDRangeKernel(context->Queue(), kb, 2, nullptr, global, nullptr, 0, nullptr, nullptr),
              CL_SUCCESS);
    cl.clEnqueueReadBuffer(context->Queue(), a, CL_TRUE, 0, bytes, balanced.data(), 0, nullptr, nullptr);
    context->Unlock();
    cl.clReleaseKernel(km);
    cl.clReleaseKernel(kb);
    cl.clReleaseMemObject(a);
    cl.clReleaseMemObject(b);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Processor: the 3 x 3 medians of red - green and blue - green
            // (edges clamped) on the pixel's green; channels times gains.
            float dr[9], db[9];
            int k = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx, ++k) {
                    const cl_float4& q = in[size_t(std::clamp(y + dy, 0, h - 1)) * w + size_t(std::clamp(x + dx, 0, w - 1))];
                    dr[k] = q.s[0] - q.s[1];
                    db[k] = q.s[2] - q.s[1];
                }
            std::nth_element(dr, dr + 4, dr + 9);
            std::nth_element(db, db + 4, db + 9);
            const cl_float4& s = in[size_t(y) * w + size_t(x)];
            const cl_float4& m = median[size_t(y) * w + size_t(x)];
            ASSERT_NEAR(m.s[0], s.s[1] + dr[4], 1e-5f) << x << "," << y;
            ASSERT_NEAR(m.s[2], s.s[1] + db[4], 1e-5f) << x << "," << y;
            ASSERT_EQ(m.s[1], s.s[1]);
            const cl_float4& c = balanced[size_t(y) * w + size_t(x)];
            const float g[3] = {1.3f, 0.8f, 1.1f};
            for (int i = 0; i < 3; ++i) ASSERT_NEAR(c.s[i], std::min(1.0f, s.s[i] * g[i]), 1e-6f);
        }
}

TEST(OpenCLContext, ProcessWideHandle) {
    ShutdownOpenCL();
    EXPECT_FALSE(GetOpenCLContext());
    EXPECT_TRUE(InitOpenCL(ResourceLibraryFolder()));
    COpenCLContextPtr held = GetOpenCLContext();
    ASSERT_TRUE(held);
    EXPECT_TRUE(InitOpenCL(ResourceLibraryFolder()));
    EXPECT_EQ(GetOpenCLContext(), held) << "a second start keeps the context";
    EXPECT_TRUE(ShutdownOpenCL());
    EXPECT_FALSE(GetOpenCLContext());
    EXPECT_TRUE(held) << "the context lasts as long as a handle";
}

}  // namespace
}  // namespace pgpu
