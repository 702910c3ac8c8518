// The demosaic filter's OpenCL path on the processor device the tests allow
// (PoCL; skipped where there is none): the device sequence against the
// processor's full sequence, and every case that leaves the picture to the
// processor or stops.
#include "common/pimage/raw/demosaic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <random>
#include <thread>

#include "common/pimage/bitmap/dib_factory.h"
#include "common/pimage/gpu/opencl_context.h"
#include "common/pimage/gpu/resource_bitmap.h"

namespace {

constexpr std::uint32_t kRGGB = 0x94949494, kBGGR = 0x16161616, kGRBG = 0x61616161, kGBRG = 0x49494949;

class DemosaicOpenCLOnProcessor : public ::testing::Test {
protected:
    void SetUp() override {
        CreateDIBFactory();
        pgpu::COpenCLContext::SetProcessorDevicesAllowed(true);
        pgpu::InitOpenCL(pgpu::ResourceLibraryFolder());
        pgpu::COpenCLContext::SetProcessorDevicesAllowed(false);
        const pgpu::COpenCLContextPtr context = pgpu::GetOpenCLContext();
        if (!context || !context->IsValid()) GTEST_SKIP() << "no OpenCL device";
    }
    void TearDown() override { pgpu::ShutdownOpenCL(); }
};

std::uint16_t* At(const CDIBPtr& img, int row, int col) {
    return reinterpret_cast<std::uint16_t*>(img->GetScanLine(row)) + 4 * col;
}

// A noisy mosaic with a diagonal edge: each sample in its colour's channel.
CDIBPtr Mosaic(int w, int h, std::uint32_t filters, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(0, 900);
    CDIBPtr img = GetDIBFactory()->GetDIB(w, h, 64);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            std::uint16_t* p = At(img, r, c);
            p[0] = p[1] = p[2] = p[3] = 0;
            const int k = CDemosaik::PatternColor(filters, r, c);
            const int base = (r + c < (w + h) / 2 ? 3000 : 21000) + 2500 * k;
            p[k] = static_cast<std::uint16_t>(base + noise(rng));
        }
    return img;
}

CDIBPtr Copy(const CDIBPtr& img) {
    CDIBPtr out = GetDIBFactory()->GetDIB(img->GetWidth(), img->GetHeight(), 64);
    for (int r = 0; r < img->GetHeight(); ++r)
        std::memcpy(out->GetScanLine(r), img->GetScanLine(r), static_cast<size_t>(img->GetWidth()) * 8);
    return out;
}

bool Same(const CDIBPtr& a, const CDIBPtr& b) {
    for (int r = 0; r < a->GetHeight(); ++r)
        if (std::memcmp(a->GetScanLine(r), b->GetScanLine(r), static_cast<size_t>(a->GetWidth()) * 8) != 0) return false;
    return true;
}

CDemosaikParams FullSequence(std::uint32_t filters) {
    CDemosaikParams p;
    p.Filters = filters;
    p.Quality = 1;
    p.WhiteBalance[0] = 2.1;
    p.WhiteBalance[2] = 1.6;
    return p;
}

// The device runs the processor's full sequence step for step, so that the
// interior comes out identical (colours and the fourth channel). Only the
// three-pixel frame differs: the device takes back the balance before the
// border step, the processor after it, so the frame's interpolated colours
// are means of rounded values: off by at most the largest inverse factor
// (2.1 for green here) plus rounding.
TEST_F(DemosaicOpenCLOnProcessor, DeviceSequenceEqualsTheProcessorSequence) {
    struct Case {
        std::uint32_t filters;
        int w, h;
    } cases[] = {{kRGGB, 37, 29}, {kBGGR, 64, 48}, {kGRBG, 13, 11}, {kGBRG, 130, 7}};
    for (const Case& c : cases) {
        const CDIBPtr mosaic = Mosaic(c.w, c.h, c.filters, c.w * 7 + c.h);
        CDIBPtr device = Copy(mosaic), processor = Copy(mosaic);
        CDemosaik gpu, cpu;
        CDemosaikParams p = FullSequence(c.filters), q = FullSequence(c.filters);
        int fallback = 0;
        ASSERT_EQ(gpu.RunOpenCL(device, p, &fallback).Get(), device.Get()) << std::hex << c.filters;
        EXPECT_EQ(fallback, 0);
        ASSERT_FALSE(cpu.Run(processor, q).IsEmpty());
        int interior = 0, frame = 0;
        for (int r = 0; r < c.h; ++r)
            for (int col = 0; col < c.w; ++col) {
                const bool inside = r >= 3 && col >= 3 && r < c.h - 3 && col < c.w - 3;
                for (int k = 0; k < (inside ? 4 : 3); ++k) {
                    const int d = std::abs(int(At(device, r, col)[k]) - int(At(processor, r, col)[k]));
                    if (inside)
                        interior += d != 0;
                    else
                        frame += d > 4;
                }
            }
        EXPECT_EQ(interior, 0) << std::hex << c.filters << std::dec << " " << c.w << "x" << c.h;
        EXPECT_EQ(frame, 0) << std::hex << c.filters << std::dec << " " << c.w << "x" << c.h;
        // A second run on the same filter object keeps its kernels.
        CDIBPtr again = Copy(mosaic);
        ASSERT_FALSE(gpu.RunOpenCL(again, p, &fallback).IsEmpty());
        EXPECT_TRUE(Same(again, device));
    }
}

// What the device path leaves to the processor (fallback 1) and what stops
// the run (fallback 0); either way the picture is untouched.
TEST_F(DemosaicOpenCLOnProcessor, DeclinesOrStopsWithoutTouchingThePicture) {
    struct Stop {
        static int Call(void*, int, int) { return 0; }
    };
    struct Case {
        const char* what;
        void (*change)(CDemosaikParams&);
        int fallback;
    } cases[] = {
        {"repeated rows", [](CDemosaikParams& p) { p.RowFactor = 2; }, 1},
        {"secondary factor", [](CDemosaikParams& p) { p.SecondaryFactor = 2; }, 1},
        {"a row range", [](CDemosaikParams& p) { p.RowStart = 4; }, 1},
        {"another pattern", [](CDemosaikParams& p) { p.Filters = 0x1E1E1E1E; }, 1},
        {"cancel at the first report", [](CDemosaikParams& p) { p.ProgressCallback = Stop::Call; }, 0},
    };
    for (const Case& c : cases) {
        const CDIBPtr mosaic = Mosaic(20, 16, kRGGB, 3);
        CDIBPtr img = Copy(mosaic);
        CDemosaik f;
        CDemosaikParams p = FullSequence(kRGGB);
        c.change(p);
        int fallback = 0;
        EXPECT_TRUE(f.RunOpenCL(img, p, &fallback).IsEmpty()) << c.what;
        EXPECT_EQ(fallback, c.fallback) << c.what;
        EXPECT_TRUE(Same(img, mosaic)) << c.what;
    }
    CDemosaik f;
    CDemosaikParams six;
    six.Filters = 9;
    EXPECT_FALSE(f.SupportsOpenCL(six));
    EXPECT_TRUE(f.SupportsOpenCL(FullSequence(kRGGB)));

    // A context busy on another thread: the processor runs, through Apply
    // with the sequence the quality picks.
    const pgpu::COpenCLContextPtr context = pgpu::GetOpenCLContext();
    std::promise<void> locked, done;
    std::thread holder([&] {
        ASSERT_TRUE(context->TryLock());
        locked.set_value();
        done.get_future().wait();
        context->Unlock();
    });
    locked.get_future().wait();
    const CDIBPtr mosaic = Mosaic(20, 16, kRGGB, 4);
    CDIBPtr img = Copy(mosaic), reference = Copy(mosaic);
    CDemosaikParams p = FullSequence(kRGGB);
    p.Quality = 0;
    int fallback = 0;
    EXPECT_TRUE(f.RunOpenCL(img, p, &fallback).IsEmpty());
    EXPECT_EQ(fallback, 1);
    EXPECT_TRUE(Same(img, mosaic));
    const CDIBPtr applied = f.Apply(img, p);
    done.set_value();
    holder.join();
    CDemosaik cpu;
    CDemosaikParams q = p;
    ASSERT_FALSE(applied.IsEmpty());
    ASSERT_FALSE(cpu.Run(reference, q).IsEmpty());
    EXPECT_TRUE(Same(applied, reference));
}

}  // namespace
