// The tent blur against its definition, and the target-size functions.
#include "common/pimage/gpu/target_size.h"
#include "common/pimage/gpu/tent_blur.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

BITMAPINFOHEADER Header(int w, int h, int bits) {
    BITMAPINFOHEADER hd{};
    hd.biSize = sizeof hd;
    hd.biWidth = w;
    hd.biHeight = h;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<uint16_t>(bits);
    return hd;
}

size_t Stride(int w, int bits) { return size_t(((w * bits + 31) / 32) * 4); }

// The blur as defined: weights (a + 1 - |d|)^2 over the taps inside, rows
// then columns, integer division.
template <class T>
std::vector<T> Reference(const std::vector<uint8_t>& src, int w, int h, int bits, int a) {
    const int samples = bits / 8 / int(sizeof(T)), channels = bits == 64 ? 3 : samples;
    const size_t stride = Stride(w, bits) / sizeof(T);
    const T* in = reinterpret_cast<const T*>(src.data());
    std::vector<T> mid(size_t(w) * h * samples), out(stride * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                long long s = 0, wt = 0;
                for (int d = -a; d <= a; ++d) {
                    if (x + d < 0 || x + d >= w) continue;
                    const long long k = (a + 1 - std::abs(d)) * (a + 1 - std::abs(d));
                    s += k * in[y * stride + size_t(x + d) * samples + c];
                    wt += k;
                }
                mid[(size_t(y) * w + x) * samples + c] = T(s / wt);
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                long long s = 0, wt = 0;
                for (int d = -a; d <= a; ++d) {
                    if (y + d < 0 || y + d >= h) continue;
                    const long long k = (a + 1 - std::abs(d)) * (a + 1 - std::abs(d));
                    s += k * mid[(size_t(y + d) * w + x) * samples + c];
                    wt += k;
                }
                out[y * stride + size_t(x) * samples + c] = T(s / wt);
            }
    return out;
}

TEST(TentBlur, MatchesItsDefinition) {
    struct Case {
        int w, h, bits, radius;
    } cases[] = {{9, 7, 8, 1}, {13, 6, 24, 2}, {11, 9, 16, 3}, {10, 12, 64, 4}, {5, 40, 24, 30}, {300, 3, 8, 248}};
    std::mt19937 rng(9);
    for (const auto& c : cases) {
        const BITMAPINFOHEADER hd = Header(c.w, c.h, c.bits);
        std::vector<uint8_t> src(Stride(c.w, c.bits) * size_t(c.h)), dst(src.size(), 0xAB);
        for (auto& b : src) b = uint8_t(rng());
        ASSERT_EQ(TentBlur(&hd, src.data(), dst.data(), c.radius, nullptr, nullptr, 0, 1), 1);
        const size_t rowBytes = size_t(c.w) * size_t(c.bits / 8);
        if (c.bits == 8 || c.bits == 24) {
            const auto want = Reference<uint8_t>(src, c.w, c.h, c.bits, c.radius);
            for (int y = 0; y < c.h; ++y)
                EXPECT_EQ(std::memcmp(dst.data() + y * Stride(c.w, c.bits), want.data() + y * Stride(c.w, c.bits),
                                      rowBytes),
                          0)
                    << c.bits << " bits, radius " << c.radius << ", row " << y;
        } else {
            const auto want = Reference<uint16_t>(src, c.w, c.h, c.bits, c.radius);
            for (int y = 0; y < c.h; ++y)
                EXPECT_EQ(std::memcmp(dst.data() + y * Stride(c.w, c.bits),
                                      reinterpret_cast<const uint8_t*>(want.data()) + y * Stride(c.w, c.bits),
                                      rowBytes),
                          0)
                    << c.bits << " bits, radius " << c.radius << ", row " << y;
        }
    }
    // Radius 1 weighs 1, 4, 1; at the border the outside tap is left out.
    const BITMAPINFOHEADER hd = Header(3, 1, 8);
    std::vector<uint8_t> src = {0, 90, 0, 0}, dst(4);
    ASSERT_EQ(TentBlur(&hd, src.data(), dst.data(), 1, nullptr, nullptr, 0, 1), 1);
    EXPECT_EQ(dst[1], 60);  // 4 x 90 / 6
    EXPECT_EQ(dst[0], 18);  // 90 / 5
}

TEST(TentBlur, RefusalsAndProgress) {
    const BITMAPINFOHEADER hd24 = Header(8, 8, 24), hd32 = Header(8, 8, 32);
    std::vector<uint8_t> src(Stride(8, 32) * 8, 7), dst(src.size());
    EXPECT_EQ(TentBlur(&hd24, src.data(), dst.data(), 249, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(TentBlur(&hd24, src.data(), dst.data(), 0, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(TentBlur(&hd32, src.data(), dst.data(), 2, nullptr, nullptr, 0, 1), 0);
    std::vector<unsigned> reports;
    auto record = [](void* user, unsigned done, unsigned total) {
        static_cast<std::vector<unsigned>*>(user)->push_back(done * 1000 + total);
        return 1;
    };
    ASSERT_EQ(TentBlur(&hd24, src.data(), dst.data(), 2, record, &reports, 0.5, 1.0), 1);
    ASSERT_EQ(reports.size(), 16u);
    EXPECT_EQ(reports.front(), 50u * 1000 + 100);   // row 0 of the first pass: the start
    EXPECT_EQ(reports.back(), 96u * 1000 + 100);    // the last row: (15 / 16 x 0.5 + 0.5) x 100
    auto stop = [](void*, unsigned, unsigned) { return 0; };
    EXPECT_EQ(TentBlur(&hd24, src.data(), dst.data(), 2, stop, nullptr, 0, 1), 0);
}

TEST(TargetSize, UnitsAndFits) {
    double w = 0, h = 0;
    struct Units {
        double w, h;
        int unit, resolution, resolutionUnit;
        double ow, oh;
    } units[] = {
        {4, 6, kSizeUnitInches, 300, kResolutionPerInch, 1200, 1800},
        {10, 15, kSizeUnitCentimetres, 300, kResolutionPerInch, 1181.1024, 1771.6536},
        {4, 6, kSizeUnitInches, 100, kResolutionPerCentimetre, 1016, 1524},
        {640, 480, kSizeUnitPixels, 72, kResolutionPerInch, 640, 480},
    };
    for (const auto& u : units) {
        SizeToPixels(u.w, u.h, u.unit, &w, &h, u.resolution, u.resolutionUnit);
        EXPECT_NEAR(w, u.ow, 1e-3);
        EXPECT_NEAR(h, u.oh, 1e-3);
    }
    ConvertSizeUnits(1200, 1800, kSizeUnitPixels, &w, &h, kSizeUnitInches, 0, 0, kResolutionPerInch, 300);
    EXPECT_NEAR(w, 4, 1e-9);
    EXPECT_NEAR(h, 6, 1e-9);

    struct Fit {
        sys::SIZE source, requested;
        int mode;
        bool keep;
        bool target;  // ComputeTargetSize rather than ComputeFitSize
        sys::SIZE want;
    } fits[] = {
        {{4000, 3000}, {800, 800}, 2, true, false, {800, 600}},
        {{4000, 3000}, {800, 800}, 3, true, false, {1067, 800}},
        {{4000, 3000}, {800, 800}, 0, true, false, {800, 600}},
        {{4000, 3000}, {800, 800}, 1, true, false, {1067, 800}},
        {{4000, 3000}, {800, 800}, 7, true, false, {0, 0}},
        {{3000, 4000}, {800, 600}, 1, false, true, {600, 800}},
        {{3000, 4000}, {800, 600}, 2, false, true, {450, 600}},
        {{3000, 4000}, {800, 600}, 3, false, true, {600, 800}},
        {{3000, 4000}, {800, 600}, 1, true, true, {600, 800}},
        {{3000, 4000}, {800, 600}, 0, false, true, {800, 600}},
        {{3000, 4000}, {800, 600}, 0, true, true, {450, 600}},
        {{500, 500}, {300, 200}, 2, true, true, {200, 200}},
    };
    for (const auto& f : fits) {
        const sys::SIZE got = f.target ? ComputeTargetSize(f.source, f.requested, f.mode, f.keep)
                                       : ComputeFitSize(f.source, f.requested, f.mode);
        EXPECT_EQ(got.cx, f.want.cx) << f.mode << (f.target ? " target" : " fit");
        EXPECT_EQ(got.cy, f.want.cy) << f.mode << (f.target ? " target" : " fit");
    }
}

}  // namespace
